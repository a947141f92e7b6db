// The stress stage (scenes/Stress.json: 2,000 objects at rest over a 48 x 48 m floor, a lawn of
// 10,000 tufts) played from its regular start by the built-in player of --autoplay, without
// rendering: the game's logic and physics of every frame, through a Hole part and the Sweep
// part after it. Per part it reports:
//   frame_ms        a frame's logic and physics, on average (1/60 s frames)
//   step_mean_ms    a physics step on average (Bullet, our sync and the trigger pass)
//   step_max_ms     the slowest physics step, the ones in which a stage's nodes join the world
//                   excluded (join_ms: the slowest of those: the first step after the stage or
//                   its new set of objects is built, in which more than 500 colliders join,
//                   and the step after it, in which Bullet moves them into its static tree)
//   steps_over_2ms  how many steps took longer than 2 ms
//   awake_bodies    bodies of the Hole stage still awake at the end of the part
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/AutoPlayer.h"
#include "game/PartRoot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/io/store.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "scratch_store.h"

using namespace zl;

namespace {

struct StressGame {
  // In memory: the game's durable store writes (coins every fifth tuft, from a trigger
  // handler inside the step) would otherwise time the disk.
  ScratchStore store{"zl_stress_bench", true};
  Engine engine;
  AutoPlayer finger;
  Node* hole_stages = nullptr;
  PartRoot* hole_root = nullptr;

  StressGame() {
    Log::SetQuiet(true);
    Random::Seed(1);
    engine.SetPointerSource(&finger);
    LoadSceneFile(Assets::Resolve("scenes/Stress.json"));
    for (const auto& root : engine.roots())
      if (root->name() == "App") {
        hole_stages = root->Find("GameHole/GameView/Stages");
        if (Node* n = root->Find("GameHole")) hole_root = n->GetComponent<PartRoot>();
      }
  }
  int AwakeBodies() const {
    std::vector<Rigidbody*> bodies;
    hole_stages->GetComponentsInChildren<Rigidbody>(bodies, false);
    return static_cast<int>(std::count_if(bodies.begin(), bodies.end(), [](Rigidbody* b) {
      return !b->isKinematic() && b->IsActiveAndEnabled() && !b->IsSleeping();
    }));
  }
};

struct PartFigures {
  double frame_seconds = 0, step_seconds = 0, step_max = 0, join = 0;
  int64_t frames = 0, steps = 0, over = 0;
  bool joined = false;
  void Frame(double frame, double physics, bool stepped, bool joining) {
    frame_seconds += frame;
    ++frames;
    if (!stepped) return;
    ++steps;
    step_seconds += physics;
    if (joining) {
      join = std::max(join, physics);
      return;
    }
    step_max = std::max(step_max, physics);
    over += physics > 0.002 ? 1 : 0;
  }
};

void Report(benchmark::State& state, const PartFigures& f, int awake) {
  state.counters["frame_ms"] = 1e3 * f.frame_seconds / static_cast<double>(std::max<int64_t>(f.frames, 1));
  state.counters["step_mean_ms"] = 1e3 * f.step_seconds / static_cast<double>(std::max<int64_t>(f.steps, 1));
  state.counters["step_max_ms"] = 1e3 * f.step_max;
  state.counters["join_ms"] = 1e3 * f.join;
  state.counters["steps_over_2ms"] = static_cast<double>(f.over);
  state.counters["awake_bodies"] = awake;
}

// Plays until the Hole part ends (argument 0) or through the Sweep part after it (1).
void BM_StressStage(benchmark::State& state) {
  bool sweep = state.range(0) == 1;
  for (auto _ : state) {
    StressGame game;
    Engine& engine = game.engine;
    engine.SetProfiling(true);
    PartFigures figures;
    bool part_seen = false, joined_last_step = false;
    PhysicsWorld& physics = PhysicsWorld::Current();
    for (int frame = 0; frame < 60 * 240; ++frame) {
      std::string mode = game.hole_root ? game.hole_root->mode() : "";
      bool in_part = sweep ? mode == "Sweep" : mode == "Hole" || mode.empty();
      if (part_seen && !in_part) break;
      part_seen |= in_part && (!sweep || !mode.empty());
      int64_t joins_before = physics.counts().joins;
      double physics_before = engine.SystemSeconds<PhysicsWorld>();
      int64_t steps_before = engine.physicsStepCount();
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.0f / 60);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      bool joined = physics.counts().joins - joins_before > 500;
      bool joining = joined || joined_last_step;
      if (engine.physicsStepCount() != steps_before) joined_last_step = joined;
      if (in_part)
        figures.Frame(seconds, engine.SystemSeconds<PhysicsWorld>() - physics_before,
                      engine.physicsStepCount() != steps_before, joining);
    }
    state.SetIterationTime(figures.frame_seconds);
    Report(state, figures, game.AwakeBodies());
  }
}
BENCHMARK(BM_StressStage)->ArgName("sweep")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
