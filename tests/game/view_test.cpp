#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/Upgrades.h"
#include "hole/HoleAction.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"
#include "support/game_world.h"
#include "support/store_file.h"

using testing_support::GameWorld;

namespace {
// The parts of one energy bar that an update changes, borrowed from the scene and valid only while
// its world lives.
struct Bar {
  zl::Image* image;
  zl::TextBase* percent;
  zl::Animator* anim;
};
Bar BarOf(GameView* v) {
  zl::Node* back = v->energy_bar();
  return {back->Find("EnergyBar")->GetComponent<zl::Image>(), back->Find("TMP_Percent")->GetComponent<zl::TextBase>(),
          back->GetComponent<zl::Animator>()};
}

// One update of a bar with a maximum of 500, and what the bar must show afterwards.
struct EnergyCase {
  bool sweep_view;
  float remain;
  float fill;
  const char* text;
  zl::Color color;
  // Expected in the Hole view's rows, even at 0 energy, and not in the Sweep view's.
  bool add_energy_fired;
  // Expected for the Sweep view running low at 10%; the Hole view at 0% is just as red but leaves
  // it unset.
  bool empty_set;
};

std::string Text(GameWorld& w, const std::string& path) { return w.Find(path)->GetComponent<zl::TextBase>()->text; }
}  // namespace

TEST(GameViewHud, EnergyBarFillTextAndColours) {
  const zl::Color green{0, 1, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1}, red{1, 0, 0, 1};
  for (auto c :
       {EnergyCase{false, 250, 0.5f, "50%", green, true, false},
        EnergyCase{false, 125, 0.25f, "25%", yellow, true, false}, EnergyCase{true, 50, 0.1f, "10%", red, false, true},
        EnergyCase{false, 0, 0, "0%", red, true, false}, EnergyCase{false, 600, 1.2f, "120%", green, true, false}}) {
    GameWorld w;
    GameView* view = c.sweep_view ? w.sweep_view() : w.hole_view();
    Bar bar = BarOf(view);
    ASSERT_TRUE(bar.image && bar.percent && bar.anim);
    bar.anim->ResetTrigger("AddEnergy");
    view->UpdateEnergy(c.remain, 500);
    EXPECT_FLOAT_EQ(bar.image->fillAmount, c.fill) << c.remain;
    EXPECT_EQ(bar.percent->text, c.text);
    EXPECT_EQ(bar.image->color, c.color) << c.remain;
    EXPECT_EQ(bar.anim->IsTriggerSet("AddEnergy"), c.add_energy_fired) << c.remain;
    EXPECT_EQ(bar.anim->GetBool("EmptyEnergy"), c.empty_set) << c.remain;
  }
}

TEST(GameViewHud, EachViewShowsItsHudOnlyInItsOwnMode) {
  GameWorld w;
  GameView* hole = w.hole_view();
  GameView* sweep = w.sweep_view();
  EXPECT_TRUE(hole->button_upgrade()->activeSelf());
  EXPECT_TRUE(hole->energy_bar()->activeSelf());
  EXPECT_TRUE(hole->money_counter()->activeSelf());
  for (const auto& c : w.Find("GameSweep/GameView/GameUI/UI/Canvas/Size")->children()) EXPECT_FALSE(c->activeSelf());
  // Replaces the Hole controller's energy callback, so a report sent by it during the change to
  // Sweep fails the test.
  w.hole()->SetCallBackEnergy([](float, float) { ADD_FAILURE() << "no energy report expected"; });
  w.app()->ChangeMode("Sweep");
  for (const auto& c : w.Find("GameHole/GameView/GameUI/UI/Canvas/Size")->children()) EXPECT_FALSE(c->activeSelf());
  EXPECT_TRUE(sweep->energy_bar()->activeSelf());
  EXPECT_TRUE(sweep->money_counter()->activeSelf());
  EXPECT_FALSE(w.Find("GameSweep/GameView/GameUI/UI/Canvas/Size/ButtonSetting")->activeSelf());
}

// The countdown sits on the screen: it shows while the Hole part plays and not over the mower.
TEST(GameViewHud, TheCountdownShowsOnlyInTheHolePart) {
  GameWorld w;
  zl::Node* countdown = w.hole()->hole_clone()->Find("Scale/TimeCanvas");
  ASSERT_NE(countdown, nullptr);
  // Asks about the whole chain of parents, since the countdown also vanishes when a node above it
  // is switched off.
  EXPECT_TRUE(countdown->activeInHierarchy());
  w.app()->ChangeMode("Sweep");
  EXPECT_FALSE(countdown->activeInHierarchy());
  w.app()->ChangeMode("Hole");
  EXPECT_TRUE(countdown->activeInHierarchy());
}

// Each Sweep part shows "DRAG TO MOW" until the player first drives the mower; the energy
// drains from the part's first step all the same.
TEST(GameViewHud, TheSweepHintShowsUntilTheFirstDragOfEachPart) {
  GameWorld w;
  GameView* view = w.sweep_view();
  ASSERT_NE(view->drag_hint(), nullptr);
  auto* label = view->drag_hint()->Find("Label")->GetComponent<zl::TextBase>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "DRAG TO MOW");
  EXPECT_FALSE(view->drag_hint()->activeInHierarchy());  // not in the Hole part
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE("Sweep part " + std::to_string(part));
    w.store.SetFloat("Energy", 100);
    w.app()->ChangeMode("Sweep");
    EXPECT_TRUE(view->drag_hint()->activeInHierarchy());
    w.Steps(30);
    EXPECT_LT(w.sweep()->remaining_energy(), 100);
    EXPECT_TRUE(view->drag_hint()->activeInHierarchy()) << "before any drag";
    w.Drag(0, 200, 0.2);
    EXPECT_FALSE(view->drag_hint()->activeInHierarchy());
    w.app()->ChangeMode("Hole");
    EXPECT_FALSE(view->drag_hint()->activeInHierarchy());
  }
  // A part nobody drags in ends with its hint gone with the coins.
  w.store.SetFloat("Energy", 100);
  w.app()->ChangeMode("Sweep");
  view->TimeUp();
  EXPECT_FALSE(view->drag_hint()->activeInHierarchy());
}

// Under "TIME UP!" the wait between the parts shows what the part earned.
TEST(GameViewHud, TheTimeUpLabelSaysWhatThePartEarned) {
  GameWorld w;
  w.hole()->AddEnergy(250);
  w.hole()->AddEnergy(26.6f);
  w.hole_view()->TimeUp();
  EXPECT_EQ(Text(w, "GameHole/GameView/GameUI/UI/Canvas/Size/TimeUp/TMP_Earned"), "+277 ENERGY");
  EXPECT_EQ(Text(w, "GameHole/GameView/GameUI/UI/Canvas/Size/TimeUp/Label"), "<color=#FFEB3B>TIME UP!</color>");
  w.store.SetFloat("Energy", 100);
  w.app()->ChangeMode("Sweep");
  w.Steps(1);  // the Sweep part begins
  for (int tuft = 0; tuft < 7; ++tuft) w.sweep()->AddMoney(tuft % 5 == 4);
  w.sweep_view()->TimeUp();
  EXPECT_EQ(Text(w, "GameSweep/GameView/GameUI/UI/Canvas/Size/TimeUp/TMP_Earned"), "+7 COINS");
}

// Every object the hole swallows sends a "+N" of its energy up from the hole, for a moment.
TEST(GameViewHud, EachSwallowedObjectsEnergyRisesFromTheHole) {
  GameWorld w;
  zl::Node* hole = w.hole()->hole_clone();
  auto popups = [&] {
    std::vector<std::string> texts;
    for (const auto& c : hole->children())
      if (c->name() == "EnergyPopup" && !c->IsDestroyPending())
        texts.push_back(c->Find("Rise/Canvas/TMP_Energy")->GetComponent<zl::TextBase>()->text);
    return texts;
  };
  EXPECT_TRUE(popups().empty());
  w.hole()->AddEnergy(10);
  w.hole()->AddEnergy(50);
  EXPECT_EQ(popups(), (std::vector<std::string>{"+10", "+50"}));
  EXPECT_FLOAT_EQ(w.hole()->energy(), 60);
  w.engine.RunFor(0.5);
  EXPECT_EQ(popups().size(), 2u);
  w.engine.RunFor(0.4);
  EXPECT_TRUE(popups().empty());
}

TEST(GameViewHud, TimeUpShowsTheLabelAndTwoSecondsLaterTheFade) {
  GameWorld w;
  GameView* sweep = w.sweep_view();
  w.app()->ChangeMode("Sweep");
  zl::Node* fade = w.Find("GameSweep/GameView/GameUI/UI/Canvas/Size/FadePanel");
  sweep->TimeUp();
  EXPECT_TRUE(sweep->tmp_timeup()->activeSelf());
  EXPECT_FALSE(sweep->money_counter()->activeSelf());  // the Sweep view hides its coins
  EXPECT_FALSE(fade->activeSelf());
  // 1.9 seconds and then 0.2 more bracket the two-second delay, which leaves room for frame and
  // step rounding.
  w.engine.RunFor(1.9);
  EXPECT_FALSE(fade->activeSelf());
  w.engine.RunFor(0.2);
  EXPECT_TRUE(fade->activeSelf());

  // A fresh world, so that the Hole view is tested without the mode change and time-up made above.
  GameWorld v;
  v.hole_view()->TimeUp();  // the Hole view keeps its shop and coins as they are
  EXPECT_TRUE(v.hole_view()->button_upgrade()->activeSelf());
  EXPECT_TRUE(v.hole_view()->money_counter()->activeSelf());
}

TEST(GameViewStart, TheRegularStartAlwaysBuildsStageZero) {
  GameWorld w(false);
  const zl::TypeInfo& info = GameView::StaticType();
  zl::LoadContext ctx;
  // Writes 3 through the type's field reader, the way a scene value would be loaded, before the
  // first frames. The regular start must replace it with 0.
  info.FindField("current_stage_idx")->read(*w.hole_view(), zl::Json(3), ctx);
  w.Frames(5);
  EXPECT_EQ(w.hole_view()->GetCurrentStageIdx(), 0);
  EXPECT_TRUE(w.hole()->isCreated());
  w.hole_view()->StartDevelopStage(1, nullptr);
  // A negative index is ignored, so the developer stage stays at the 1 set just before.
  w.hole_view()->StartDevelopStage(-1, nullptr);
  EXPECT_EQ(w.hole_view()->GetDevStageIdx(), 1);
}

// An upgrade costs 100 coins times its current level. From 250 coins the timer's first purchase
// leaves 150, too few for the next at 200.
TEST(UpgradeShop, LabelsPricesAndPurchases) {
  GameWorld w(false);
  w.store.SetInt("Money", 250);
  w.Frames(5);
  const std::string shop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/";
  EXPECT_EQ(Text(w, shop + "ButtonTimerUpgrade/TMP_Context"), "TIMER LVL.1");
  EXPECT_EQ(Text(w, shop + "ButtonSizeUpgrade/TMP_Context"), "SIZE LVL.1");
  EXPECT_EQ(Text(w, shop + "ButtonSpeedUpgrade/TMP_Context"), "SPEED LVL.1");
  EXPECT_EQ(Text(w, shop + "ButtonSpeedUpgrade/TMP_Money"), "100");
  auto* timer = w.Find(shop + "ButtonTimerUpgrade")->GetComponent<zl::Button>();
  float time = w.hole()->time;
  timer->Click();
  EXPECT_EQ(w.hole()->get_money_, 150);
  EXPECT_EQ(w.store.GetInt("Money"), 150);
  EXPECT_EQ(w.store.GetInt("TimerLevel"), 2);
  // The waiting part gets its extra second at once, without a reset.
  EXPECT_FLOAT_EQ(w.hole()->time, time + 1);
  EXPECT_EQ(Text(w, shop + "ButtonTimerUpgrade/TMP_Context"), "TIMER LVL.2");
  EXPECT_EQ(Text(w, shop + "ButtonTimerUpgrade/TMP_Money"), "200");
  EXPECT_EQ(Text(w, "GameHole/GameView/GameUI/UI/Canvas/Size/MoneyBack/TMP_Money"), "150");
  auto* grade = w.Find(shop + "ButtonTimerUpgrade/TMP_Context")->GetComponent<zl::Animator>();
  EXPECT_TRUE(grade->IsTriggerSet("GradeUp"));
  timer->Click();  // 150 is less than 200: ignored
  EXPECT_EQ(w.hole()->get_money_, 150);
  EXPECT_EQ(w.store.GetInt("TimerLevel"), 2);
  // Speed at exactly its price.
  auto* speed = w.Find(shop + "ButtonSpeedUpgrade")->GetComponent<zl::Button>();
  // Brings 150 coins down to 100, the price at speed level 1, to show that having exactly the
  // price is enough.
  w.hole()->UseMoney(50);
  float move = w.hole()->hole_action_->move_speed_;
  speed->Click();
  EXPECT_EQ(w.hole()->get_money_, 0);
  EXPECT_FLOAT_EQ(w.hole()->hole_action_->move_speed_, move + 1);
}

// A click the coins do not cover flashes its card red (beside the sound it plays); one they
// cover does not.
TEST(UpgradeShop, ARefusedPurchaseFlashesItsCardRed) {
  GameWorld w(false);
  w.store.SetInt("Money", 150);
  w.store.SetInt("TimerLevel", 2);  // 200 coins: refused; the size's 100 is covered
  w.Frames(5);
  const std::string shop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/";
  auto flash = [&](const char* card) { return w.Find(shop + card + "/Refused")->GetComponent<zl::Image>()->color.a; };
  for (const char* card : {"ButtonTimerUpgrade", "ButtonSizeUpgrade", "ButtonSpeedUpgrade"})
    EXPECT_EQ(flash(card), 0) << card;
  w.Find(shop + "ButtonTimerUpgrade")->GetComponent<zl::Button>()->Click();
  w.Frames(2);
  EXPECT_GT(flash("ButtonTimerUpgrade"), 0.5f);
  EXPECT_EQ(w.store.GetInt("Money"), 150);  // still refused, as before
  w.engine.RunFor(0.6);
  EXPECT_EQ(flash("ButtonTimerUpgrade"), 0);  // the flash is over
  EXPECT_FLOAT_EQ(w.Find(shop + "ButtonTimerUpgrade")->localScale().x, 1);
  w.Find(shop + "ButtonSizeUpgrade")->GetComponent<zl::Button>()->Click();
  w.Frames(2);
  EXPECT_EQ(w.store.GetInt("Money"), 50);
  EXPECT_EQ(flash("ButtonSizeUpgrade"), 0);
}

// Each card says in one line what its next level gives, inside the card and clear of its
// level and price.
TEST(UpgradeShop, EachCardSaysWhatTheNextLevelGives) {
  GameWorld w;
  const std::string shop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/";
  struct Card {
    const char* button;
    const char* gain;
  };
  for (Card c : {Card{"ButtonTimerUpgrade", "+1 SECOND"}, Card{"ButtonSizeUpgrade", "BIGGER HOLE"},
                 Card{"ButtonSpeedUpgrade", "FASTER HOLE"}}) {
    SCOPED_TRACE(c.button);
    const std::string card = shop + c.button;
    EXPECT_EQ(Text(w, card + "/TMP_Gain"), c.gain);
    zl::Rect gain = zl::ComputeUiLayout(w.Find(card + "/TMP_Gain")).ScreenRect();
    zl::Rect whole = zl::ComputeUiLayout(w.Find(card)).ScreenRect();
    EXPECT_TRUE(gain.y >= whole.y && gain.yMax() <= whole.yMax());
    for (const char* other : {"/TMP_Context", "/PriceBack", "/Title"}) {
      zl::Rect r = zl::ComputeUiLayout(w.Find(card + other)).ScreenRect();
      EXPECT_TRUE(gain.yMax() <= r.y || gain.y >= r.yMax()) << other;
    }
  }
}

TEST(UpgradeShop, ASizePurchaseGrowsTheHoleAndBacksTheCameraOff) {
  GameWorld w(false);
  w.store.SetInt("Money", 100);
  w.Frames(5);
  zl::Node* scale = w.hole()->hole_clone()->Find("Scale");
  zl::Node* zoom = w.Find("GameHole/GameView/Camera/Center/Rot/Zoom");
  float before = scale->localScale().x;
  zl::Vec3 zoom_before = zoom->position();
  w.Find("GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonSizeUpgrade")
      ->GetComponent<zl::Button>()
      ->Click();
  w.engine.RunFor(2);
  EXPECT_GT(scale->localScale().x, before);
  EXPECT_GT(zl::Distance(zoom->position(), zoom_before), 0.1f);
}

TEST(UpgradeShop, TheFirstDragHidesTheShopAndTheCoins) {
  GameWorld w;
  w.Drag(0, 200, 0.2);
  EXPECT_FALSE(w.hole_view()->button_upgrade()->activeSelf());
  EXPECT_FALSE(w.hole_view()->money_counter()->activeSelf());
}

// A kill between the level and the coins must not give a free level: both go in one commit.
TEST(UpgradeShop, APurchaseReachesTheDiskInOneTransaction) {
  // Each button gets its own world and store, so the commit count and the coins belong to one
  // purchase.
  for (const char* button : {"ButtonTimerUpgrade", "ButtonSizeUpgrade", "ButtonSpeedUpgrade"}) {
    SCOPED_TRACE(button);
    GameWorld w(false);
    w.store.SetInt("Money", 130);
    w.Frames(5);
    int64_t before = w.store.commits();
    w.Find(std::string("GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/") + button)
        ->GetComponent<zl::Button>()
        ->Click();
    // Two commits would mean that the level and the coins can reach the disk separately.
    EXPECT_EQ(w.store.commits(), before + 1);
    // A second store opened on the same directory reads what is on disk, whereas the world's own
    // store can answer with values not written yet.
    zl::Store on_disk(w.dir.path);
    EXPECT_EQ(on_disk.GetInt("Money"), 30);
    // A level missing from the store counts as 1, so the untouched sum is 3 and exactly one
    // purchase makes it 4.
    EXPECT_EQ(on_disk.GetInt("TimerLevel", 1) + on_disk.GetInt("SizeLevel", 1) + on_disk.GetInt("SpeedLevel", 1), 4);
  }
}

// A tap on a shop button always wobbles a little; it buys the upgrade and leaves the Hole part
// waiting, while a press on the play field starts the part on the first tenth of a pixel.
TEST(UpgradeShop, AWobblyTapOnAShopButtonBuysWithoutStartingThePart) {
  struct Case {
    const char* button;  // empty: the press begins on the play field
    // The stored level the tap must raise from 1 to 2, or null when nothing is bought.
    const char* key;
    zl::Vec2 wobble;
    bool starts;
  };
  const Case cases[] = {
      {"ButtonTimerUpgrade", "TimerLevel", {1, 0}, false},
      {"ButtonSizeUpgrade", "SizeLevel", {0, -2}, false},
      {"ButtonSpeedUpgrade", "SpeedLevel", {2, 2}, false},
      {"ButtonTimerUpgrade", "TimerLevel", {-3, 0}, false},
      {"", nullptr, {0, 0.15f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (*c.button ? c.button : "field") << " wobble " << c.wobble.x << ","
                                    << c.wobble.y);
    GameWorld w(false);
    w.store.SetInt("Money", 1000);
    w.Frames(5);
    // The play-field row keeps this point; the button rows replace it with the button's centre, so
    // that a wobble of a few pixels stays on the button.
    zl::Vec2 at{540, 700};
    if (*c.button) {
      zl::Node* b = w.Find(std::string("GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/") + c.button);
      zl::Rect r = zl::ComputeUiLayout(b).ScreenRect();
      at = {r.x + r.width / 2, r.y + r.height / 2};
    }
    w.pointer.Down(at);
    // Steps run between the pointer events so that press, move and release are handled one after
    // another.
    w.Steps(2);
    w.pointer.MoveTo(at + c.wobble);
    w.Steps(3);
    w.pointer.Up();
    w.Steps(2);
    EXPECT_EQ(w.hole()->hole_action_->isstart_, c.starts);
    // The shop is hidden exactly when the part has started, so this must be the opposite of the
    // line above.
    EXPECT_EQ(w.hole_view()->button_upgrade()->activeSelf(), !c.starts);
    if (c.key) {
      EXPECT_EQ(w.store.GetInt(c.key, 1), 2);
      EXPECT_EQ(w.store.GetInt("Money"), 900);
    } else {
      EXPECT_EQ(w.store.GetInt("Money"), 1000);
    }
  }
}

// The shop shows which upgrades the coins cover; a purchase changes the looks with the coins.
TEST(UpgradeShop, PricesTheCoinsDoNotCoverLookApart) {
  struct Case {
    int32_t money;
    const char* buy;  // a button clicked after the first look, or null
  };
  const Case cases[] = {{0, nullptr},
                        {99, nullptr},
                        {100, "ButtonTimerUpgrade"},
                        {299, nullptr},
                        {300, "ButtonTimerUpgrade"},
                        {500, "ButtonSizeUpgrade"}};
  const std::string shop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/";
  const std::span<const Upgrade> upgrades = Upgrades();
  ASSERT_EQ(upgrades.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.money << " coins");
    GameWorld w(false);
    w.store.SetInt("SizeLevel", 2);
    w.store.SetInt("SpeedLevel", 3);
    w.store.SetInt("Money", c.money);
    w.Frames(5);
    // Two prices look alike exactly when the coins cover both or neither.
    auto check = [&] {
      int32_t money = w.store.GetInt("Money");
      zl::Color look[3];
      bool covered[3];
      for (int i = 0; i < 3; ++i) {
        look[i] = w.Find(shop + upgrades[i].button + "/TMP_Money")->GetComponent<zl::TextBase>()->color;
        covered[i] = money >= 100 * w.store.GetInt(upgrades[i].store_key, 1);
      }
      for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
          EXPECT_EQ(look[i] == look[k], covered[i] == covered[k]) << upgrades[i].button << " " << upgrades[k].button;
          // and the one not covered is the redder of the two
          if (covered[i] != covered[k]) {
            EXPECT_LT((covered[i] ? look[k] : look[i]).g, (covered[i] ? look[i] : look[k]).g);
          }
        }
    };
    check();
    if (c.buy) {
      w.Find(shop + c.buy)->GetComponent<zl::Button>()->Click();
      check();
    }
  }
}

// Numbers a damaged or edited store holds beyond what the game can use are read within its
// range: a price never wraps negative, a purchase at the top level is refused, coins past 32
// bits read as the most the game holds (not as their low bits), and a coin more stops there.
TEST(UpgradeShop, StoredNumbersBeyondTheGamesRangeNeitherWrapNorGiveCoins) {
  struct Case {
    const char* name;
    int64_t money, timer_level;
    int32_t money_read, level_read;
    const char* price_label;
  } cases[] = {
      {"top timer level", 2147483647, 2147483647, 2147483647, 21474835, "2147483500"},
      {"coins past 32 bits", int64_t{1} << 40, 3, 2147483647, 3, "300"},
      {"negative coins and level", -50, -7, 0, 1, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameWorld w(false);
    testing_support::TempDir edited;
    { zl::Store make(edited.path); }
    {
      testing_support::OtherProgram other(edited.path / "store.db");
      ASSERT_TRUE(other.Exec("INSERT INTO kv VALUES ('Money', 1, " + std::to_string(c.money) + "), ('TimerLevel', 1, " +
                             std::to_string(c.timer_level) + ")"));
    }
    zl::LogCapture log;
    zl::Store store(edited.path);
    zl::Store::SetCurrent(&store);
    w.Frames(5);
    const std::string shop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonTimerUpgrade/";
    EXPECT_EQ(w.hole()->get_money_, c.money_read);
    EXPECT_EQ(w.hole()->timer_level_, c.level_read);
    EXPECT_EQ(Text(w, shop + "TMP_Money"), c.price_label);
    EXPECT_TRUE(log.Contains("outside the range"));
    w.Find(shop.substr(0, shop.size() - 1))->GetComponent<zl::Button>()->Click();
    const Upgrade& timer = Upgrades()[0];
    const bool bought = c.level_read < timer.MaxLevel() && c.money_read >= timer.Price(c.level_read);
    EXPECT_EQ(w.hole()->timer_level_, bought ? c.level_read + 1 : c.level_read);
    EXPECT_EQ(w.hole()->get_money_, bought ? c.money_read - timer.Price(c.level_read) : c.money_read);
    EXPECT_GE(w.hole()->get_money_, 0);
    StageController* sweep = w.sweep();
    sweep->SetMoney();
    for (int i = 0; i < 5; ++i) sweep->AddMoney(i == 4);
    EXPECT_GE(sweep->get_money_, 0);
    EXPECT_LE(sweep->get_money_, StageController::kMaxMoney);
    zl::Store::SetCurrent(&w.store);
  }
}
