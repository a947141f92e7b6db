// How a run starts, stops and repeats: checked options and paths, one game per data folder,
// stop signals, seeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/Program.h"
#include "platform/io/instance_lock.h"
#include "support/run_program.h"
#include "support/store_file.h"
#include "support/world.h"

namespace fs = std::filesystem;
using testing_support::RunZestlow;
using testing_support::TempDir;

namespace {

// Returns the whole text, or an empty string where the file cannot be opened; parsing that as JSON
// then throws and fails the test.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Replay() { return std::string(ZL_TESTS_DIR) + "/assets/replays/first_cycle.txt"; }

}  // namespace

// Each row goes straight to the parser, with no program started. 1e309 is beyond the largest
// double, about 1.8e308, and 18446744073709551616 is one more than 64 bits hold, so both must be
// refused rather than turned into infinity or wrapped to 0.
TEST(ProgramRuns, NumbersMustBePlainAndInRange) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"--seconds", "2.5"}, true},
      {{"--seconds", "1e2"}, true},
      {{"--seconds", "nan"}, false},
      {{"--seconds", "0x10"}, false},
      {{"--seconds", "inf"}, false},
      {{"--seconds", "infinity"}, false},
      {{"--seconds", "1e309"}, false},
      {{"--seconds", "-1"}, false},
      {{"--seconds", "2s"}, false},
      {{"--every", "nan"}, false},
      {{"--seed", "7"}, true},
      {{"--seed", "18446744073709551615"}, true},
      {{"--seed", "18446744073709551616"}, false},
      {{"--seed", "-1"}, false},
      {{"--seed", "0x7"}, false},
      {{"--fps", "144"}, true},
      {{"--fps", "0"}, false},
      {{"--fps", "1001"}, false},
      {{"--fps", "59.9"}, false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = ParseProgramOptions(c.args, error);
    EXPECT_EQ(o.has_value(), c.ok) << c.args[0] << " " << c.args[1] << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.args[1]), std::string::npos) << error;
    }
  }
  std::string error;
  // Being accepted does not prove the value was kept: a seed read through a double would round
  // 2^64 - 1 up to 2^64.
  EXPECT_EQ(ParseProgramOptions({"--seed", "18446744073709551615"}, error)->seed, UINT64_MAX);
  EXPECT_EQ(ParseProgramOptions({"--fps", "144"}, error)->fps, 144);
}

TEST(ProgramRuns, BadPathsAreRefusedInOneLineNamingThem) {
  TempDir dir;
  // A plain file where a folder is needed: nothing can be created below it, whatever the rights of
  // the user running the test.
  std::ofstream(dir.path / "plain") << "x";
  struct Case {
    std::string args, path, says;
  } cases[] = {
      {"--script " + dir.path.string(), dir.path.string(), "is a folder"},
      {"--assets " + (dir.path / "nowhere").string(), (dir.path / "nowhere").string(), "does not exist"},
      {"--data-dir " + (dir.path / "plain" / "data").string(), (dir.path / "plain" / "data").string(),
       "cannot create the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // rfind with position 0 tests for a prefix. The row about --data-dir brings its own; the
    // others get a usable folder, so the path under test is the only bad one.
    std::string data = c.args.rfind("--data-dir", 0) == 0 ? "" : " --data-dir " + (dir.path / "data").string();
    auto r = RunZestlow("--headless --quiet --seconds 1 " + c.args + data);
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find(c.path), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("moved"), std::string::npos) << r.out;
  }
}

TEST(ProgramRuns, ASecondGameOnTheSameDataFolderLeavesItAlone) {
  TempDir dir;
  // The test process holds the lock itself. The optional lets it end the lock before the object's
  // scope does.
  std::optional<zl::InstanceLock> first;
  std::string error;
  ASSERT_EQ(zl::InstanceLock::Take(dir.path, first, error), zl::InstanceLock::Outcome::Taken) << error;
  auto second = RunZestlow("--headless --quiet --seconds 1 --data-dir " + dir.path.string());
  EXPECT_EQ(second.exit_code, kExitAnotherCopy) << second.out;
  EXPECT_NE(second.out.find("another copy of zestlow is running"), std::string::npos) << second.out;
  EXPECT_EQ(std::count(second.out.begin(), second.out.end(), '\n'), 1) << second.out;
  EXPECT_FALSE(fs::exists(dir.path / "store.db"));  // touched nothing: no store, no log file
  EXPECT_FALSE(fs::exists(dir.path / "logs"));
  // Destroying the lock frees the folder, and the same command must now succeed, which shows that
  // the lock alone caused the refusal.
  first.reset();
  EXPECT_EQ(RunZestlow("--headless --quiet --seconds 1 --data-dir " + dir.path.string()).exit_code, 0);
}

// Starts zestlow with `args` (after the program's name), sends `sig` once `running()` holds,
// and returns how it ended.
int RunUntilSignalled(std::vector<std::string> args, int sig, const std::function<bool()>& running) {
  // The child becomes the program through execv, and the parent polls, signals and reaps it. The
  // result is the raw wait status, to be read with WIFEXITED and its relatives.
  pid_t pid = fork();
  if (pid == 0) {
    args.insert(args.begin(), ZL_EXE);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged from here to execv; the
    // null pointer marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(ZL_EXE, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers the child
    // copied from the test process, and 127 then shows up as the exit code.
    _exit(127);
  }
  // After 60 s the signal goes out even if running() has not held, so the polling cannot go on for
  // ever; the caller's checks then judge the outcome.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A signal ends the run at the end of a frame: what the game holds is stored, the summary
// is written, and the status tells which signal it was.
TEST(ProgramRuns, StopSignalsEndAHeadlessRunCleanly) {
  struct Case {
    int sig;
    const char* name;
  } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path summary = dir.path / "summary.json", store = dir.path / "store.db";
    // Signalled once the game has stored coins it earned.
    int status =
        RunUntilSignalled({"--headless", "--quiet", "--autoplay", "--seconds", "100000", "--data-dir",
                           dir.path.string(), "--summary", summary.string()},
                          c.sig, [&] { return testing_support::StoredOnDisk(store, "Money").value_or(0) > 0; });
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    // 128 plus the signal's number, the shell's convention: 130 for SIGINT, 143 for SIGTERM and
    // 129 for SIGHUP. Exiting with it, as WIFEXITED demands, differs from being killed by the
    // signal.
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
    nlohmann::json s = nlohmann::json::parse(ReadFile(summary));
    EXPECT_EQ(s["stopped_by"], c.name);
    ASSERT_TRUE(s["store"].contains("Money")) << s["store"];
    EXPECT_GT(s["store"]["Money"].get<int>(), 0);
    EXPECT_EQ(testing_support::StoredOnDisk(store, "Money"), s["store"]["Money"].get<int>());
  }
}

// The window, too (it plays in real time: signalled once it runs).
TEST(ProgramScreen, AStopSignalEndsAWindowedRunCleanly) {
  TempDir dir;
  fs::path summary = dir.path / "summary.json";
  int status = RunUntilSignalled(
      {"--quiet", "--autoplay", "--seconds", "100000", "--data-dir", dir.path.string(), "--summary", summary.string()},
      SIGTERM, [&] { return fs::exists(dir.path / "zestlow.lock"); });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(summary))["stopped_by"], "SIGTERM");
}

// A stop signal while the game waits for a store another program holds ends the wait: the
// program stops at once with the signal's status, touching nothing.
TEST(ProgramRuns, AStopSignalEndsTheWaitForAHeldStore) {
  TempDir dir;
  testing_support::OtherProgram other(dir.path / "store.db");
  // With the DELETE journal an exclusive transaction shuts out readers too; with a write-ahead log
  // they could go on reading, and the program would have nothing to wait for.
  ASSERT_TRUE(
      other.Exec("PRAGMA journal_mode=DELETE; CREATE TABLE kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
                 "BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('Money', 1, 5)"));
  int status = RunUntilSignalled({"--headless", "--quiet", "--seconds", "1", "--data-dir", dir.path.string()}, SIGTERM,
                                 [&] { return fs::exists(dir.path / "zestlow.lock"); });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  ASSERT_TRUE(other.Exec("ROLLBACK"));
  std::string log;
  for (const auto& e : fs::directory_iterator(dir.path / "logs")) log += ReadFile(e.path());
  EXPECT_NE(log.find("stopped by SIGTERM while waiting for the store"), std::string::npos) << log;
}

TEST(ProgramRuns, TheSummaryNamesTheSeedAndTheSameSeedPlaysTheSameGame) {
  TempDir dir;
  // Every run has a data folder of its own, so no coins or levels of an earlier run reach the next
  // and the seed is what the two share.
  auto run = [&](const std::string& name, const std::string& seed) {
    fs::path data = dir.path / name, summary = dir.path / (name + ".json");
    auto r = RunZestlow("--headless --quiet --seconds 95 --script " + Replay() + seed + " --data-dir " + data.string() +
                        " --summary " + summary.string());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return ReadFile(summary);
  };
  std::string unseeded = run("unseeded", "");
  nlohmann::json first = nlohmann::json::parse(unseeded);
  ASSERT_TRUE(first.contains("seed"));
  // The same seed plays the same game, byte for byte. (Whether another seed changes this
  // replay's figures depends on the draws: the seeded generator itself is tested on its own.)
  std::string again = run("again", " --seed " + std::to_string(first["seed"].get<uint64_t>()));
  // The whole text is compared, so a value that differs from run to run, such as the time of day,
  // would fail here.
  EXPECT_EQ(again, unseeded);
}
