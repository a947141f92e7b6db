#include "game/GameView.h"

#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/StageController.h"
#include "platform/log.h"
#include "platform/types.h"

ZL_REGISTER(GameView) {
  t.Field("current_stage_idx", &GameView::current_stage_idx);
  t.Field("dev_stage_idx", &GameView::dev_stage_idx);
}

void GameView::SetGameHole(GameHole* obj) { game_hole_ = obj; }
void GameView::SetGameSweep(GameSweep* obj) { game_sweep_ = obj; }

void GameView::SetMode(const std::string& mode) {
  mode_ = mode;
  zl::Node* stages = node()->Find("Stages");
  stage_controller_ = stages ? stages->GetComponent<StageController>() : nullptr;
  if (stage_controller_)
    stage_controller_->SetMode(mode_);
  else
    zl::Log::Error("GameView " + node()->Path() + " has no StageController on child \"Stages\"");
}

void GameView::Init() {
  if (isinit_) return;
  isinit_ = true;
  if (!stage_controller_) return;
  stage_controller_->SetGameView(this);
  stage_controller_->SetGameHole(game_hole_.get());
  stage_controller_->SetGameSweep(game_sweep_.get());
}

void GameView::ClearAll() { Init(); }

void GameView::StartStage(StageCommandCallback _callback) {
  zl::Log::Info(std::to_string(current_stage_idx));
  if (_callback) callback_ = std::move(_callback);
  ClearAll();
  if (current_stage_idx >= 1) current_stage_idx = 0;
  if (stage_controller_) stage_controller_->Create(current_stage_idx);
}

void GameView::StartDevelopStage(int32_t _dev_stage_idx, StageCommandCallback) {
  if (_dev_stage_idx >= 0) dev_stage_idx = _dev_stage_idx;
  ClearAll();
  if (stage_controller_) stage_controller_->Create(dev_stage_idx);
}
