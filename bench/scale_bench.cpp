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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "measure.h"
#include "platform/render/gl.h"
#include "played_stage.h"

using namespace zl;

namespace {

const std::filesystem::path kDataDir =
    std::filesystem::temp_directory_path() / ("zl_scale_bench." + std::to_string(getpid()));

bool Ready(benchmark::State& state, const BenchStage& stage) {
  const std::string why = CannotPlay(stage);
  if (!why.empty()) state.SkipWithError(why.c_str());
  return why.empty();
}

// Runs zestlow on the scale stages with `args` to its end.
ProgramRun RunZestlow(std::vector<std::string> args) {
  std::filesystem::create_directories(kDataDir);
  args.insert(args.begin(), {ZL_PROGRAM, "--quiet", "--data-dir", kDataDir.string(), "--assets", ZL_SCALE_DIR});
  return RunProgram(std::move(args));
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

void BM_Start(benchmark::State& state, const BenchStage& stage) {
  if (!Ready(state, stage)) return;
  const std::string profile = (kDataDir / "start.csv").string(), summary = (kDataDir / "start.json").string();
  std::vector<double> ms;
  double peak = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(kDataDir);
    const ProgramRun run = RunZestlow({"--scene", stage.scene, "--seconds", "2", "--autoplay", "--seed", "1",
                                       "--profile", profile, "--summary", summary});
    if (!run.ok) return state.SkipWithError("zestlow failed");
    std::ifstream in(summary);
    int64_t ready = nlohmann::json::parse(in).at("boot").at("ready_frame").get<int64_t>();
    double at = FrameAt(profile, ready);
    if (at < 0) return state.SkipWithError("the profile has no row for the frame the boot became ready in");
    ms.push_back(at);
    peak = std::max(peak, run.peak_mb);
  }
  state.counters["start_ms"] = Median(ms);
  state.counters["peak_mb"] = peak;
  std::filesystem::remove_all(kDataDir);
}

void BM_Frame(benchmark::State& state, const BenchStage& stage, bool sweep) {
  if (!Ready(state, stage)) return;
  PlayedStage game(stage, sweep);
  Engine& engine = game.engine();
  engine.SetProfiling(true);
  for (int i = 0; i < 30; ++i) game.Frame();
  glFinish();
  std::vector<double> frame_ms, render_ms, logic_ms;
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state)
    for (int i = 0; i < 120; ++i) {
      double render_before = engine.SystemSeconds<Renderer>();
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      game.Show();
      auto t2 = std::chrono::steady_clock::now();
      double render = (engine.SystemSeconds<Renderer>() - render_before) * 1000 +
                      std::chrono::duration<double, std::milli>(t2 - t1).count();
      frame_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      render_ms.push_back(render);
      logic_ms.push_back(frame_ms.back() - render);
    }
  state.counters["frame_ms"] = Median(frame_ms);
  state.counters["render_ms"] = Median(render_ms);
  state.counters["logic_ms"] = Median(logic_ms);
  state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpu_before) * 1000 / static_cast<double>(frame_ms.size());
  if (sweep && !game.inSweep()) state.SkipWithError("the Sweep part did not begin");
}

}  // namespace

int main(int argc, char** argv) {
  // The programs first, while this one is small: a started program's peak counts what it shared
  // with this one before it was replaced.
  for (const BenchStage& stage : BenchStages())
    benchmark::RegisterBenchmark((std::string("Start/") + stage.name).c_str(), BM_Start, stage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  for (const BenchStage& stage : BenchStages()) {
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
