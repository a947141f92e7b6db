#pragma once
// The presentation of one part: finds its stage controller, its camera rig, the other part's
// camera rig and its screen; binds the controller's reports to the HUD; shows the HUD of the
// current mode (energy bar, coin counter, and on the Hole view the upgrade shop); shows the
// time-up label and, two seconds later, the fade panel; starts the stage.
#include <cstdint>
#include <memory>
#include <string>

#include "common/StageCommand.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class GameHole;
class GameSweep;
class StageController;
class GameUI;

class GameView : public zl::Component {
  ZL_COMPONENT(GameView)
 public:
  void SetGameHole(GameHole* obj);
  void SetGameSweep(GameSweep* obj);
  void SetMode(const std::string& mode);
  void FindUI();
  void ChangeUI();
  GameUI* GetGameUI() const { return game_ui_.get(); }
  void Init();
  void ClearAll();
  void StartStage(StageCommandCallback _callback);
  void StartDevelopStage(int32_t _dev_stage_idx, const StageCommandCallback& _callback);
  void TimeUp();
  // Clears the time-up label and the countdown once the part's end has been shown.
  void HideTimeUp();
  void FadeToSweep();
  void Fade();
  void UpdateEnergy(float remain, float max);
  void UpdateMoney(int32_t money);

  // The upgrade shop of the Hole view: a card for each row of the shop's table (game/Upgrades.h).
  void SetUpgradeButton();
  void UpgradeButtonUpdate();
  void EraseUpgrade();
  // Marks the shop's prices that `money` does not cover.
  void ShowAffordable(int32_t money);
  // The Sweep view's "DRAG TO MOW" hint goes when the player first drives the mower in a part.
  void HideDragHint();
  // What the part that ends earned, shown under "TIME UP!": "+277 ENERGY", "+230 COINS".
  std::string EarnedText() const;

  // The percentage label's text for an energy ratio ("50%"; halves round away from zero).
  static std::string PercentText(float ratio);

  GameHole* game_hole() const { return game_hole_.get(); }
  GameSweep* game_sweep() const { return game_sweep_.get(); }
  StageController* stage_controller() const { return stage_controller_.get(); }
  zl::Node* camera() const { return camera_.get(); }
  zl::Node* other_camera() const { return other_camera_.get(); }
  const std::string& mode() const { return mode_; }
  // The stage-command callback handed down by the root (the view itself sends nothing).
  const StageCommandCallback& GetStageCommandCallback() const { return callback_; }
  int32_t GetCurrentStageIdx() const { return current_stage_idx; }
  int32_t GetDevStageIdx() const { return dev_stage_idx; }
  zl::Node* button_upgrade() const { return button_upgrade_.get(); }
  zl::Node* money_counter() const { return money_counter_.get(); }
  zl::Node* energy_bar() const { return energy_bar_.get(); }
  zl::Node* tmp_timeup() const { return tmp_timeup_.get(); }
  zl::Node* drag_hint() const { return drag_hint_.get(); }

 private:
  struct UpgradeBinding;
  void OnUpgradeClicked(size_t which);
  zl::Node* HudContainer() const;
  void SetMainCameraEnabled(bool enabled);
  void ShowBuiltStage();
  void ShowCountdown(bool show);

  StageCommandCallback callback_ = zl::kDoNothing;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
  zl::Ref<StageController> stage_controller_;
  zl::Ref<zl::Node> camera_;
  zl::Ref<zl::Node> other_camera_;
  zl::Ref<GameUI> game_ui_;
  zl::Ref<zl::Node> button_upgrade_;
  zl::Ref<zl::Node> tmp_timeup_;
  zl::Ref<zl::Node> fade_panel_;
  zl::Ref<zl::Node> energy_bar_;
  zl::Ref<zl::Node> button_setting;
  zl::Ref<zl::Node> money_counter_;
  zl::Ref<zl::Node> drag_hint_;  // the Sweep view's "Hint"
  int32_t current_stage_idx = 0;
  int32_t dev_stage_idx = 0;
  bool isinit_ = false;
  std::string mode_;
  std::shared_ptr<UpgradeBinding> upgrade_;
};
