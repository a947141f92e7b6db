// What the store's writes cost: a frame's writes one commit each against the same writes in
// one batch, and what a write costs while another program holds the file (the first attempt
// waits the store's short write wait; later writes wait for the retry and cost nothing).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/io/store.h"

using namespace zl;

namespace {

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    char tmpl[] = "/tmp/zestlow-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

constexpr int kWritesPerFrame = 8;
const char* const kKeys[kWritesPerFrame] = {"Money",      "Energy",      "TimerLevel", "SizeLevel",
                                            "SpeedLevel", "Stage_Index", "EnableBGM",  "EnableSE"};

void BM_StoreWrites(benchmark::State& state) {
  TempFolder dir;
  Store store(dir.path);
  double separate = 0, batched = 0;
  int64_t frames = 0, v = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const char* key : kKeys) store.SetInt(key, static_cast<int32_t>(++v));
    auto t1 = Clock::now();
    {
      Store::Batch frame(store);
      for (const char* key : kKeys) store.SetInt(key, static_cast<int32_t>(++v));
    }
    auto t2 = Clock::now();
    separate += Micros(t1 - t0);
    batched += Micros(t2 - t1);
    ++frames;
  }

  // Another program holds the file: the first write tries once, the next ones only queue.
  sqlite3* other = nullptr;
  sqlite3_open(store.file().c_str(), &other);
  sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE kv SET value = 0 WHERE key = 'Money'", nullptr, nullptr, nullptr);
  auto h0 = Clock::now();
  store.SetInt("Money", 1);
  auto h1 = Clock::now();
  for (int i = 0; i < 100; ++i) store.SetInt("Money", 2 + i);
  auto h2 = Clock::now();
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.Flush();

  state.counters["separate_us"] = separate / frames;
  state.counters["batched_us"] = batched / frames;
  state.counters["ratio"] = separate / batched;
  state.counters["held_first_write_ms"] = Micros(h1 - h0) / 1000;
  state.counters["held_next_write_us"] = Micros(h2 - h1) / 100;
}
BENCHMARK(BM_StoreWrites)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
