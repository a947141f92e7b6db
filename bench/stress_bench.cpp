// The stress stage (scenes/Stress.json: 2,000 objects at rest over a 48 x 48 m floor, a lawn of
// 10,000 tufts) played from its regular start by the built-in player of --autoplay, without
// rendering: the game's logic and physics of every frame, through a Hole part (from the load
// on, so with the step in which the whole stage first joins the world) and the Sweep part
// after it (during which the Hole stage is reset: 2,000 objects leave and 2,000 new ones join).
//
// Each part runs side by side with every collider joining the world in the step after it
// appears (joins:0, as the world once did) and with the colliders that nothing can meet yet
// joining a budgeted number a step: the world's default (joins:128) and four times that
// (joins:512). Per part:
//   step_max_ms       the slowest physics step, every step counted
//   join_step_max_ms  the slowest of the steps in which 100 or more colliders joined, and the
//                     step after each (Bullet then moves them into its tree of static things)
//   play_step_max_ms  the slowest of the other steps
//   steps_over_2ms    how many steps took longer than 2 ms
//   step_mean_ms      a physics step on average (Bullet, our sync and the trigger pass)
//   max_joins         the most colliders that joined in one step
//   frame_ms          a frame's logic and physics, on average (1/60 s frames)
//   frame_max_ms      the slowest frame (the one in which the old objects leave, among others)
//   reset_frame_ms    (Hole part) the frame that ends it, in which the Hole stage is reset: 2,000
//                     objects destroyed and 2,000 copied from their template; reset_logic_ms the
//                     same less its physics step
//   awake_bodies      bodies of the Hole stage still awake at the end of the part
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "game/PartRoot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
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

  explicit StressGame(int joins_per_step) {
    Log::SetQuiet(true);
    Random::Seed(1);
    engine.SetPointerSource(&finger);
    PhysicsWorld::Current().SetJoinsPerStep(joins_per_step);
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

constexpr int64_t kManyJoins = 100;

struct PartFigures {
  double frame_seconds = 0, frame_max = 0, step_seconds = 0, step_max = 0, join_step_max = 0, play_step_max = 0;
  double reset_frame = 0, reset_logic = 0;
  int64_t frames = 0, steps = 0, over = 0, max_joins = 0;
  void Frame(double seconds) {
    frame_seconds += seconds;
    frame_max = std::max(frame_max, seconds);
    ++frames;
  }
  void Step(double seconds, int64_t joins, bool after_many_joins) {
    ++steps;
    step_seconds += seconds;
    step_max = std::max(step_max, seconds);
    double& split = joins >= kManyJoins || after_many_joins ? join_step_max : play_step_max;
    split = std::max(split, seconds);
    over += seconds > 0.002 ? 1 : 0;
    max_joins = std::max(max_joins, joins);
  }
};

void Report(benchmark::State& state, const PartFigures& f, int awake) {
  auto per = [](double total, int64_t n) { return 1e3 * total / static_cast<double>(std::max<int64_t>(n, 1)); };
  state.counters["step_max_ms"] = 1e3 * f.step_max;
  state.counters["join_step_max_ms"] = 1e3 * f.join_step_max;
  state.counters["play_step_max_ms"] = 1e3 * f.play_step_max;
  state.counters["steps_over_2ms"] = static_cast<double>(f.over);
  state.counters["step_mean_ms"] = per(f.step_seconds, f.steps);
  state.counters["max_joins"] = static_cast<double>(f.max_joins);
  state.counters["frame_ms"] = per(f.frame_seconds, f.frames);
  state.counters["frame_max_ms"] = 1e3 * f.frame_max;
  state.counters["awake_bodies"] = awake;
  if (f.reset_frame > 0) {
    state.counters["reset_frame_ms"] = 1e3 * f.reset_frame;
    state.counters["reset_logic_ms"] = 1e3 * f.reset_logic;
  }
}

// One physics step of the frame at most (1/60 s frames, 1/50 s steps): each frame's physics
// time and join count belong to the step it ran, if any.
void BM_StressStage(benchmark::State& state) {
  bool sweep = state.range(0) == 1;
  int joins_per_step = static_cast<int>(state.range(1));
  for (auto _ : state) {
    StressGame game(joins_per_step);
    Engine& engine = game.engine;
    engine.SetProfiling(true);
    PhysicsWorld& physics = PhysicsWorld::Current();
    PartFigures figures;
    bool part_seen = false, many_joined_last_step = false;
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
      const double step_seconds = engine.SystemSeconds<PhysicsWorld>() - physics_before;
      if (mode == "Hole" && game.hole_root && game.hole_root->mode() == "Sweep") {
        figures.reset_frame = seconds;
        figures.reset_logic = seconds - step_seconds;
      }
      if (engine.physicsStepCount() == steps_before) {
        if (in_part) figures.Frame(seconds);
        continue;
      }
      int64_t joins = physics.counts().joins - joins_before;
      if (in_part) {
        figures.Frame(seconds);
        figures.Step(step_seconds, joins, many_joined_last_step);
      }
      many_joined_last_step = joins >= kManyJoins;
    }
    state.SetIterationTime(figures.frame_seconds);
    Report(state, figures, game.AwakeBodies());
  }
}
BENCHMARK(BM_StressStage)
    ->ArgNames({"sweep", "joins"})
    ->ArgsProduct({{0, 1}, {0, PhysicsWorld::kDefaultJoinsPerStep, 4 * PhysicsWorld::kDefaultJoinsPerStep}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
