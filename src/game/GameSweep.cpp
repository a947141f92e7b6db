#include "game/GameSweep.h"

#include "game/GameView.h"
#include "platform/core/registry.h"

ZL_REGISTER(GameSweep) {}

void GameSweep::WireInto(GameView& view) { view.SetGameSweep(this); }
