// The windowed game on this machine's OpenGL (Mesa's llvmpipe software rasteriser here),
// under a real display (run it under xvfb-run on a machine without one):
//
// The programs are started first, while this one is small: a started program's peak memory
// counts what it shared with this one before it was replaced.
//
//   BM_WindowFrame/S/W   a frame of the main scene played by the built-in player, S seconds
//                        after its start (3: the Hole part, 30: the Sweep part), on a W x
//                        (16/9 W) screen in a window of that size: the engine's frame, then
//                        showing it and swapping, as the window loop does. frame_ms, and
//                        render_ms the part of it that draws and shows the frame (medians),
//                        cpu_ms the CPU time of all threads a frame (the rasteriser's
//                        threads included: the work a frame takes, whatever the load).
//   BM_ColdStart         the zestlow program from exec until it has shown one frame and
//                        exited (--seconds 0): start_ms (median); peak_mb its peak memory;
//                        first_swap_ms (median) from main until the first frame was swapped,
//                        the first row's at_ms of --profile (without exec and linking).
//   BM_TenSeconds/W      ten seconds of windowed play with the built-in player on a W x
//                        (16/9 W) screen: peak_mb.
//
// bench/compare_window.sh runs this program built from an earlier commit and from the
// working tree one after the other and prints the figures side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoPlayer.h"
#include "measure.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "platform/window/window.h"

using namespace zl;

namespace {

// One per benchmark process: a program holds its data folder's lock while it runs.
const std::filesystem::path kDataDir =
    std::filesystem::temp_directory_path() / ("zl_window_bench." + std::to_string(getpid()));

bool HasDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY")) return true;
  state.SkipWithError("needs a display: run it under xvfb-run -a -s \"-screen 0 1200x2100x24\"");
  return false;
}

// Runs zestlow with `args` to its end.
ProgramRun RunZestlow(std::vector<std::string> args) {
  std::filesystem::create_directories(kDataDir);
  args.insert(args.begin(), {ZL_PROGRAM, "--quiet", "--data-dir", kDataDir.string()});
  return RunProgram(std::move(args));
}

// The at_ms column of the first frame in a --profile file.
bool FirstFrameAt(const std::string& file, double& at_ms) {
  std::ifstream rows(file);
  std::string header, first;
  if (!std::getline(rows, header) || !std::getline(rows, first)) return false;
  std::istringstream names(header), values(first);
  for (std::string name, value; std::getline(names, name, ',') && std::getline(values, value, ',');) {
    if (name == "at_ms") {
      at_ms = std::stod(value);
      return true;
    }
  }
  return false;
}

void BM_ColdStart(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  const std::string profile = (kDataDir / "cold_start.csv").string();
  std::vector<double> ms, first_swap;
  double peak = 0;
  for (auto _ : state) {
    const ProgramRun run = RunZestlow({"--seconds", "0", "--profile", profile});
    if (!run.ok) return state.SkipWithError("zestlow --seconds 0 failed");
    ms.push_back(run.seconds * 1000), peak = std::max(peak, run.peak_mb);
    double at_ms = 0;
    if (!FirstFrameAt(profile, at_ms)) return state.SkipWithError("zestlow --profile wrote no frame with its at_ms");
    first_swap.push_back(at_ms);
  }
  state.counters["start_ms"] = Median(ms);
  state.counters["first_swap_ms"] = Median(first_swap);
  state.counters["peak_mb"] = peak;
  std::filesystem::remove_all(kDataDir);
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TenSeconds(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  const int width = static_cast<int>(state.range(0));
  const std::string screen = std::to_string(width) + "x" + std::to_string(width * 16 / 9);
  double peak = 0;
  for (auto _ : state) {
    const ProgramRun run = RunZestlow({"--seconds", "10", "--autoplay", "--screen", screen});
    if (!run.ok) return state.SkipWithError("zestlow --seconds 10 failed");
    peak = std::max(peak, run.peak_mb);
  }
  state.counters["peak_mb"] = peak;
  std::filesystem::remove_all(kDataDir);
}
BENCHMARK(BM_TenSeconds)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WindowFrame(benchmark::State& state) {
  if (!HasDisplay(state)) return;
  const int width = static_cast<int>(state.range(1)), height = width * 16 / 9;
  std::filesystem::remove_all(kDataDir);
  std::filesystem::create_directories(kDataDir);
  Store store(kDataDir);
  Store::SetCurrent(&store);
  Log::SetQuiet(true);
  {
    Engine engine;
    AutoPlayer finger;
    engine.SetScreen(width, height);
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.resizable = false;
    auto window = GlWindow::Open(wo);
    Renderer& renderer = engine.AddSystem<Renderer>(window);
    engine.SetPointerSource(&finger);
    LoadSceneFile(Assets::Resolve("scenes/Main.json"));
    auto frame = [&] {
      engine.Frame(1.0f / 60);
      SDL_PumpEvents();
      renderer.PresentToWindow();
      window->Swap();
    };
    for (int i = 0; i < static_cast<int>(state.range(0)) * 60; ++i) frame();
    glFinish();
    engine.SetProfiling(true);
    std::vector<double> frame_ms, render_ms;
    const double cpu_before = ProcessCpuSeconds();
    for (auto _ : state) {
      for (int i = 0; i < 60; ++i) {
        double render_before = engine.SystemSeconds<Renderer>();
        auto t0 = std::chrono::steady_clock::now();
        engine.Frame(1.0f / 60);
        auto t1 = std::chrono::steady_clock::now();
        SDL_PumpEvents();
        renderer.PresentToWindow();
        window->Swap();
        auto t2 = std::chrono::steady_clock::now();
        frame_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        render_ms.push_back((engine.SystemSeconds<Renderer>() - render_before) * 1000 +
                            std::chrono::duration<double, std::milli>(t2 - t1).count());
      }
    }
    // Medians: a machine shared with other work slows some frames down a lot.
    state.counters["frame_ms"] = Median(frame_ms);
    state.counters["render_ms"] = Median(render_ms);
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpu_before) * 1000 / static_cast<double>(frame_ms.size());
  }
  Store::SetCurrent(nullptr);
  std::filesystem::remove_all(kDataDir);
}
BENCHMARK(BM_WindowFrame)->ArgsProduct({{3, 30}, {540, 1080}})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
