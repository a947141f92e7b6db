// How a frame's time splits between the game's logic, physics and rendering, playing the
// main scene from its regular start with the built-in player of --autoplay at the finger
// (it shops, swallows objects with the hole and mows the lawn as the game's flow brings
// the parts).
//
// Each benchmark plays 60 frames of 1/60 s per iteration and reports, per frame:
//   frame_ms    the whole frame on the main thread
//   physics_ms  the physics world's steps (Bullet and the trigger events)
//   render_ms   the renderer's frame (3D pass and UI) and the wait until the software
//               rasteriser's threads have finished it (glFinish)
//   logic_ms    the rest: every component's hooks, routines, delayed calls, UI events
// and the shares of the three parts. Rendering is measured with the renderer that the machine
// offers (Mesa's llvmpipe here), at a 540 x 960 screen, antialiasing as the window uses it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/AutoPlayer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/physics/physics.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/run/window_loop.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"

using namespace zl;

namespace {

struct Game {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zl_frame_split_bench";
  std::unique_ptr<Store> store;
  Engine engine;
  AutoPlayer finger;
  Renderer* renderer = nullptr;

  Game() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = std::make_unique<Store>(dir);
    Store::SetCurrent(store.get());
    Log::SetQuiet(true);
    engine.SetScreen(540, 960);
    renderer = &AddOffscreenRenderer(engine);
    engine.SetPointerSource(&finger);
    LoadSceneFile(Assets::Resolve("scenes/Main.json"));
  }
  ~Game() {
    Store::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
  }
};

void BM_FrameSplit(benchmark::State& state) {
  Game game;
  Engine& engine = game.engine;
  // Boot and the first seconds of play before measuring.
  for (int i = 0; i < static_cast<int>(state.range(0)) * 60; ++i) engine.Frame(1.0f / 60);
  glFinish();
  engine.SetProfiling(true);
  engine.ResetProfile();
  double total = 0, finish = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < 60; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      glFinish();
      auto t2 = std::chrono::steady_clock::now();
      total += std::chrono::duration<double>(t2 - t0).count();
      finish += std::chrono::duration<double>(t2 - t1).count();
      ++frames;
    }
  }
  double physics = engine.SystemSeconds<PhysicsWorld>();
  double render = engine.SystemSeconds<Renderer>() + finish;
  double logic = total - physics - render;
  auto ms = [&](double seconds) { return benchmark::Counter(seconds * 1000 / static_cast<double>(frames)); };
  state.counters["frame_ms"] = ms(total);
  state.counters["logic_ms"] = ms(logic);
  state.counters["physics_ms"] = ms(physics);
  state.counters["render_ms"] = ms(render);
  state.counters["logic_share"] = logic / total;
  state.counters["physics_share"] = physics / total;
  state.counters["render_share"] = render / total;
}
// Argument: seconds of game time played before measuring: 3, the Hole part (the countdown
// runs 15 s); 30, the Sweep part (after the countdown, the time-up and the camera's travel).
BENCHMARK(BM_FrameSplit)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
