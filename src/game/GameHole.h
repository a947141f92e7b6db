#pragma once
// Root of the Hole part: a direct child of App's node, with its view on child "GameView".
#include "game/PartRoot.h"

class GameHole : public PartRoot {
  ZL_COMPONENT(GameHole)
 public:
  void SetCallBackChangePart(ModeCallback callback) { callback_change_part_ = std::move(callback); }

 protected:
  void WireInto(GameView& view) override;

 private:
  // Held for an owner; nothing invokes it.
  ModeCallback callback_change_part_ = zl::kDoNothing;
};
