// A scene of many root nodes, loaded into the engine and dropped with it: the time a root
// takes should not grow with the number of roots (Google Benchmark fits the growth to N:
// `_BigO` is the time per root, `_RMS` how far the runs stray from a straight line).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/scene/loader.h"

namespace {

std::string RootsScene(int64_t n) {
  std::string text = "{\"nodes\": [";
  for (int64_t i = 0; i < n; ++i) text += (i ? ", {\"name\": \"R" : "{\"name\": \"R") + std::to_string(i) + "\"}";
  return text + "]}";
}

void BM_LoadAndDropRoots(benchmark::State& state) {
  const std::string text = RootsScene(state.range(0));
  for (auto _ : state) {
    zl::Engine engine;
    zl::LoadSceneText(text, "roots.json");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadAndDropRoots)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Arg(400'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
