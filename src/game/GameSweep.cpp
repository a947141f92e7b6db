#include "game/GameSweep.h"

#include "game/GameView.h"
#include "platform/types.h"

ZL_REGISTER(GameSweep) {}

void GameSweep::WireInto(GameView& view) { view.SetGameSweep(this); }
