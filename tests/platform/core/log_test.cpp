/*
 * Checks what the log writes to its file and what a LogCapture sees of it. The file tests open a
 * log in a temporary folder, write lines, close it and read the text back; for faults and whole
 * program runs another process writes the file and the test reads it after that process has ended.
 * The remaining tests send lines to a capture and compare them with the texts expected: long runs
 * of similar lines, control characters and input that is too long.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/run_program.h"
#include "support/world.h"

using namespace zl;

namespace {

// Sorted, because a directory is listed in no fixed order. Everything in the folder is returned,
// not only logs, so a stray file shows up in the counts.
std::vector<std::string> LogFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened gives an empty text, so the searches in it fail and the test
// reports that.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogFileTest, EachLineIsTimestampedAndOnlyTheLastRunsAreKept) {
  testing_support::TempDir dir;
  std::filesystem::path logs = dir.path / "logs";
  std::filesystem::create_directories(logs);
  for (const char* old : {"zestlow-2020-01-01_10-00-00-000.log", "zestlow-2020-01-02_10-00-00-000.log",
                          "zestlow-2020-01-03_10-00-00-000.log", "zestlow-2020-01-04_10-00-00-000.log"})
    std::ofstream(logs / old) << "old\n";
  std::ofstream(logs / "notes.txt") << "not a log\n";

  std::string error;
  // The limit of 3 includes the file being opened, so two of the four old ones stay. The
  // fixed-width dates make the names sort by age.
  std::filesystem::path file = Log::OpenFile(logs, 3, error);
  ASSERT_FALSE(file.empty()) << error;
  LogCapture capture;   // a sink does not keep lines from the file
  Log::SetQuiet(true);  // nor does quiet
  Log::Info("first line");
  Log::Error("something failed");
  Log::SetQuiet(false);
  Log::CloseFile();
  Log::Info("after closing");

  std::vector<std::string> names = LogFiles(logs);
  ASSERT_EQ(names.size(), 4u);  // the two newest old runs, this run, and the other file
  EXPECT_EQ(names[0], "notes.txt");
  EXPECT_EQ(names[1], "zestlow-2020-01-03_10-00-00-000.log");
  EXPECT_EQ(names[2], "zestlow-2020-01-04_10-00-00-000.log");
  EXPECT_EQ(names[3], file.filename().string());
  EXPECT_TRUE(std::regex_match(names[3], std::regex(R"(zestlow-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.log)")))
      << names[3];

  std::string text = ReadAll(file);
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(info|error)\] .*)");
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) {
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    // The time stamp takes 23 characters and a space follows it, so the level starts at 24.
    got.push_back(l.substr(24));
  }
  // The whole list is compared, which also shows that the line logged after closing did not reach
  // the file.
  EXPECT_EQ(got, (std::vector<std::string>{"[info] first line", "[error] something failed"}));
}

TEST(LogFileTest, TwoRunsAtOnceGetTwoFiles) {
  testing_support::TempDir dir;
  std::string error;
  // Both calls may fall within the same millisecond, the finest part of the name, so the time
  // alone cannot keep the two files apart.
  std::filesystem::path a = Log::OpenFile(dir.path, 5, error);
  std::filesystem::path b = Log::OpenFile(dir.path, 5, error);
  Log::CloseFile();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_NE(a, b);
  EXPECT_EQ(LogFiles(dir.path).size(), 2u);
}

TEST(LogFileTest, AFolderThatCannotBeMadeIsNamed) {
  testing_support::TempDir dir;
  // A plain file stands where a folder is needed, so the folder below it cannot be created.
  std::ofstream(dir.path / "file") << "x";
  std::string error;
  EXPECT_TRUE(Log::OpenFile(dir.path / "file" / "logs", 5, error).empty());
  EXPECT_NE(error.find("file/logs"), std::string::npos) << error;
}

// A fault that nothing catches still leaves its line in the file before the program ends.
TEST(LogFileDeathTest, AnUncaughtFaultIsWrittenToTheFile) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into the parent's folder
  struct Case {
    const char* name;
    // Runs in the child process and has to end it. The exception is thrown on a thread of its own,
    // because one that leaves a thread's function ends in std::terminate, while GoogleTest would
    // catch one thrown straight from the statement.
    void (*fault)();
    const char* line;
  } cases[] = {
      {"exception", [] { std::thread([] { throw std::runtime_error("the stage is gone"); }).join(); },
       "[error] fatal: the program stopped on an uncaught fault: the stage is gone"},
      {"signal", [] { std::raise(SIGSEGV); }, "[error] fatal: the program stopped on SIGSEGV"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so the single file found below can only be this child's.
    testing_support::TempDir dir;
    EXPECT_DEATH(
        {
          std::string error;
          Log::OpenFile(dir.path, 5, error);
          Log::InstallFaultHandlers();
          Log::Info("before the fault");
          c.fault();
        },
        "fatal")
        << c.name;
    std::vector<std::string> names = LogFiles(dir.path);
    ASSERT_EQ(names.size(), 1u) << c.name;
    std::string text = ReadAll(dir.path / names[0]);
    EXPECT_NE(text.find("[info] before the fault"), std::string::npos) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << c.name << ": " << text;
  }
}

TEST(LogFileTest, ARunOfTheProgramLeavesItsLogInTheDataDirectory) {
  const std::string bad_scene = std::string(ZL_TESTS_DIR) + "/app/fixtures/syntax_error.json";
  struct Case {
    std::string args;
    int exit_code;
    std::vector<std::string> lines;  // in this order, among others
  } cases[] = {
      {"--seconds=5 --headless --quiet",
       0,
       {"started: --seconds=5 --headless --quiet", "[info] zestlow ended with exit status 0"}},
      {"--headless --seconds 1 --quiet --scene " + bad_scene,
       2,
       {"[error] " + bad_scene + ":3:", "[info] zestlow ended with exit status 2"}},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    // The program is told to be quiet in both cases and must still leave its full log in the
    // "logs" folder under the data directory.
    auto r = testing_support::RunZestlow(c.args + " --data-dir=" + dir.path.string());
    ASSERT_EQ(r.exit_code, c.exit_code) << r.out;
    std::vector<std::string> names = LogFiles(dir.path / "logs");
    ASSERT_EQ(names.size(), 1u) << c.args;
    std::string text = ReadAll(dir.path / "logs" / names[0]);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search starts where the last line was found, which checks the order too. Once a line
      // is missing, the searches after it fail as well.
      at = text.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << " in\n" << text;
    }
  }
}

}  // namespace

namespace {
struct RepeatCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> shown;  // the captured lines
};
// The lines differ only in the quoted sheet name and the cell's number, so the log has to take
// them all as alike.
std::vector<std::string> Cells(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back("map sheets: sheet \"A" + std::to_string(i % 7) + "\": cell \"x\" at (" + std::to_string(i) +
                    ", -1) lies outside 0..1023 and is left out");
  return lines;
}
std::vector<std::string> With(std::vector<std::string> lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}
// The lines expected in the capture: the first ones unchanged, then what follows them. For 250
// lines that is 100 cells and "... and 150 more like it".
std::vector<std::string> Shown(int first, const std::vector<std::string>& after) {
  std::vector<std::string> out = Cells(first);
  out.insert(out.end(), after.begin(), after.end());
  return out;
}
}  // namespace

// Lines alike (but for numbers and quotes) in a run: the first hundred, then one line that
// counts the rest, before the next other line or when the run is read.
TEST(LogTest, ARunOfLinesAlikeIsSummedUpAfterTheFirstHundred) {
  const RepeatCase cases[] = {
      {"a hundred", Cells(100), Shown(100, {})},
      {"a hundred and fifty, then another line", With(Cells(250), "done"),
       Shown(100, {"... and 150 more like it", "done"})},
      {"a run still open when read", Cells(1000), Shown(100, {"... and 900 more like it"})},
      {"other lines between keep the count going anew", With(With(Cells(60), "other"), "other 2"),
       Shown(60, {"other", "other 2"})},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    for (const std::string& line : c.lines) Log::Error(line);
    EXPECT_EQ(log.Texts(LogLevel::Error), c.shown);
  }
}

// A line stays one line whatever it carries, and a long echo of input is cut.
TEST(LogTest, ControlCharactersAreEscapedAndLongInputIsCut) {
  LogCapture log;
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  Log::Error(std::string("node \"a\0b\nc\td\x7f\"", 15));
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"node \"a\\x00b\\nc\\td\\x7f\""});
  EXPECT_EQ(Log::Quote("move"), "\"move\"");
  // The limit counts characters of the input, without the quotes and dots; the size named is that
  // of the whole input, 1 << 20 bytes.
  EXPECT_EQ(Log::Quote(std::string(1 << 20, 'x'), 10), "\"xxxxxxxxxx...\" (1048576 bytes)");
  EXPECT_EQ(Log::Quote("a\nb"), "\"a\\nb\"");
}
