#pragma once
// Developer top menu. This first version only takes the part roots and the callback from App;
// the menu screen itself (buttons, labels, stage index) replaces it.
#include "app/StageCommand.h"
#include "platform/component.h"
#include "platform/object.h"

class GameHole;
class GameSweep;

class DevTop : public zl::Component {
  ZL_COMPONENT(DevTop)
 public:
  void SetGameHole(GameHole* game);
  void SetGameSweep(GameSweep* game);
  void StartDevTop(DevTopCallback callback) { callback_ = std::move(callback); }

 private:
  DevTopCallback callback_ = zl::kDoNothing;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
};
