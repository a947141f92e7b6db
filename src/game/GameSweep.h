#pragma once
// Root of the Sweep part: a direct child of App's node, with its view on child "GameView".
#include "game/PartRoot.h"

class GameSweep : public PartRoot {
  ZL_COMPONENT(GameSweep)
 protected:
  void WireInto(GameView& view) override;
};
