// Our frame's CPU time against a minimal instanced renderer drawing the same triangles
// (bench/reference_renderer.c: the same shader programs and shadow map, every buffer uploaded
// once, a frame only its draws and the swap). Needs a display (xvfb-run -a -s "-screen 0
// 1200x2100x24").
//
//   Reference/PART/STAGE  the 1x and 10x stages (and the stress stage's Hole part) played to a
//                         moment of the part (played_stage.h), then held still (game time
//                         stands) with the UI hidden, so that every frame
//                         draws the same world; one frame is recorded and handed to the
//                         reference program. ours_cpu_ms is the CPU time of all our threads a
//                         frame (the engine's frame, drawing, showing and swapping, the
//                         software rasteriser's threads included), ref_cpu_ms the reference
//                         program's for the same frame, ratio the two; ours_frame_ms and
//                         ref_frame_ms the median wall times; draws the recorded draw calls,
//                         shadow_copies and opaque_copies the copies drawn into the shadow
//                         map and the opaque pass, shadow_ktris and opaque_ktris their
//                         thousands of triangles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/render/gl.h"
#include "platform/ui/canvas.h"
#include "played_stage.h"

using namespace zl;

namespace {

constexpr int kFrames = 120;

// The frame file reference_renderer.c reads, all numbers 4 bytes in the machine's order.
class FrameWriter {
 public:
  explicit FrameWriter(const std::string& path) : out_(path, std::ios::binary) {}
  bool ok() const { return static_cast<bool>(out_); }
  void Write(const FrameRecord& r) {
    out_.write("ZLFRAME1", 8);
    Int(r.width), Int(r.height);
    for (const std::string* text :
         {&r.lit_vertex, &r.lit_fragment, &r.see_through_fragment, &r.depth_vertex, &r.depth_fragment}) {
      Int(static_cast<int32_t>(text->size()));
      out_.write(text->data(), static_cast<std::streamsize>(text->size()));
    }
    Int(static_cast<int32_t>(r.meshes.size()));
    for (const FrameRecord::Mesh& m : r.meshes) {
      Int(static_cast<int32_t>(m.vertices.size()));
      Floats(m.vertices.data(), m.vertices.size());
      Int(static_cast<int32_t>(m.indices.size()));
      out_.write(reinterpret_cast<const char*>(m.indices.data()),
                 static_cast<std::streamsize>(m.indices.size() * sizeof(uint32_t)));
    }
    Int(static_cast<int32_t>(r.views.size()));
    for (const FrameRecord::View& v : r.views) {
      Int(v.x), Int(v.y), Int(v.w), Int(v.h);
      Vector({v.background.r, v.background.g, v.background.b});
      Floats(v.view_proj.m, 16), Floats(v.light_view_proj.m, 16);
      for (Vec3 x : {v.eye, v.forward, v.to_light, v.light_color, v.sky, v.ground}) Vector(x);
      Floats(&v.normal_offset, 1), Floats(&v.orthographic, 1), Floats(&v.shadow_strength, 1);
    }
    Int(static_cast<int32_t>(r.draws.size()));
    for (const FrameRecord::Draw& d : r.draws) {
      Int(d.view), Int(static_cast<int32_t>(d.pass)), Int(d.mesh), Int(d.mirrored ? 1 : 0);
      Int(static_cast<int32_t>(d.stencil)), Int(d.count);
      Floats(d.copies.data(), d.copies.size());
    }
  }

 private:
  void Int(int32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void Floats(const float* p, size_t n) {
    out_.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n * sizeof(float)));
  }
  void Vector(Vec3 v) { Floats(&v.x, 1), Floats(&v.y, 1), Floats(&v.z, 1); }
  std::ofstream out_;
};

// Runs the reference program on the frame file; its "frames=N cpu_ms=C frame_ms=F" line.
std::string RunReference(const std::string& frame_file) {
  const std::string out_file = frame_file + ".out", frames = std::to_string(kFrames);
  const ProgramRun run = RunProgram({ZL_REFERENCE, frame_file, frames}, out_file);
  std::ifstream in(out_file);
  std::string line;
  std::getline(in, line);
  std::remove(out_file.c_str());
  return run.ok ? line : std::string();
}

double Field(const std::string& line, const std::string& name) {
  size_t at = line.find(name + "=");
  return at == std::string::npos ? -1 : std::stod(line.substr(at + name.size() + 1));
}

void BM_Reference(benchmark::State& state, const BenchStage& stage, bool sweep) {
  if (const std::string why = CannotPlay(stage); !why.empty()) return state.SkipWithError(why.c_str());
  PlayedStage game(stage, sweep);
  Engine& engine = game.engine();
  // The same world every frame, without the UI, which the reference program does not draw.
  engine.SetTimeScale(0);
  std::vector<Canvas*> canvases;
  for (const auto& root : engine.roots()) root->GetComponentsInChildren<Canvas>(canvases, true);
  for (Canvas* c : canvases) c->SetEnabled(false);
  for (int i = 0; i < 30; ++i) game.Frame();
  FrameRecord record;
  game.renderer().RecordNextFrame(&record);
  game.Frame();
  const std::string frame_file =
      std::filesystem::temp_directory_path() / ("zl_reference_bench." + std::to_string(getpid()) + ".frame");
  {
    FrameWriter writer(frame_file);
    writer.Write(record);
    if (!writer.ok()) return state.SkipWithError("cannot write the frame file");
  }
  glFinish();
  std::vector<double> frame_ms;
  double ours_cpu = 0;
  for (auto _ : state) {
    const double cpu_before = ProcessCpuSeconds();
    for (int i = 0; i < kFrames; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      game.Frame();
      frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ours_cpu = (ProcessCpuSeconds() - cpu_before) * 1000 / kFrames;
  }
  const std::string line = RunReference(frame_file);
  std::remove(frame_file.c_str());
  if (line.empty()) return state.SkipWithError("the reference renderer failed");
  const double ref_cpu = Field(line, "cpu_ms");
  state.counters["ours_cpu_ms"] = ours_cpu;
  state.counters["ref_cpu_ms"] = ref_cpu;
  state.counters["ratio"] = ref_cpu > 0 ? ours_cpu / ref_cpu : 0;
  state.counters["ours_frame_ms"] = Median(frame_ms);
  state.counters["ref_frame_ms"] = Field(line, "frame_ms");
  state.counters["draws"] = static_cast<double>(record.draws.size());
  double copies[2] = {0, 0}, triangles[2] = {0, 0};  // of the shadow map and the opaque pass
  for (const FrameRecord::Draw& d : record.draws) {
    if (d.pass == FrameRecord::Pass::SeeThrough) continue;
    const size_t pass = d.pass == FrameRecord::Pass::Shadow ? 0 : 1;
    copies[pass] += d.count;
    triangles[pass] += d.count * static_cast<double>(record.meshes[static_cast<size_t>(d.mesh)].indices.size() / 3);
  }
  state.counters["shadow_copies"] = copies[0];
  state.counters["shadow_ktris"] = triangles[0] / 1000;
  state.counters["opaque_copies"] = copies[1];
  state.counters["opaque_ktris"] = triangles[1] / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  // SDL's video stays up between the benchmarks: a virtual display that loses its last client
  // (the reference program's and a closed game window's) resets, and the next window finds none.
  if (std::getenv("DISPLAY")) SDL_InitSubSystem(SDL_INIT_VIDEO);
  for (const BenchStage& stage : BenchStages()) {
    const std::string name = stage.name;
    if (name != "1x" && name != "10x" && name != "stress") continue;
    for (bool sweep : {false, true})
      if (!sweep || name != "stress")  // its lawn is about the 10x one's
        benchmark::RegisterBenchmark(("Reference/" + std::string(sweep ? "Sweep/" : "Hole/") + name).c_str(),
                                     BM_Reference, stage, sweep)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
