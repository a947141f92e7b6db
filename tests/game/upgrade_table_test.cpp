// The shop's table of upgrades: every reader takes its rows from it, so a fourth upgrade is one
// more row (and its card in the scene).
#include <gtest/gtest.h>

#include <vector>

#include "app/AutoPlayer.h"
#include "game/PlayReport.h"
#include "game/Upgrades.h"
#include "hole/HoleAction.h"
#include "platform/io/summary.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
const std::string kShop = "GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/";

int magnets_bought = 0;
void AddMagnet(StageController&) { ++magnets_bought; }

// The game's rows and a fourth: a magnet at 150 coins a level, kept in the store alone.
std::vector<Upgrade> WithMagnet() {
  std::vector<Upgrade> rows(Upgrades().begin(), Upgrades().end());
  rows.push_back({"magnet", "ButtonMagnetUpgrade", "MAGNET LVL.", "MagnetLevel", 150, nullptr, &AddMagnet});
  return rows;
}

// The magnet's card: a copy of the speed card under the magnet's name, before the game starts.
void AddMagnetCard(GameWorld& w) {
  zl::Node* speed = w.Find(kShop + "ButtonSpeedUpgrade");
  zl::Instantiate(speed, speed->parent())->SetName("ButtonMagnetUpgrade");
}

std::string Text(GameWorld& w, const std::string& path) { return w.Find(path)->GetComponent<zl::TextBase>()->text; }
}  // namespace

TEST(UpgradeTable, TheMainSceneHasACardForEveryRow) {
  GameWorld w(false);  // the cards as the stage generator wrote them
  for (const Upgrade& u : Upgrades()) {
    SCOPED_TRACE(u.button);
    ASSERT_NE(w.Find(kShop + u.button), nullptr);
    EXPECT_NE(w.Find(kShop + u.button)->GetComponent<zl::Button>(), nullptr);
    EXPECT_EQ(Text(w, kShop + u.button + "/TMP_Context"), u.label + std::string("1"));
    EXPECT_EQ(Text(w, kShop + u.button + "/TMP_Money"), std::to_string(u.price));
  }
}

TEST(UpgradeTable, AFourthRowIsLabelledSoldStoredAndReported) {
  std::vector<Upgrade> rows = WithMagnet();
  UpgradeTableFixture table(rows);
  zl::Summary::Reset();
  magnets_bought = 0;
  GameWorld w(false);
  AddMagnetCard(w);
  w.store.SetInt("Money", 400);
  w.store.SetInt("MagnetLevel", 2);
  w.Frames(5);
  const std::string card = kShop + "ButtonMagnetUpgrade";
  EXPECT_EQ(Text(w, card + "/TMP_Context"), "MAGNET LVL.2");
  EXPECT_EQ(Text(w, card + "/TMP_Money"), "300");
  auto* button = w.Find(card)->GetComponent<zl::Button>();
  button->Click();
  EXPECT_EQ(magnets_bought, 1);
  EXPECT_EQ(w.hole()->get_money_, 100);
  EXPECT_EQ(w.store.GetInt("Money"), 100);
  EXPECT_EQ(w.store.GetInt("MagnetLevel"), 3);
  EXPECT_EQ(w.store.GetInt("SpeedLevel", 1), 1);  // the card it was copied from is untouched
  EXPECT_EQ(Text(w, card + "/TMP_Context"), "MAGNET LVL.3");
  EXPECT_EQ(Text(w, card + "/TMP_Money"), "450");
  button->Click();  // 100 coins do not cover 450
  EXPECT_EQ(magnets_bought, 1);
  EXPECT_EQ(w.store.GetInt("MagnetLevel"), 3);
  const nlohmann::json& summary = zl::Summary::Root();
  ASSERT_EQ(summary["purchases"].size(), 1u);
  EXPECT_EQ(summary["purchases"][0], (nlohmann::json{{"upgrade", "magnet"}, {"level", 3}, {"price", 300}}));
  PlayReport::StoreAtExit();
  EXPECT_EQ(zl::Summary::Root()["store"]["MagnetLevel"], 3);
  // A part's end reports the fourth level with the others.
  w.Drag(0, 200, 0.2);
  ASSERT_TRUE(w.RunUntil([&] { return w.hole()->finish(); }, 30));
  const nlohmann::json& levels = zl::Summary::Root()["parts"][0]["levels"];
  EXPECT_EQ(levels, (nlohmann::json{{"timer", 1}, {"size", 1}, {"speed", 1}, {"magnet", 3}}));
}

TEST(UpgradeTable, TheBuiltInPlayerBuysAFourthRowThatIsCheapest) {
  std::vector<Upgrade> rows = WithMagnet();
  UpgradeTableFixture table(rows);
  magnets_bought = 0;
  GameWorld w(false);
  AddMagnetCard(w);
  AutoPlayer bot;
  w.engine.SetPointerSource(&bot);
  for (const char* key : {"TimerLevel", "SizeLevel", "SpeedLevel"}) w.store.SetInt(key, 2);
  w.store.SetInt("Money", 250);
  w.Frames(5);
  ASSERT_TRUE(w.RunUntil([&] { return w.hole()->hole_action_->isstart_; }, 5));
  EXPECT_EQ(magnets_bought, 1);
  EXPECT_EQ(w.store.GetInt("MagnetLevel"), 2);
  EXPECT_EQ(w.store.GetInt("Money"), 100);
  for (const char* key : {"TimerLevel", "SizeLevel", "SpeedLevel"}) EXPECT_EQ(w.store.GetInt(key), 2) << key;
}
