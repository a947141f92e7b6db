// The store on a disk that fails, the way SQLite tests itself: a play cycle with a purchase
// runs once for every write, sync, truncation, shared-memory map (and allocation) it makes,
// with that one failing (or every one from it on, as a disk that fills up), and a fresh
// start afterwards must find the file whole and every value the game had, or, where the
// disk never came back, every value of the last transaction that reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/io/store.h"
#include "support/faulty_disk.h"
#include "support/world.h"

using namespace zl;
using testing_support::FaultyDisk;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Every retry at once, and short waits: a cycle costs a few milliseconds.
Store::Waits QuickWaits() {
  return {std::chrono::milliseconds(20), std::chrono::milliseconds(5), std::chrono::milliseconds(0),
          std::chrono::milliseconds(20)};
}

const char* const kIntKeys[] = {"Money",   "TimerLevel", "SizeLevel",   "SpeedLevel",  "EnableSE",
                                "WindowX", "WindowY",    "WindowWidth", "WindowHeight"};

// The values a store holds for the game's keys, as text.
using Values = std::map<std::string, std::string>;
Values ValuesOf(const Store& s) {
  Values v;
  for (const char* key : kIntKeys)
    if (s.HasKey(key)) v[key] = std::to_string(s.GetInt(key));
  if (s.HasKey("Energy")) v["Energy"] = std::to_string(s.GetFloat("Energy"));
  return v;
}

// A store as a player leaves it after a few cycles: 464 coins, every level 2. Made once,
// then copied into each test's folder.
void SeedStore(const fs::path& dir) {
  static TempDir seed;
  static bool made = false;
  if (!made) {
    Store s(seed.path, QuickWaits());
    Store::Batch b(s);
    s.SetInt("Money", 464);
    for (const char* key : {"TimerLevel", "SizeLevel", "SpeedLevel"}) s.SetInt(key, 2);
    s.SetFloat("Energy", 30);
    made = true;
  }
  fs::copy_file(seed.path / "store.db", dir / "store.db");
}

// What one play cycle leaves behind: the game's values after every frame (the first: what
// was on disk before), the last of them that the store reported on disk, and the closing.
// A transaction whose sync failed may still have reached the disk whole, so a later one may
// be found there, but never anything older or between two frames.
struct CycleResult {
  std::vector<Values> frames;
  size_t last_written = 0;
  Store::Closing closing;
  const Values& at_end() const { return frames.back(); }
};

// A play cycle as the game writes it: the levels and coins read at the start, the Hole
// part's energy at its end, the Sweep part's coins every fifth tuft (a frame's writes in one
// transaction, the store retried once a frame), a purchase's level and coins together, the
// sound switch, the next Hole part's energy and the window's place at the end.
CycleResult PlayCycle(const fs::path& dir) {
  CycleResult out;
  Store s(dir, QuickWaits());
  out.frames.push_back(ValuesOf(s));
  auto frame = [&](auto&& writes) {
    const int64_t commits = s.commits();
    {
      Store::Batch b(s);
      writes();
    }
    s.Retry();
    out.frames.push_back(ValuesOf(s));
    if (s.commits() != commits && s.pendingCount() == 0) out.last_written = out.frames.size() - 1;
  };
  int32_t money = s.GetInt("Money");
  const int32_t timer = s.GetInt("TimerLevel", 1);
  frame([&] { s.SetFloat("Energy", 240.5f); });
  for (int tufts = 5; tufts <= 100; tufts += 5) frame([&] { s.SetInt("Money", money += 5); });
  frame([&] {
    s.SetInt("TimerLevel", timer + 1);
    s.SetInt("Money", money -= timer * 100);
  });
  frame([&] { s.SetInt("EnableSE", 0); });
  frame([&] { s.SetFloat("Energy", 180.25f); });
  frame([&] {
    const int place[] = {100, 80, 540, 960};
    for (int i = 0; i < 4; ++i) s.SetInt(kIntKeys[5 + i], place[i]);
  });
  out.closing = s.Close();
  if (out.closing.outcome == Store::Closing::Outcome::Written) out.last_written = out.frames.size() - 1;
  return out;
}

struct Reopened {
  Values values;
  bool set_aside;
};
Reopened FreshStart(const fs::path& dir) {
  Store s(dir, QuickWaits());
  return {ValuesOf(s), s.setAside().has_value()};
}

}  // namespace

// How many operations fail from the chosen one on (< 0: every one that follows): one failure
// never loses anything, since what the end cannot write goes to the recovery file; then a
// disk full for a while, and for good.
struct FailingDisk {
  FaultyDisk::Fault fault;
  int64_t count;
};
class StoreFaults : public testing::TestWithParam<FailingDisk> {};

TEST_P(StoreFaults, EveryFailingDiskOperationOfACycleLosesNothingOrSaysSo) {
  const auto [fault, count] = GetParam();
  LogCapture quiet;  // hundreds of expected error lines
  FaultyDisk disk;
  // How many operations one cycle makes.
  int64_t operations = 0;
  {
    TempDir dir;
    SeedStore(dir.path);
    disk.Count(FaultyDisk::kFiles);
    CycleResult clean = PlayCycle(dir.path);
    operations = disk.counted();
    disk.Count(0);
    ASSERT_EQ(clean.closing.outcome, Store::Closing::Outcome::Written);
    ASSERT_EQ(FreshStart(dir.path).values, clean.at_end());
  }
  ASSERT_GT(operations, 100);
  for (int64_t n = 1; n <= operations; ++n) {
    SCOPED_TRACE("failing from operation " + std::to_string(n) + " of " + std::to_string(operations));
    TempDir dir;
    SeedStore(dir.path);
    disk.FailFrom(FaultyDisk::kFiles, n, count, fault);
    CycleResult run = PlayCycle(dir.path);
    disk.Count(0);
    Reopened after = FreshStart(dir.path);
    ASSERT_FALSE(after.set_aside);
    if (count == 1) {
      ASSERT_NE(run.closing.outcome, Store::Closing::Outcome::Lost) << run.closing.message;
    }
    if (run.closing.outcome == Store::Closing::Outcome::Lost) {
      // The disk did not come back in time: a whole frame's values no older than the last
      // one reported written are there, and the loss was told.
      ASSERT_NE(run.closing.message.find("progress is lost"), std::string::npos);
      auto from = run.frames.begin() + static_cast<std::ptrdiff_t>(run.last_written);
      ASSERT_NE(std::find(from, run.frames.end(), after.values), run.frames.end());
    } else {
      ASSERT_EQ(after.values, run.at_end());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, StoreFaults,
    testing::Values(FailingDisk{FaultyDisk::Fault::DiskFull, 1}, FailingDisk{FaultyDisk::Fault::DiskFull, 20},
                    FailingDisk{FaultyDisk::Fault::DiskFull, -1}, FailingDisk{FaultyDisk::Fault::IoError, 1},
                    FailingDisk{FaultyDisk::Fault::IoError, -1}),
    [](const testing::TestParamInfo<FailingDisk>& info) {
      return std::string(info.param.fault == FaultyDisk::Fault::DiskFull ? "DiskFull" : "IoError") +
             (info.param.count < 0 ? "ForGood" : "For" + std::to_string(info.param.count));
    });

// Allocations fail one at a time through a shorter cycle: the start, a purchase, the end.
TEST(StoreAllocationFaults, EveryFailingAllocationOfAPurchaseLosesNothing) {
  LogCapture quiet;
  FaultyDisk disk;
  auto purchase = [](const fs::path& dir) {
    Store s(dir, QuickWaits());
    {
      Store::Batch b(s);
      s.SetInt("TimerLevel", s.GetInt("TimerLevel") + 1);
      s.SetInt("Money", s.GetInt("Money") - 200);
    }
    s.Retry();
    Values at_end = ValuesOf(s);
    Store::Closing closing = s.Close();
    return std::make_pair(at_end, closing);
  };
  int64_t allocations = 0;
  {
    TempDir dir;
    SeedStore(dir.path);
    disk.Count(FaultyDisk::kAlloc);
    purchase(dir.path);
    allocations = disk.counted();
    disk.Count(0);
  }
  ASSERT_GT(allocations, 50);
  for (int64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
    TempDir dir;
    SeedStore(dir.path);
    disk.FailFrom(FaultyDisk::kAlloc, n, 1, FaultyDisk::Fault::DiskFull);
    auto [at_end, closing] = purchase(dir.path);
    disk.Count(0);
    Reopened after = FreshStart(dir.path);
    ASSERT_FALSE(after.set_aside);
    ASSERT_NE(closing.outcome, Store::Closing::Outcome::Lost) << closing.message;
    ASSERT_EQ(after.values, at_end);
  }
}
