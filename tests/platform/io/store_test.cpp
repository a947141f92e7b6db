#include "platform/io/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/log.h"
#include "support/faulty_disk.h"
#include "support/store_file.h"
#include "support/without_rights.h"
#include "support/world.h"

using namespace zl;
namespace fs = std::filesystem;

using testing_support::OtherProgram;
using testing_support::StoredOnDisk;
using testing_support::TempDir;

TEST(Store, KeepsValuesByKindWithDefaults) {
  TempDir dir;
  Store s(dir.path);
  EXPECT_EQ(s.GetInt("Money", 0), 0);
  EXPECT_FLOAT_EQ(s.GetFloat("Energy", 30), 30);
  EXPECT_FALSE(s.HasKey("Money"));
  s.SetInt("Money", 40);
  s.SetFloat("Energy", 12.5f);
  s.SetString("Name", "hole");
  EXPECT_EQ(s.GetInt("Money"), 40);
  EXPECT_FLOAT_EQ(s.GetFloat("Energy"), 12.5f);
  EXPECT_EQ(s.GetString("Name"), "hole");
  EXPECT_TRUE(s.HasKey("Money"));
  EXPECT_FALSE(s.HasKey("money"));        // keys are case-sensitive
  EXPECT_EQ(s.GetInt("Energy", -1), -1);  // a float is not read as an integer
  s.SetInt("Money", 55);
  EXPECT_EQ(s.GetInt("Money"), 55);
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("Money"));
  EXPECT_FALSE(s.HasKey("Name"));
}

TEST(Store, AWriteThatReturnedSurvivesAKilledProcess) {
  TempDir dir;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child writes and dies without unwinding, so what the parent reads afterwards can only come
  // from the writes themselves.
  if (pid == 0) {
    Store s(dir.path);
    s.SetInt("Money", 1234);
    s.SetFloat("Energy", 77.5f);
    kill(getpid(), SIGKILL);  // no destructor, no clean close
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Dying by signal proves the child got as far as the kill; a normal exit would mean it did not
  // end there.
  ASSERT_TRUE(WIFSIGNALED(status));
  Store reopened(dir.path);
  EXPECT_EQ(reopened.GetInt("Money"), 1234);
  EXPECT_FLOAT_EQ(reopened.GetFloat("Energy"), 77.5f);
  EXPECT_FALSE(reopened.setAside().has_value());
}

TEST(Store, ADamagedFileIsSetAsideAndAFreshStoreUsed) {
  TempDir dir;
  {
    std::ofstream garbage(dir.path / "store.db", std::ios::binary);
    // 8192 bytes of one repeated value do not form a valid database, so opening must fail as
    // damage, not as a lock.
    garbage << std::string(8192, '\x5a');
  }
  LogCapture log;
  Store s(dir.path);
  ASSERT_TRUE(s.setAside().has_value());
  EXPECT_TRUE(fs::exists(*s.setAside()));
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_EQ(s.GetInt("Money", 0), 0);
  s.SetInt("Money", 5);
  EXPECT_EQ(s.GetInt("Money"), 5);
}

namespace {

// No wait is longer than 50 ms, which keeps the tests that hold the lock throughout quick.
constexpr Store::Waits kShortWaits{std::chrono::milliseconds(50), std::chrono::milliseconds(10),
                                   std::chrono::milliseconds(0), std::chrono::milliseconds(50)};

bool AnythingSetAside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("damaged") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(Store, AFileHeldByAnotherProgramIsNotTakenForADamagedOne) {
  struct Case {
    const char* journal;
    bool opens;  // a rollback journal held exclusively cannot even be read
  } cases[] = {{"DELETE", false}, {"WAL", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journal);
    TempDir dir;
    OtherProgram other(dir.path / "store.db");
    ASSERT_TRUE(other.Exec(std::string("PRAGMA journal_mode=") + c.journal +
                           "; CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                           "INSERT INTO kv VALUES ('Money', 1, 321);"));
    // The update writes the value already there: 321 is right whether a reader sees the state
    // before or after the commit. In WAL mode readers get past a writer, so that case opens.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE; UPDATE kv SET value = 321 WHERE key = 'Money'"));
    LogCapture log;
    if (c.opens) {
      Store s(dir.path, kShortWaits);
      EXPECT_EQ(s.GetInt("Money"), 321);
      EXPECT_EQ(s.problem(), "");
    } else {
      EXPECT_THROW(Store(dir.path, kShortWaits), StoreBusyError);
    }
    // A busy file must stay in place: moving it aside would lose the other program's data and the
    // player's values.
    EXPECT_FALSE(AnythingSetAside(dir.path));
    EXPECT_FALSE(log.Contains("damaged"));
    ASSERT_TRUE(other.Exec("COMMIT"));
    Store after(dir.path, kShortWaits);
    EXPECT_EQ(after.GetInt("Money"), 321);
  }
}

TEST(Store, AWriteToAHeldFileIsKeptAndWrittenWhenItCan) {
  enum class Then { Flush, NextWrite, Close };
  for (Then then : {Then::Flush, Then::NextWrite, Then::Close}) {
    SCOPED_TRACE(static_cast<int>(then));
    TempDir dir;
    std::optional<Store> s;
    s.emplace(dir.path, kShortWaits);
    s->SetInt("Money", 10);
    OtherProgram other(s->file());
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE; UPDATE kv SET value = 10 WHERE key = 'Money'"));
    LogCapture log;
    s->SetInt("Money", 250);
    s->SetFloat("Energy", 42.5f);
    EXPECT_EQ(s->GetInt("Money"), 250);  // the game goes on with what it wrote
    EXPECT_EQ(s->pendingCount(), 2u);
    EXPECT_NE(s->problem(), "");
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);  // told once, not on every write
    EXPECT_EQ(StoredOnDisk(other.file, "Money"), 10);
    ASSERT_TRUE(other.Exec("COMMIT"));
    switch (then) {
      case Then::Flush:
        EXPECT_TRUE(s->Flush());
        break;
      case Then::NextWrite:
        s->SetInt("TimerLevel", 2);
        break;
      case Then::Close:
        s.reset();
        break;
    }
    if (s) {
      EXPECT_EQ(s->pendingCount(), 0u);
      EXPECT_EQ(s->problem(), "");
    }
    EXPECT_EQ(StoredOnDisk(other.file, "Money"), 250);
    Store reopened(dir.path, kShortWaits);
    EXPECT_FLOAT_EQ(reopened.GetFloat("Energy"), 42.5f);
  }
}

TEST(Store, ABatchGoesToDiskInOneTransactionWhenTheOutermostEnds) {
  TempDir dir;
  Store s(dir.path);
  OtherProgram other(s.file());
  int64_t before = s.commits();
  {
    Store::Batch outer(s);
    s.SetInt("SizeLevel", 3);
    {
      Store::Batch inner(s);
      s.SetInt("Money", 40);
    }
    s.DeleteKey("Energy");
    EXPECT_EQ(s.GetInt("SizeLevel"), 3);
    // The inner batch has ended by now, yet only the outermost may commit; the store itself
    // already answers 3.
    EXPECT_EQ(StoredOnDisk(other.file, "SizeLevel"), std::nullopt);  // nothing on disk before the end
    EXPECT_EQ(s.commits(), before);
  }
  EXPECT_EQ(s.commits(), before + 1);
  EXPECT_EQ(StoredOnDisk(other.file, "SizeLevel"), 3);
  EXPECT_EQ(StoredOnDisk(other.file, "Money"), 40);
  {
    Store::Batch b(s);
    s.DeleteAll();
    s.SetInt("Money", 5);
  }
  // Order inside the batch counts: the deletion removes SizeLevel, while the Money written after
  // it survives.
  EXPECT_EQ(StoredOnDisk(other.file, "SizeLevel"), std::nullopt);
  EXPECT_EQ(StoredOnDisk(other.file, "Money"), 5);
}

TEST(Store, AFolderThatCannotBeMadeIsReportedAsSuchAndNothingIsMovedAside) {
  TempDir dir;
  { std::ofstream file(dir.path / "plain"); }
  LogCapture log;
  // The parent here is a regular file, so creating the folder must fail. That is not damage, and
  // nothing may be renamed.
  Store s(dir.path / "plain" / "zestlow");
  EXPECT_FALSE(s.setAside().has_value());
  EXPECT_TRUE(log.Contains("cannot create the data folder"));
  EXPECT_FALSE(log.Contains("moved"));
  EXPECT_NE(s.problem(), "");
  s.SetInt("Money", 9);  // the session goes on in memory
  EXPECT_EQ(s.GetInt("Money"), 9);
  EXPECT_TRUE(fs::is_regular_file(dir.path / "plain"));
}

namespace {

// A store as a player leaves it: 464 coins, every level 2.
void SeedPlayedStore(const fs::path& dir) {
  Store s(dir, kShortWaits);
  Store::Batch b(s);
  s.SetInt("Money", 464);
  for (const char* key : {"TimerLevel", "SizeLevel", "SpeedLevel"}) s.SetInt(key, 2);
}

const char* OutcomeName(Store::Closing::Outcome o) {
  switch (o) {
    case Store::Closing::Outcome::Written:
      return "written";
    case Store::Closing::Outcome::Kept:
      return "kept";
    case Store::Closing::Outcome::Lost:
      return "lost";
  }
  return "?";
}

}  // namespace

// A folder or a file the player may not write: the game still starts with the coins and
// levels of the store, says why progress is not saved, and at the end keeps what it can in
// the recovery file (beside a read-only file) or says what is lost (in a read-only folder).
TEST(Store, AStoreThatCannotBeWrittenIsReadAndSaysWhy) {
  struct Case {
    const char* name;
    mode_t folder, file;
    const char* why;
    const char* outcome;
    int32_t money_at_next_start;  // once the folder and the file may be written again
  } cases[] = {
      {"read-only folder", 0555, 0644, "the folder is read-only", "lost", 464},
      {"read-only file", 0755, 0444, "the store file is read-only", "kept", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SeedPlayedStore(dir.path);
    std::optional<testing_support::PathsWithoutRights> rights;
    rights.emplace(testing_support::PathModes{{dir.path / "store.db", c.file}, {dir.path, c.folder}});
    std::string seen = testing_support::RunWithoutRights([&] {
      LogCapture log;
      Store s(dir.path, kShortWaits);
      std::string out = std::to_string(s.GetInt("Money")) + " " + std::to_string(s.GetInt("TimerLevel")) + "\n";
      out += s.problem() + "\n";
      s.SetInt("Money", 500);
      out += std::to_string(s.GetInt("Money")) + "\n";
      Store::Closing closing = s.Close();
      return out + OutcomeName(closing.outcome) + "\n" + closing.message + "\n";
    });
    std::istringstream lines(seen);
    std::string read, problem, playing, outcome, message;
    std::getline(lines, read);
    std::getline(lines, problem);
    std::getline(lines, playing);
    std::getline(lines, outcome);
    std::getline(lines, message);
    EXPECT_EQ(read, "464 2") << seen;
    EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    EXPECT_EQ(playing, "500");
    EXPECT_EQ(outcome, c.outcome) << message;
    EXPECT_NE(message.find("Money"), std::string::npos) << message;
    rights.reset();
    LogCapture merge_line;
    Store after(dir.path, kShortWaits);
    EXPECT_EQ(after.GetInt("Money"), c.money_at_next_start);
    EXPECT_EQ(after.problem(), "");
    EXPECT_FALSE(fs::exists(after.recoveryFile()));
  }
}

// A full disk at the start (SQLite cannot even make its shared-memory index) still reads the
// store; the values written meanwhile reach it as soon as the disk has room again.
TEST(Store, AFullDiskAtTheStartStillReadsTheStoreAndWritesWhenItHasRoom) {
  TempDir dir;
  SeedPlayedStore(dir.path);
  LogCapture log;
  testing_support::FaultyDisk disk;
  disk.FailFrom(testing_support::FaultyDisk::kFiles, 1, -1, testing_support::FaultyDisk::Fault::DiskFull);
  Store s(dir.path, kShortWaits);
  EXPECT_EQ(s.GetInt("Money"), 464);
  EXPECT_EQ(s.GetInt("SpeedLevel"), 2);
  EXPECT_NE(s.problem().find("the disk is full"), std::string::npos) << s.problem();
  s.SetInt("Money", 470);
  EXPECT_EQ(s.pendingCount(), 1u);
  disk.Heal();
  s.Retry();
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(s.problem(), "");
  EXPECT_EQ(StoredOnDisk(s.file(), "Money"), 470);
}

// The write-ahead log is merged and cut back every few commits: a disk with a quarter of a
// megabyte free takes thousands of frames' writes, and the log never passes its limit.
TEST(Store, TheWriteAheadLogStaysSmallSoANearlyFullDiskTakesEveryWrite) {
  TempDir dir;
  SeedPlayedStore(dir.path);
  testing_support::FaultyDisk disk;
  disk.SetFreeBytes(256 << 10);
  Store s(dir.path, kShortWaits);
  const fs::path wal = fs::path(s.file()).concat("-wal");
  uintmax_t largest = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    Store::Batch b(s);
    s.SetInt("Money", frame);
    s.SetFloat("Energy", static_cast<float>(frame) / 4);
    if (frame % 50 == 0 && fs::exists(wal)) largest = std::max(largest, fs::file_size(wal));
  }
  EXPECT_EQ(s.problem(), "");
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_LE(largest, static_cast<uintmax_t>(Store::kMaxLogBytes));
  EXPECT_EQ(StoredOnDisk(s.file(), "Money"), 2999);
}

// A file another program still holds at the end: its values go to the recovery file, the
// next start writes them into the store and removes it; a recovery file left behind after
// that is older than the store and is not merged again.
TEST(Store, WhatTheEndCannotWriteIsKeptBesideTheStoreAndMergedOnce) {
  TempDir dir;
  SeedPlayedStore(dir.path);
  fs::path left_behind = dir.path / "copy-of-recovery";
  {
    std::optional<Store> s;
    s.emplace(dir.path, kShortWaits);
    OtherProgram other(s->file());
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE; UPDATE kv SET value = 464 WHERE key = 'Money'"));
    LogCapture log;
    {
      Store::Batch purchase(*s);
      s->SetInt("TimerLevel", 8);
      s->SetInt("Money", 144);
    }
    s->DeleteKey("SpeedLevel");
    Store::Closing closing = s->Close();
    EXPECT_EQ(closing.outcome, Store::Closing::Outcome::Kept) << closing.message;
    EXPECT_NE(closing.message.find("TimerLevel"), std::string::npos);
    ASSERT_TRUE(fs::exists(s->recoveryFile()));
    fs::copy_file(s->recoveryFile(), left_behind);
    EXPECT_EQ(StoredOnDisk(other.file, "Money"), 464);
    ASSERT_TRUE(other.Exec("COMMIT"));
  }
  {
    LogCapture log;
    Store next(dir.path, kShortWaits);
    EXPECT_EQ(next.GetInt("Money"), 144);
    EXPECT_EQ(next.GetInt("TimerLevel"), 8);
    EXPECT_FALSE(next.HasKey("SpeedLevel"));
    EXPECT_FALSE(fs::exists(next.recoveryFile()));
    EXPECT_EQ(StoredOnDisk(next.file(), "Money"), 144);
    next.SetInt("Money", 150);
    fs::copy_file(left_behind, next.recoveryFile());
  }
  Store later(dir.path, kShortWaits);
  EXPECT_EQ(later.GetInt("Money"), 150);
  EXPECT_FALSE(fs::exists(later.recoveryFile()));
}

TEST(Store, ADamagedRecoveryFileIsMovedAsideAndTheStoreOpens) {
  TempDir dir;
  SeedPlayedStore(dir.path);
  {
    std::ofstream garbage(dir.path / "store.db.recovery", std::ios::binary);
    garbage << std::string(4096, '\x33');
  }
  LogCapture log;
  Store s(dir.path, kShortWaits);
  EXPECT_EQ(s.GetInt("Money"), 464);
  EXPECT_TRUE(log.Contains("recovery file"));
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_FALSE(fs::exists(s.recoveryFile()));
  EXPECT_FALSE(s.setAside().has_value());
}

// A store cut off below the size of one page is damaged like any other (SQLite alone would
// take it for an empty database); an empty file is a store that was never written.
TEST(Store, AStoreCutShortIsMovedAsideAndReported) {
  struct Case {
    uintmax_t size;
    bool damaged;
  } cases[] = {{1, true}, {100, true}, {511, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    SeedPlayedStore(dir.path);
    fs::resize_file(dir.path / "store.db", c.size);
    LogCapture log;
    Store s(dir.path, kShortWaits);
    EXPECT_EQ(s.setAside().has_value(), c.damaged);
    EXPECT_EQ(log.Contains("damaged"), c.damaged);
    EXPECT_EQ(s.GetInt("Money"), 0);
    s.SetInt("Money", 3);
    EXPECT_EQ(StoredOnDisk(s.file(), "Money"), 3);
  }
}

// Numbers another program (or a damaged disk) left that the game cannot hold are read as
// the nearest it can, each with one line in the log.
TEST(Store, StoredNumbersAreReadWithinTheRangeTheGameCanUse) {
  TempDir dir;
  { Store make(dir.path, kShortWaits); }
  {
    OtherProgram other(dir.path / "store.db");
    ASSERT_TRUE(
        other.Exec("INSERT INTO kv VALUES ('Money', 1, 1099511627776), ('TimerLevel', 1, 2147483647),"
                   "('SizeLevel', 1, -5), ('Energy', 2, 1e39), ('Low', 2, -1e300)"));
  }
  LogCapture log;
  Store s(dir.path, kShortWaits);
  EXPECT_EQ(s.GetInt("Money"), INT32_MAX);
  EXPECT_EQ(s.GetIntWithin("TimerLevel", 1, 1, 21474835), 21474835);
  EXPECT_EQ(s.GetIntWithin("SizeLevel", 1, 1, 21474835), 1);
  EXPECT_EQ(s.GetIntWithin("SpeedLevel", 1, 1, 21474835), 1);  // absent: the fallback, no line
  EXPECT_FLOAT_EQ(s.GetFloat("Energy"), FLT_MAX);
  EXPECT_FLOAT_EQ(s.GetFloat("Low"), -FLT_MAX);
  EXPECT_EQ(s.GetInt("Money"), INT32_MAX);  // told once
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 5u);
  EXPECT_TRUE(log.Contains("\"Money\" holds 1099511627776"));
}

namespace {
int g_polls = 0;
bool GiveUpOnTheThirdPoll() { return ++g_polls >= 3; }
}  // namespace

// A stop signal during the wait for a held store at the start ends the wait.
TEST(Store, TheWaitForAHeldStoreAtTheStartEndsWhenAskedTo) {
  TempDir dir;
  OtherProgram other(dir.path / "store.db");
  ASSERT_TRUE(
      other.Exec("PRAGMA journal_mode=DELETE; CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                 "BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('Money', 1, 5)"));
  Store::Waits waits = kShortWaits;
  waits.open = std::chrono::milliseconds(60000);
  waits.give_up = GiveUpOnTheThirdPoll;
  g_polls = 0;
  EXPECT_THROW(Store(dir.path, waits), StoreBusyError);
  EXPECT_EQ(g_polls, 3);
}
