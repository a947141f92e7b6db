#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/io/store.h"
#include "support/world.h"

using namespace zl;
namespace fs = std::filesystem;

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
