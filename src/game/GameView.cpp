/*
 * Runs the view of one part: it has the stage controller build a stage, shows the screen elements
 * that suit the mode and keeps the energy bar, coin counter and upgrade shop current. A root wires
 * itself in first, and which root is set decides most branches here. SetMode then finds the
 * controller, and Init gives it weak callbacks through which energy, money and the end of time
 * come back. A start clears the view, creates the stage, hooks the player's actions and enables
 * the camera. When time is up, the earnings appear and the fade panel follows after a delay.
 */
#include "game/GameView.h"

#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "common/GameMode.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/PlayReport.h"
#include "game/StageController.h"
#include "game/Upgrades.h"
#include "hole/HoleAction.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/scene/fields.h"
#include "platform/scene/mesh.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "sound/GameSound.h"
#include "sweep/PlayerAction.h"
#include "ui/Fade.h"
#include "ui/GameUI.h"
#include "ui/LabelText.h"

ZL_REGISTER(GameView) {
  t.Field("current_stage_idx", &GameView::current_stage_idx);
  t.Field("dev_stage_idx", &GameView::dev_stage_idx);
  t.Method("FadeToSweep", &GameView::FadeToSweep);
  t.Method("TimeUp", &GameView::TimeUp);
}

namespace {
// Path from the view's own node to the node that holds the elements FindUI and ChangeUI work on.
constexpr const char* kHud = "GameUI/UI/Canvas/Size";
}  // namespace

// The shop's cards, found once by SetUpgradeButton and shared by the click handlers: one per
// row of the table it was bound with, in the table's order.
struct GameView::UpgradeBinding {
  // Any of the three may be null when the scene lacks the node, so readers check before use.
  struct Card {
    zl::Ref<zl::Node> button;
    zl::Ref<zl::Node> context;  // the level label ("TMP_Context")
    zl::Ref<zl::Node> money;    // the price label ("TMP_Money")
  };
  zl::Ref<GameView> view;
  std::span<const Upgrade> upgrades;
  // cards[i] belongs to upgrades[i]; the click handlers rely on this shared index.
  std::vector<Card> cards;
};

// The rest of the class tells its part by which of these two is set, so the root has to be wired
// in before SetMode and Init.
void GameView::SetGameHole(GameHole* obj) { game_hole_ = obj; }
void GameView::SetGameSweep(GameSweep* obj) { game_sweep_ = obj; }

zl::Node* GameView::HudContainer() const { return node()->Find(kHud); }

// Has to come before the first Init, which runs once and wires its callbacks into the controller
// found here.
void GameView::SetMode(const std::string& mode) {
  mode_ = mode;
  zl::Node* stages = node()->Find("Stages");
  stage_controller_ = stages ? stages->GetComponent<StageController>() : nullptr;
  if (stage_controller_)
    stage_controller_->SetMode(mode_);
  else
    zl::Log::Error("GameView " + node()->Path() + " has no StageController on child \"Stages\"");
  // The lookup precedes ChangeUI, which switches elements on through the references it fills.
  FindUI();
  ChangeUI();
}

void GameView::FindUI() {
  zl::Node* size = HudContainer();
  if (!size) return;
  // Without a Hole root the Sweep elements are looked up, without a Sweep root the Hole ones. With
  // both set, the references stay as they were.
  if (!game_hole_) {
    fade_panel_ = size->Find("Panel");
    tmp_timeup_ = size->Find("TimeUp");
    energy_bar_ = size->Find("EnergyBarBack");
    button_setting = size->Find("ButtonSetting");
    money_counter_ = size->Find("MoneyBack");
    drag_hint_ = size->Find("Hint");
  } else if (!game_sweep_) {
    fade_panel_ = size->Find("Panel");
    tmp_timeup_ = size->Find("TimeUp");
    energy_bar_ = size->Find("EnergyBarBack");
    button_upgrade_ = size->Find("ButtonUpgrade");
    money_counter_ = size->Find("MoneyBack");
  }
}

void GameView::ChangeUI() {
  zl::Node* size = HudContainer();
  if (!size) return;
  // Everything is hidden first and the elements of the mode are switched on afterwards, so nothing
  // from the previous mode is left standing.
  for (int i = 0; i < size->childCount(); ++i) {
    zl::Node* child = size->GetChild(i);
    // A fade that is still playing covers the change of part; it hides itself at its end.
    auto* fade = child->activeSelf() ? child->GetComponent<::Fade>() : nullptr;
    if (!fade || fade->IsEnd()) child->SetActive(false);
  }
  ShowCountdown(mode_ == GameMode::kHole);
  if (mode_ == GameMode::kHole) {
    // When the mode belongs to the other part, this view stops here with its elements still
    // hidden.
    if (!game_hole_) return;
    UpgradeButtonUpdate();
    if (button_upgrade_) button_upgrade_->SetActive(true);
  } else if (mode_ == GameMode::kSweep) {
    if (!game_sweep_) return;
  } else {
    return;
  }
  if (!stage_controller_) return;
  stage_controller_->SetEnergy();
  if (energy_bar_) energy_bar_->SetActive(true);
  stage_controller_->SetMoney();
  if (money_counter_) money_counter_->SetActive(true);
  // The energy drains from the Sweep part's first step; the hint tells a new player to drag.
  if (drag_hint_ && !game_hole_) drag_hint_->SetActive(true);
}

void GameView::ShowCountdown(bool show) {
  // The countdown is on the screen, not on the stage: it shows only while the Hole part plays.
  zl::Node* hole = game_hole_ && !game_sweep_ && stage_controller_ ? stage_controller_->hole_clone() : nullptr;
  if (zl::Node* countdown = hole ? hole->Find("Scale/TimeCanvas") : nullptr) countdown->SetActive(show);
}

void GameView::Init() {
  if (isinit_) return;
  isinit_ = true;
  camera_ = node()->Find("Camera");
  StageController* c = stage_controller_.get();
  if (c) {
    c->SetGameView(this);
    c->SetGameHole(game_hole_.get());
    c->SetGameSweep(game_sweep_.get());
    c->SetCamera(camera_.get());
  }
  // Looks for the root of the opposite part; if no active one is found, other_camera_ stays null.
  zl::Node* other_root = zl::FindActiveNode(game_sweep_ ? "GameHole" : "GameSweep");
  other_camera_ = other_root ? other_root->Find("GameView/Camera") : nullptr;
  if (c) {
    c->SetOtherCamera(other_camera_.get());
    c->SetCallBackEnergy(zl::BindWeak(this, &GameView::UpdateEnergy));
    c->SetCallBackMoney(zl::BindWeak(this, &GameView::UpdateMoney));
    c->SetCallBackTimeUp(zl::BindWeak(this, &GameView::TimeUp));
    c->SetCallBackFade(zl::BindWeak(this, &GameView::Fade));
  }
  // Comes before ChangeUI, so that a money update arriving from there finds the shop's cards bound
  // and can colour the prices.
  if (game_hole_ && !game_sweep_) SetUpgradeButton();
  zl::Node* ui = node()->Find("GameUI");
  game_ui_ = ui ? ui->GetComponent<GameUI>() : nullptr;
  if (game_ui_) {
    game_ui_->SetGameView(this);
    game_ui_->Init();
  }
  FindUI();
  ChangeUI();
}

void GameView::SetMainCameraEnabled(bool enabled) {
  zl::Node* cam = camera_ ? camera_->Find("Center/Rot/Zoom/MainCamera") : nullptr;
  if (auto* c = cam ? cam->GetComponent<zl::Camera>() : nullptr) c->SetEnabled(enabled);
}

void GameView::ClearAll() {
  Init();
  // The camera stays off while a stage is created; ShowBuiltStage turns it on again at the end of
  // both starts.
  SetMainCameraEnabled(false);
  if (game_ui_) game_ui_->SetVisibleUI(true);
}

void GameView::StartStage(StageCommandCallback _callback) {
  zl::Log::Info(std::to_string(current_stage_idx));
  if (_callback) callback_ = std::move(_callback);
  ClearAll();
  // An index of 1 or more goes back to 0: with 3 the log line above shows 3, but stage 0 is
  // created.
  if (current_stage_idx >= 1) current_stage_idx = 0;
  if (stage_controller_) stage_controller_->Create(current_stage_idx);
  ShowBuiltStage();
}

void GameView::StartDevelopStage(int32_t _dev_stage_idx, const StageCommandCallback&) {
  // A negative index keeps the previous one: after a start with 4, a start with -1 creates stage 4
  // again.
  if (_dev_stage_idx >= 0) dev_stage_idx = _dev_stage_idx;
  ClearAll();
  if (stage_controller_) stage_controller_->Create(dev_stage_idx);
  ShowBuiltStage();
}

// The last steps of both starts: the shop goes when the hole first moves, and the camera shows.
void GameView::ShowBuiltStage() {
  // The actions are looked up after Create, and a hook is skipped when the controller has no such
  // action.
  if (game_hole_ && stage_controller_ && stage_controller_->hole_action_)
    stage_controller_->hole_action_->SetCallBackEraseUpgrade(zl::BindWeak(this, &GameView::EraseUpgrade));
  if (game_sweep_ && stage_controller_ && stage_controller_->player_action())
    stage_controller_->player_action()->SetCallBackDrive(zl::BindWeak(this, &GameView::HideDragHint));
  // Only the rig of the part that plays is on: an earlier run of a developer stage, or a Sweep
  // part left for the developer menu, may have left the rigs the other way round.
  if (camera_ && (game_hole_ || game_sweep_))
    camera_->SetActive(mode_ == (game_hole_ ? GameMode::kHole : GameMode::kSweep));
  SetMainCameraEnabled(true);
}

std::string GameView::PercentText(float ratio) {
  float pct = ratio * 100.0f;
  // 0 of 0 energy gives NaN, which must not reach the integer cast below, where the result would
  // be undefined. Ordinary ratios are rounded, so 0.256 becomes "26%".
  if (std::isnan(pct)) return "NaN%";
  return std::to_string(static_cast<long long>(std::round(pct))) + "%";
}

void GameView::UpdateEnergy(float remain, float max) {
  float ratio = remain / max;
  zl::Node* bar_node = energy_bar_ ? energy_bar_->Find("EnergyBar") : nullptr;
  auto* bar = bar_node ? bar_node->GetComponent<zl::Image>() : nullptr;
  if (bar) bar->fillAmount = ratio;
  SetLabelText(energy_bar_ ? energy_bar_->Find("TMP_Percent") : nullptr, PercentText(ratio));
  auto* anim = energy_bar_ ? energy_bar_->GetComponent<zl::Animator>() : nullptr;
  // The gain animation belongs to the Hole part, where it is triggered on every energy update.
  if (!game_sweep_ && anim) anim->SetTrigger("AddEnergy");
  // The tests run from the lowest limit upwards: 5 of 100 turns the bar red, 20 of 100 yellow and
  // 60 of 100 green.
  if (ratio <= 0.1f) {
    if (bar) bar->color = zl::Color(1, 0, 0, 1);
    // Sweep alone raises this warning, and not again while the animator is already in that state.
    // TimeUp lowers it.
    if (!game_hole_ && anim && anim->GetCurrentStateName(0) != "EmptyEnergy") anim->SetBool("EmptyEnergy", true);
  } else if (ratio <= 0.25f) {
    if (bar) bar->color = zl::Color(1, 0.92156863f, 0.015686275f, 1);
  } else {
    if (bar) bar->color = zl::Color(0, 1, 0, 1);
  }
}

void GameView::UpdateMoney(int32_t money) {
  SetLabelText(money_counter_ ? money_counter_->Find("TMP_Money") : nullptr, std::to_string(money));
  // Prices are coloured in the Hole part alone, since that is where Init binds the shop.
  if (game_hole_ && !game_sweep_) ShowAffordable(money);
}

void GameView::ShowAffordable(int32_t money) {
  // A price the coins do not cover turns red on a darker plate; a click still does what it did.
  constexpr zl::Color kAffordable{1, 0.96f, 0.62f, 1}, kTooDear{1, 0.54f, 0.5f, 1};
  constexpr zl::Color kPlate{0, 0, 0, 0.25f}, kDarkPlate{0, 0, 0, 0.6f};
  if (!upgrade_) return;  // the shop's buttons are not bound yet
  for (size_t i = 0; i < upgrade_->cards.size(); ++i) {
    const Upgrade& u = upgrade_->upgrades[i];
    zl::Node* b = upgrade_->cards[i].button.get();
    // Coins equal to the price are enough, the same limit that OnUpgradeClicked applies.
    bool affordable = money >= u.Price(u.StoredLevel());
    zl::Node* price = upgrade_->cards[i].money.get();
    if (auto* text = price ? price->GetComponent<zl::TextBase>() : nullptr)
      text->color = affordable ? kAffordable : kTooDear;
    zl::Node* plate = b ? b->Find("PriceBack") : nullptr;
    if (auto* image = plate ? plate->GetComponent<zl::Image>() : nullptr)
      image->color = affordable ? kPlate : kDarkPlate;
  }
}

void GameView::TimeUp() {
  if (tmp_timeup_) tmp_timeup_->SetActive(true);
  SetLabelText(tmp_timeup_ ? tmp_timeup_->Find("TMP_Earned") : nullptr, EarnedText());
  GameSound::TimeUp();
  // The method is named by a string, which has to match the name registered in ZL_REGISTER at the
  // top.
  Invoke("FadeToSweep", 2);
  // The remaining steps tidy up Sweep elements; a view with a Hole root skips them.
  if (!game_hole_) {
    if (button_setting) button_setting->SetActive(false);
    if (money_counter_) money_counter_->SetActive(false);
    HideDragHint();
    if (auto* anim = energy_bar_ ? energy_bar_->GetComponent<zl::Animator>() : nullptr)
      anim->SetBool("EmptyEnergy", false);
  }
}

std::string GameView::EarnedText() const {
  if (!stage_controller_) return "";
  // Hole reports the energy rounded to a whole number, so 37.6 reads "+38 ENERGY"; Sweep reports
  // the coins of this part.
  if (game_hole_) return "+" + std::to_string(std::lround(stage_controller_->energy())) + " ENERGY";
  return "+" + std::to_string(stage_controller_->coins_this_part()) + " COINS";
}

void GameView::HideDragHint() {
  if (drag_hint_) drag_hint_->SetActive(false);
}

void GameView::HideTimeUp() {
  if (tmp_timeup_) tmp_timeup_->SetActive(false);
  ShowCountdown(false);
}

// Despite its name this runs at the end of either part, because TimeUp schedules it whichever root
// is set.
void GameView::FadeToSweep() {
  if (zl::Node* fade = node()->Find("GameUI/UI/Canvas/Size/FadePanel")) fade->SetActive(true);
}

void GameView::Fade() {}

// ---- Upgrade shop ----

void GameView::SetUpgradeButton() {
  upgrade_ = std::make_shared<UpgradeBinding>();
  upgrade_->view = this;
  upgrade_->upgrades = Upgrades();
  button_upgrade_ = node()->Find("GameUI/UI/Canvas/Size/ButtonUpgrade");
  for (const Upgrade& u : upgrade_->upgrades) {
    zl::Node* b = button_upgrade_ ? button_upgrade_->Find(u.button) : nullptr;
    // A card is added even when its button is missing, with null references, so that the indices
    // keep matching the upgrade table.
    upgrade_->cards.push_back({b, b ? b->Find("TMP_Context") : nullptr, b ? b->Find("TMP_Money") : nullptr});
  }
  for (size_t i = 0; i < upgrade_->cards.size(); ++i) {
    const Upgrade& u = upgrade_->upgrades[i];
    SetLabelText(upgrade_->cards[i].context.get(), u.label + std::to_string(u.StoredLevel()));
  }
  for (size_t i = 0; i < upgrade_->cards.size(); ++i) {
    const Upgrade& u = upgrade_->upgrades[i];
    SetLabelText(upgrade_->cards[i].money.get(), std::to_string(u.Price(u.StoredLevel())));
  }
  for (size_t i = 0; i < upgrade_->cards.size(); ++i) {
    zl::Node* b = upgrade_->cards[i].button.get();
    auto* button = b ? b->GetComponent<zl::Button>() : nullptr;
    if (!button) {
      zl::Log::Error("GameView " + node()->Path() + ": no button " + upgrade_->upgrades[i].button + " in the shop");
      continue;
    }
    // The listener holds the record weakly, so it does not keep it alive: once the view drops or
    // replaces the record, an old listener does nothing.
    std::weak_ptr<UpgradeBinding> record = upgrade_;
    button->onClick.AddListener([record, i] {
      if (auto r = record.lock())
        if (GameView* v = r->view.get()) v->OnUpgradeClicked(i);
    });
  }
}

// Finds the nodes afresh instead of going through upgrade_, because SetMode can bring ChangeUI
// here before Init has bound the cards.
void GameView::UpgradeButtonUpdate() {
  zl::Node* group = node()->Find("GameUI/UI/Canvas/Size/ButtonUpgrade");
  for (const Upgrade& u : Upgrades()) {
    zl::Node* b = group ? group->Find(u.button) : nullptr;
    int32_t level = u.StoredLevel();
    SetLabelText(b ? b->Find("TMP_Context") : nullptr, u.label + std::to_string(level));
    SetLabelText(b ? b->Find("TMP_Money") : nullptr, std::to_string(u.Price(level)));
  }
}

void GameView::OnUpgradeClicked(size_t which) {
  StageController* c = stage_controller_.get();
  if (!c || !upgrade_) return;
  const Upgrade& u = upgrade_->upgrades[which];
  const UpgradeBinding::Card& card = upgrade_->cards[which];
  // The level comes from the controller, while the labels were first filled from the stored one; a
  // purchase below writes both.
  int32_t level = u.LevelIn(*c);
  // Refused at the top level or when coins are short: at a price of 50, 49 coins are refused and
  // 50 are accepted.
  if (level >= u.MaxLevel() || c->get_money_ < u.Price(level)) {
    GameSound::PlaySE(SoundName::kPurchaseRefused);
    // The card flashes red: the click was seen, and the coins do not cover it.
    zl::Node* b = card.button.get();
    if (auto* anim = b ? b->GetComponent<zl::Animator>() : nullptr) anim->SetTrigger("Refused");
    return;
  }
  // The effect is applied while the controller still holds the old level; the new one is set right
  // after.
  u.effect(*c);
  u.SetLevelIn(*c, level + 1);
  {
    // The level and the coins paid for it go to disk together: never one without the other.
    std::optional<zl::Store::Batch> purchase;
    // Without a store the purchase still counts for the running game. With one, the batch lasts
    // until the block closes, so UseMoney has to stay inside the block.
    if (zl::Store* s = zl::Store::GetOrNull()) {
      purchase.emplace(*s);
      s->SetInt(u.store_key, level + 1);
    }
    c->UseMoney(u.Price(level));  // the price shown before the click
  }
  SetLabelText(card.context.get(), u.label + std::to_string(level + 1));
  // The card now offers the next step: going from level 2 to 3 costs Price(2), and the label then
  // shows Price(3).
  SetLabelText(card.money.get(), std::to_string(u.Price(level + 1)));
  // Reports the new level together with the price just paid, not the next one.
  PlayReport::Purchased(u.key, level + 1, u.Price(level));
  GameSound::PlaySE(SoundName::kPurchase);
  zl::Node* ctx = card.context.get();
  if (auto* anim = ctx ? ctx->GetComponent<zl::Animator>() : nullptr) anim->SetTrigger("GradeUp");
}

// Called back when the hole first moves; the coin counter leaves the screen together with the
// shop.
void GameView::EraseUpgrade() {
  if (button_upgrade_) button_upgrade_->SetActive(false);
  if (money_counter_) money_counter_->SetActive(false);
}
