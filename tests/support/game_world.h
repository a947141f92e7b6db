#pragma once
// The real main scene (or another scene of the game's), booted: both part roots started in mode "Hole".
#include <string>

#include "app/App.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "game/StageController.h"
#include "platform/core/random.h"
#include "support/fake_pointer.h"
#include "support/world.h"

namespace testing_support {

struct GameWorld : World {
  FakePointer pointer;
  explicit GameWorld(bool boot = true, const std::string& scene = "scenes/Main.json") {
    zl::Random::Seed(1);
    engine.SetPointerSource(&pointer);
    LoadAssetScene(scene);
    if (boot) Frames(5);  // the local publisher SDK reports ready at once: the game starts in frame 4
  }
  App* app() const { return Root("App")->GetComponent<App>(); }
  zl::Node* Find(const std::string& path) const { return Root("App")->Find(path); }
  StageController* hole() const { return Find("GameHole/GameView/Stages")->GetComponent<StageController>(); }
  StageController* sweep() const { return Find("GameSweep/GameView/Stages")->GetComponent<StageController>(); }
  GameView* hole_view() const { return Find("GameHole/GameView")->GetComponent<GameView>(); }
  GameView* sweep_view() const { return Find("GameSweep/GameView")->GetComponent<GameView>(); }
  std::string mode() const { return Find("GameHole")->GetComponent<GameHole>()->mode(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(engine.fixedDeltaTime());
  }
  // Holds the pointer toward screen direction (dx, dy) from an anchor for `seconds`.
  void Drag(float dx, float dy, double seconds) {
    pointer.Down({540, 700});
    Steps(1);
    pointer.MoveTo({540 + dx, 700 + dy});
    engine.RunFor(seconds);
    pointer.Up();
    Steps(1);
  }
  // Runs until `done` holds or `limit` seconds of game time pass; false on the limit.
  template <class Pred>
  bool RunUntil(Pred done, double limit) {
    double end = engine.time() + limit;
    while (!done()) {
      if (engine.time() > end) return false;
      engine.Frame(1.0f / 60);
    }
    return true;
  }
};

}  // namespace testing_support
