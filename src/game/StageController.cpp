#include "game/StageController.h"

#include "platform/types.h"

#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"

ZL_REGISTER(StageController) {}

void StageController::SetGameHole(GameHole* v) { game_hole_ = v; }
void StageController::SetGameSweep(GameSweep* v) { game_sweep_ = v; }
void StageController::SetGameView(GameView* v) { game_view_ = v; }

void StageController::Create(int32_t) {
  if (isCreated_) return;
  isCreated_ = true;
}
