#pragma once
// The presentation of one part: finds its stage controller, camera rigs and screen, binds the
// controller's reports to the HUD, shows the HUD of the current mode and starts the stage.
#include <cstdint>
#include <string>

#include "app/StageCommand.h"
#include "platform/component.h"
#include "platform/object.h"

class GameHole;
class GameSweep;
class StageController;

class GameView : public zl::Component {
  ZL_COMPONENT(GameView)
 public:
  void SetGameHole(GameHole* obj);
  void SetGameSweep(GameSweep* obj);
  void SetMode(const std::string& mode);
  void Init();
  void ClearAll();
  void StartStage(StageCommandCallback _callback);
  void StartDevelopStage(int32_t _dev_stage_idx, StageCommandCallback _callback);

  GameHole* game_hole() const { return game_hole_.get(); }
  GameSweep* game_sweep() const { return game_sweep_.get(); }
  StageController* stage_controller() const { return stage_controller_.get(); }
  const std::string& mode() const { return mode_; }
  // The stage-command callback handed down by the root (the view itself sends nothing).
  const StageCommandCallback& GetStageCommandCallback() const { return callback_; }
  int32_t GetCurrentStageIdx() const { return current_stage_idx; }
  int32_t GetDevStageIdx() const { return dev_stage_idx; }

 private:
  StageCommandCallback callback_ = zl::kDoNothing;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
  zl::Ref<StageController> stage_controller_;
  int32_t current_stage_idx = 0;
  int32_t dev_stage_idx = 0;
  bool isinit_ = false;
  std::string mode_;
};
