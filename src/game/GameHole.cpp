#include "game/GameHole.h"

#include "game/GameView.h"
#include "platform/scene/fields.h"

// Only the Hole root takes isinit_ from the scene data.
ZL_REGISTER(GameHole) { t.Field<bool>("isinit_", &GameHole::isinit_); }

void GameHole::WireInto(GameView& view) { view.SetGameHole(this); }
