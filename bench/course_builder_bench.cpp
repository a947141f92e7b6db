// What a course costs to build through the course preview (zestlow --course): reading the
// map sheets, tracing the course, and drawing its ribbon along the curve. The sheets are
// serpentines that fill an n x n grid, so the course visits every cell; n = 1024 is the
// largest sheet the builder accepts. Counters: `build_ms` per course and `ns_per_cell`, and
// for the key-frame lookup the ratio of a front-to-back scan to ours on the same distances
// (`scan_ratio`). The ribbon keeps to a bounded number of points, so past some 200 x 200
// cells the build grows only with the trace.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/GlobalObject.h"
#include "map/CoursePreview.h"
#include "map/KeyFrameList.h"
#include "map/MapControll.h"
#include "platform/core/engine.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"

namespace {

std::string SheetName(int n) { return "serpentine_" + std::to_string(n); }

// Rows run right, down one cell at the end, left, down, ...; the goal ends the last row.
std::string SerpentineSheet(int n) {
  std::string cells;
  auto cell = [&](const char* text, int x, int y) {
    cells += std::string(cells.empty() ? "" : ",") + R"({"text": ")" + text + R"(", "pos_list": [{"x": )" +
             std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}]}";
  };
  cell("S→", 0, 0);
  for (int y = 0; y < n; ++y) {
    const bool right = y % 2 == 0;
    if (y > 0) cell(right ? "→" : "←", right ? 0 : n - 1, y);
    cell(y == n - 1 ? "G" : "↓", right ? n - 1 : 0, y);
  }
  return R"({"name": ")" + SheetName(n) + R"(", "data": [)" + cells + "]}";
}

constexpr int kSides[] = {64, 256, 1024};

// The packaged sheets replaced by the serpentines, for the whole program.
struct SerpentineAssets {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zl_course_bench_" + std::to_string(getpid()));
  SerpentineAssets() {
    std::filesystem::create_directories(dir / "resources");
    std::ofstream out(dir / "resources" / "output.json");
    out << R"({"block_data": [)";
    for (int n : kSides) out << (n == kSides[0] ? "" : ",") << SerpentineSheet(n);
    out << "]}";
    zl::Assets::SetOverrideDir(dir);
  }
  ~SerpentineAssets() { std::filesystem::remove_all(dir); }
};
const SerpentineAssets assets;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CourseBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) {
    GlobalObject::ClearRegistry();
    zl::Engine engine;
    zl::LoadSceneFile(zl::Assets::Resolve(CoursePreview::kScene));
    CoursePreview* preview = nullptr;
    for (const auto& r : engine.roots())
      if (!preview) preview = r->GetComponentInChildren<CoursePreview>(true);
    preview->sheet = SheetName(n);
    auto t0 = std::chrono::steady_clock::now();
    if (!preview->Build()) state.SkipWithError(preview->Error().c_str());
    const double seconds = Seconds(t0);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  GlobalObject::ClearRegistry();
  const double per_build = total / static_cast<double>(state.iterations());
  state.counters["build_ms"] = per_build * 1e3;
  state.counters["ns_per_cell"] = per_build * 1e9 / (static_cast<double>(n) * n);
}
BENCHMARK(BM_CourseBuild)->Arg(64)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lookup as it was: the first key frame beyond t, from the front.
int ScanIndex(float t, const KeyFrameList::List& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].keyframe > t) return static_cast<int>(i) - 1;
  return static_cast<int>(list.size()) - 1;
}

void BM_FindIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The serpentine's key frames, one per cell, two units apart as in the preview.
  std::vector<zl::Vec3> points;
  for (int y = 0; y < n; ++y)
    for (int i = 0; i < n; ++i) points.push_back({2.0f * static_cast<float>(y % 2 == 0 ? i : n - 1 - i), -2.0f * y, 0});
  const KeyFrameList::List list = KeyFrameList::CreateFromPosList(points);
  constexpr int kLookups = 256;  // spread evenly along the path
  const float length = list.back().keyframe;
  const auto start = std::chrono::steady_clock::now();
  auto lookups = [&](auto find) {
    int64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += find(length * static_cast<float>(i) / kLookups, list);
    return sum;
  };
  int64_t ours = 0;
  for (auto _ : state) ours = lookups(KeyFrameList::FindIndex);
  const double ours_s = Seconds(start) / static_cast<double>(state.iterations());
  // The scan once, on the same distances, after the measured loop.
  const auto t0 = std::chrono::steady_clock::now();
  if (lookups(ScanIndex) != ours) state.SkipWithError("the lookups disagree");
  state.counters["ns_per_lookup"] = ours_s * 1e9 / kLookups;
  state.counters["scan_ratio"] = Seconds(t0) / ours_s;
}
BENCHMARK(BM_FindIndex)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
