#include "dev/DevTop.h"

#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "platform/types.h"

ZL_REGISTER(DevTop) {}

void DevTop::SetGameHole(GameHole* game) { game_hole_ = game; }
void DevTop::SetGameSweep(GameSweep* game) { game_sweep_ = game; }
