/*
 * Hands the view a Sweep root, which selects its Sweep branches.
 */
#include "game/GameSweep.h"

#include "game/GameView.h"
#include "platform/scene/fields.h"

ZL_REGISTER(GameSweep) {}

void GameSweep::WireInto(GameView& view) { view.SetGameSweep(this); }
