// What a stage reset costs: the stress stage's set of 2,000 falling objects (FallObjects_Stress,
// some 6,000 nodes and 18,000 components) copied from its template, put into the running world
// (its bodies, colliders and renderers join), taken out of it, and destroyed, as the Hole
// stage's reset does with the old set and a new one.
//
//   BM_StressObjectSet  each alone, on a world of the set and a floor, in milliseconds for the
//                       whole set: copy_ms (CloneTree: a detached copy), adopt_ms (the copy
//                       becomes part of the world: every component created and enabled),
//                       deactivate_ms (the set leaves the world: every component disabled, its
//                       collider and body out of the physics world), destroy_ms (the set's
//                       OnDestroy hooks and its memory freed at the frame's end); reset_ms the four
//   BM_StressReset      the Hole stage's reset itself on the whole stress stage, in the Sweep
//                       part after its first Hole part: the stage controller's Init (the hole
//                       and camera put back, the old set out and a new one in) and the old
//                       set's destruction at the frame's end, as the reset's frame has them:
//                       reset_ms
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/AutoPlayer.h"
#include "game/PartRoot.h"
#include "game/StageController.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "scratch_store.h"

using namespace zl;

namespace {

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_StressObjectSet(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine engine;
  PhysicsWorld::Current();
  Template set = TemplateLibrary::Of(engine).Get("FallObjects_Stress");
  if (!set) return state.SkipWithError("no template FallObjects_Stress");
  Node* stage = Node::Create("Stages");
  Node* floor = Node::Create("Floor", stage);  // something for the set to lie on
  floor->AddComponent<BoxCollider>()->SetSize({60, 0.2f, 60});
  floor->SetPosition({0, -0.1f, 0});
  double copy = 0, adopt = 0, deactivate = 0, destroy = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<Node> copied = CloneTree(*set.root());
    auto t1 = std::chrono::steady_clock::now();
    Node* live = stage->AdoptChild(std::move(copied));
    auto t2 = std::chrono::steady_clock::now();
    state.PauseTiming();
    do engine.Frame(1.0f / 50);  // the set joins the world, a budget a step
    while (PhysicsWorld::Current().counts().waiting > 0);
    state.ResumeTiming();
    auto t3 = std::chrono::steady_clock::now();
    live->SetActive(false);
    auto t4 = std::chrono::steady_clock::now();
    Destroy(live);
    engine.Frame(0);  // the frame's end destroys it
    auto t5 = std::chrono::steady_clock::now();
    copy += Ms(t0, t1), adopt += Ms(t1, t2), deactivate += Ms(t3, t4), destroy += Ms(t4, t5);
    ++n;
  }
  const auto per = [&](double total) { return total / static_cast<double>(n); };
  state.counters["copy_ms"] = per(copy);
  state.counters["adopt_ms"] = per(adopt);
  state.counters["deactivate_ms"] = per(deactivate);
  state.counters["destroy_ms"] = per(destroy);
  state.counters["reset_ms"] = per(copy + adopt + deactivate + destroy);
}
BENCHMARK(BM_StressObjectSet)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StressReset(benchmark::State& state) {
  ScratchStore store{"zl_copy_bench", true};
  Log::SetQuiet(true);
  Random::Seed(1);
  Engine engine;
  AutoPlayer finger;
  engine.SetPointerSource(&finger);
  LoadSceneFile(Assets::Resolve("scenes/Stress.json"));
  Node* app = nullptr;
  for (const auto& root : engine.roots())
    if (root->name() == "App") app = root.get();
  PartRoot* hole_root = app ? app->Find("GameHole")->GetComponent<PartRoot>() : nullptr;
  Node* stages = app ? app->Find("GameHole/GameView/Stages") : nullptr;
  StageController* hole = stages ? stages->GetComponent<StageController>() : nullptr;
  if (!hole_root || !hole) return state.SkipWithError("no Hole stage in scenes/Stress.json");
  for (int i = 0; i < 60 * 120 && hole_root->mode() != "Sweep"; ++i) engine.Frame(1.0f / 60);
  for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60);  // the new set joins the world
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    hole->Init();
    engine.Frame(0);  // its end destroys the old set
    auto t1 = std::chrono::steady_clock::now();
    total += Ms(t0, t1);
    ++n;
    state.PauseTiming();
    for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60);
    state.ResumeTiming();
  }
  state.counters["reset_ms"] = total / static_cast<double>(n);
}
BENCHMARK(BM_StressReset)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
