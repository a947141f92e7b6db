// The game as its stages grow while the camera sees as much as ever: the regular stages (1x,
// scenes/Main.json) and the scale stages of 2, 5 and 10 times their area, which
// `tools/stagegen.py --scale` writes into the build tree when this program is built (a Hole
// floor of k times the tiles with k times the objects of Hole stage 0 in the same mix, a lawn of
// k times the areas, a village around it), and the stress stage (scenes/Stress.json, 2,000
// objects) for the Hole part. Windowed at 540 x 960 on this machine's OpenGL, so it needs a
// display (xvfb-run -a -s "-screen 0 1200x2100x24"). Each row of the curve:
//
//   Start/S          zestlow --scene S from exec, five times: start_ms (median) the program's
//                    time until the frame that shows the stages was swapped (--profile's at_ms
//                    of the frame in which the boot became ready and the stages were built),
//                    peak_mb the program's peak memory over two seconds of play (the largest)
//   Frame/Hole/S     a frame of the Hole part, 3 s into it, the built-in player steering
//   Frame/Sweep/S    a frame of the Sweep part, 1 s into it (the lawn's first tufts falling)
//                    frame_ms: the engine's frame with drawing, showing and swapping it (median
//                    of 120), render_ms the drawing and showing of it (median), cpu_ms the CPU
//                    time of all threads a frame (the software rasteriser's too), logic_ms the
//                    game's logic and physics of it (median)
//
// The game is played to the moment without drawing (the renderer joins then, and draws 30
// frames before the measured ones), so the curve takes a minute, not ten.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "game/PartRoot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/io/store.h"
#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "platform/window/window.h"

extern char** environ;

using namespace zl;

namespace {

const std::filesystem::path kDataDir =
    std::filesystem::temp_directory_path() / ("zl_scale_bench." + std::to_string(getpid()));
constexpr int kWidth = 540, kHeight = 960;

struct Stage {
  const char* name;  // in the benchmark's name
  std::string scene;
};

std::vector<Stage> Stages() {
  const std::string scale = ZL_SCALE_DIR;
  return {{"1x", Assets::Resolve("scenes/Main.json").string()},
          {"2x", scale + "/scenes/Scale2.json"},
          {"5x", scale + "/scenes/Scale5.json"},
          {"10x", scale + "/scenes/Scale10.json"},
          {"stress", Assets::Resolve("scenes/Stress.json").string()}};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Ready(benchmark::State& state, const Stage& stage) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run it under xvfb-run -a -s \"-screen 0 1200x2100x24\"");
    return false;
  }
  if (!std::filesystem::exists(stage.scene)) {
    state.SkipWithError(("no " + stage.scene + ": tools/stagegen.py --scale did not run (python3 missing?)").c_str());
    return false;
  }
  return true;
}

// Runs zestlow with `args`; false when it failed. Sets its peak resident memory in MB.
bool RunProgram(std::vector<std::string> args, double& peak_mb) {
  std::filesystem::create_directories(kDataDir);
  args.insert(args.begin(), {ZL_PROGRAM, "--quiet", "--data-dir", kDataDir.string(), "--assets", ZL_SCALE_DIR});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, ZL_PROGRAM, &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  peak_mb = static_cast<double>(usage.ru_maxrss) / 1024;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The at_ms of frame `frame` in a --profile file; negative when it has none.
double FrameAt(const std::string& file, int64_t frame) {
  std::ifstream rows(file);
  std::string line;
  std::getline(rows, line);  // frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms
  while (std::getline(rows, line)) {
    std::istringstream cells(line);
    std::vector<std::string> v;
    for (std::string cell; std::getline(cells, cell, ',');) v.push_back(cell);
    if (v.size() == 7 && std::stoll(v[0]) == frame) return std::stod(v[6]);
  }
  return -1;
}

void BM_Start(benchmark::State& state, const Stage& stage) {
  if (!Ready(state, stage)) return;
  const std::string profile = (kDataDir / "start.csv").string(), summary = (kDataDir / "start.json").string();
  std::vector<double> ms;
  double peak = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(kDataDir);
    double mb = 0;
    if (!RunProgram({"--scene", stage.scene, "--seconds", "2", "--autoplay", "--seed", "1", "--profile", profile,
                     "--summary", summary},
                    mb))
      return state.SkipWithError("zestlow failed");
    std::ifstream in(summary);
    int64_t ready = nlohmann::json::parse(in).at("boot").at("ready_frame").get<int64_t>();
    double at = FrameAt(profile, ready);
    if (at < 0) return state.SkipWithError("the profile has no row for the frame the boot became ready in");
    ms.push_back(at);
    peak = std::max(peak, mb);
  }
  state.counters["start_ms"] = Median(ms);
  state.counters["peak_mb"] = peak;
  std::filesystem::remove_all(kDataDir);
}

void BM_Frame(benchmark::State& state, const Stage& stage, bool sweep) {
  if (!Ready(state, stage)) return;
  std::filesystem::remove_all(kDataDir);
  std::filesystem::create_directories(kDataDir);
  Store store(kDataDir);
  Store::SetCurrent(&store);
  Log::SetQuiet(true);
  Assets::SetOverrideDir(ZL_SCALE_DIR);
  {
    Engine engine;
    AutoPlayer finger;
    Random::Seed(1);
    engine.SetScreen(kWidth, kHeight);
    WindowOptions wo;
    wo.width = kWidth;
    wo.height = kHeight;
    wo.resizable = false;
    auto window = GlWindow::Open(wo);
    engine.SetPointerSource(&finger);
    LoadSceneFile(stage.scene);
    PartRoot* hole_root = nullptr;
    for (const auto& root : engine.roots())
      if (Node* n = root->name() == "App" ? root->Find("GameHole") : nullptr) hole_root = n->GetComponent<PartRoot>();
    // Played without drawing up to the moment.
    double until = sweep ? 120 : 3;
    bool in_sweep = false;
    for (int i = 0; i < 60 * 120 && engine.frameTime() < until; ++i) {
      engine.Frame(1.0f / 60);
      if (sweep && !in_sweep && hole_root && hole_root->mode() == "Sweep") {
        in_sweep = true;
        until = engine.frameTime() + 1;
      }
    }
    Renderer& renderer = engine.AddSystem<Renderer>(window);
    engine.SetProfiling(true);
    auto frame = [&](std::vector<double>* frame_ms, std::vector<double>* render_ms, std::vector<double>* logic_ms) {
      double render_before = engine.SystemSeconds<Renderer>();
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      SDL_PumpEvents();
      renderer.PresentToWindow();
      window->Swap();
      auto t2 = std::chrono::steady_clock::now();
      if (!frame_ms) return;
      double render = (engine.SystemSeconds<Renderer>() - render_before) * 1000 +
                      std::chrono::duration<double, std::milli>(t2 - t1).count();
      frame_ms->push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      render_ms->push_back(render);
      logic_ms->push_back(frame_ms->back() - render);
    };
    for (int i = 0; i < 30; ++i) frame(nullptr, nullptr, nullptr);
    glFinish();
    std::vector<double> frame_ms, render_ms, logic_ms;
    const double cpu_before = ProcessCpuSeconds();
    for (auto _ : state)
      for (int i = 0; i < 120; ++i) frame(&frame_ms, &render_ms, &logic_ms);
    state.counters["frame_ms"] = Median(frame_ms);
    state.counters["render_ms"] = Median(render_ms);
    state.counters["logic_ms"] = Median(logic_ms);
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpu_before) * 1000 / static_cast<double>(frame_ms.size());
    if (sweep && hole_root && hole_root->mode() != "Sweep") state.SkipWithError("the Sweep part did not begin");
  }
  Assets::SetOverrideDir({});
  Store::SetCurrent(nullptr);
  std::filesystem::remove_all(kDataDir);
}

}  // namespace

int main(int argc, char** argv) {
  // The programs first, while this one is small: a started program's peak counts what it shared
  // with this one before it was replaced.
  for (const Stage& stage : Stages())
    benchmark::RegisterBenchmark((std::string("Start/") + stage.name).c_str(), BM_Start, stage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  for (const Stage& stage : Stages()) {
    if (std::string(stage.name) != "stress")  // its lawn is about the 10x one's; its Hole part is the one that counts
      benchmark::RegisterBenchmark((std::string("Frame/Sweep/") + stage.name).c_str(), BM_Frame, stage, true)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("Frame/Hole/") + stage.name).c_str(), BM_Frame, stage, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
