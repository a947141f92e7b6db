#pragma once
// One stage of the game (the Hole stage or the Sweep stage): builds it, keeps and persists its
// counters and runs the per-physics-step game logic with the change between parts.
#include <cstdint>
#include <string>

#include "app/StageCommand.h"
#include "platform/component.h"
#include "platform/object.h"

class GameView;
class GameHole;
class GameSweep;

class StageController : public zl::Component {
  ZL_COMPONENT(StageController)
 public:
  void SetGameHole(GameHole* v);
  void SetGameSweep(GameSweep* v);
  void SetGameView(GameView* v);
  void SetCallBackChangePart(ModeCallback f) { callback_change_part_ = std::move(f); }
  void SetMode(const std::string& mode) { mode_ = mode; }
  void Create(int32_t num);

  const std::string& mode() const { return mode_; }
  bool isCreated() const { return isCreated_; }

  ModeCallback callback_change_part_ = zl::kDoNothing;

 private:
  zl::Ref<GameView> game_view_;
  zl::Ref<GameHole> game_hole_;
  zl::Ref<GameSweep> game_sweep_;
  std::string mode_;
  bool isCreated_ = false;
};
