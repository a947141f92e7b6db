#include "platform/io/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/core/log.h"
#include "support/store_file.h"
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
  if (pid == 0) {
    Store s(dir.path);
    s.SetInt("Money", 1234);
    s.SetFloat("Energy", 77.5f);
    kill(getpid(), SIGKILL);  // no destructor, no clean close
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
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
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE; UPDATE kv SET value = 321 WHERE key = 'Money'"));
    LogCapture log;
    if (c.opens) {
      Store s(dir.path, kShortWaits);
      EXPECT_EQ(s.GetInt("Money"), 321);
      EXPECT_EQ(s.problem(), "");
    } else {
      EXPECT_THROW(Store(dir.path, kShortWaits), StoreBusyError);
    }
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
  EXPECT_EQ(StoredOnDisk(other.file, "SizeLevel"), std::nullopt);
  EXPECT_EQ(StoredOnDisk(other.file, "Money"), 5);
}

TEST(Store, AFolderThatCannotBeMadeIsReportedAsSuchAndNothingIsMovedAside) {
  TempDir dir;
  { std::ofstream file(dir.path / "plain"); }
  LogCapture log;
  Store s(dir.path / "plain" / "zestlow");
  EXPECT_FALSE(s.setAside().has_value());
  EXPECT_TRUE(log.Contains("cannot create the data folder"));
  EXPECT_FALSE(log.Contains("moved"));
  EXPECT_NE(s.problem(), "");
  s.SetInt("Money", 9);  // the session goes on in memory
  EXPECT_EQ(s.GetInt("Money"), 9);
  EXPECT_TRUE(fs::is_regular_file(dir.path / "plain"));
}
