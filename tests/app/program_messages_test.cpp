// What the program says about bad input, and the options it refuses at once: one readable
// line naming the file and the place, whatever the input holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_program.h"
#include "support/world.h"

namespace fs = std::filesystem;
using testing_support::RunZestlow;
using testing_support::TempDir;

namespace {

// One row of the table. The setup function prepares files below a fresh folder and returns
// arguments, the run must end with exit_code, and each text in says must occur somewhere in the
// output, in no fixed order.
struct MessageCase {
  const char* name;
  // Makes what the case needs in `dir` and gives the arguments after --data-dir.
  std::function<std::string(const fs::path& dir)> setup;
  int exit_code;
  std::vector<std::string> says;
  std::function<void(const fs::path& dir)> then = nullptr;  // checks afterwards
};

// The quotes keep a path one argument within the single string that RunZestlow takes, even where
// the path holds a space.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The stream is a temporary that closes at the end of its statement, so the text is written out
// before the path goes into the arguments.
fs::path Scene(const fs::path& dir, const std::string& text) {
  std::ofstream(dir / "scene.json", std::ios::binary) << text;
  return dir / "scene.json";
}

const MessageCase kCases[] = {
    {"a node name with a NUL and a line feed",
     [](const fs::path& dir) {
       return "--scene " + Quoted(Scene(dir, "{\"nodes\": [{\"name\": \"" + std::string("Cut\\u0000Here\\nSplit") +
                                                 "\", \"components\": [{\"type\": \"NoSuchType\"}]}]}"));
     },
     2,
     {"node \"Cut\\x00Here\\nSplit\"", "unknown component type \"NoSuchType\""}},
    {"a node name of a megabyte",
     [](const fs::path& dir) {
       // 1 << 20 is 1048576, the byte count the message gives in place of the rest of the name.
       return "--scene " + Quoted(Scene(dir, "{\"nodes\": [{\"name\": \"" + std::string(1 << 20, 'n') +
                                                 "\", \"components\": [{\"type\": \"NoSuchType\"}]}]}"));
     },
     2,
     {"nnnnnnnn...\" (1048576 bytes)", "unknown component type"}},
    {"a replay line of a megabyte",
     [](const fs::path& dir) {
       std::ofstream(dir / "replay.txt") << "0.5 down 540 700\n1.0 " << std::string(1 << 20, 'z') << "\n";
       return "--script " + Quoted(dir / "replay.txt");
     },
     2,
     {"replay.txt:2: unknown event \"zzzz", "...\" (1048576 bytes)"}},
    {"a store cut to one byte",
     [](const fs::path& dir) {
       // The test has made the data folder before setup runs, and the empty string returned lets
       // it add that folder as --data-dir.
       std::ofstream(dir / "data" / "store.db") << "S";
       return std::string();
     },
     0,
     {"is damaged (the file holds only 1 bytes, too few for a store)", "moved to"},
     [](const fs::path& dir) {
       bool aside = false;
       // A find result of 0 means the name starts with this text; what follows the dash is left
       // open.
       for (const auto& e : fs::directory_iterator(dir / "data"))
         aside = aside || e.path().filename().string().find("store.db.damaged-") == 0;
       EXPECT_TRUE(aside);
     }},
    {"an empty data folder",
     [](const fs::path&) { return "--data-dir ''"; },
     2,
     {"--data-dir needs a value (DIR), got \"\""}},
    {"a summary into a missing folder",
     [](const fs::path& dir) { return "--summary " + Quoted(dir / "nowhere" / "s.json"); },
     2,
     {"cannot write the summary to", "nowhere", "does not exist"},
     // Refused before the run: nothing was played or stored.
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "data" / "store.db")); }},
    {"a safe area larger than the screen",
     [](const fs::path&) { return std::string("--screen 1080x1920 --safe-area 0,0,1080,2000"); },
     2,
     {"--safe-area 0,0,1080,2000 reaches beyond the screen of 1080x1920 pixels"}},
    {"a safe area larger than the headless screen",
     [](const fs::path&) { return std::string("--safe-area 0,102,1125,2202"); },
     2,
     {"beyond the screen of 1080x1920"}},
    {"a screen past the largest",
     [](const fs::path&) { return std::string("--screen 100000x100000"); },
     2,
     {"each from 1 to 16384", "got \"100000x100000\""}},
};

}  // namespace

TEST(ProgramMessages, BadInputIsToldInOneReadableLineAndRefusedAtOnce) {
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path / "data");
    std::string args = c.setup(dir.path);
    // A row that passes its own --data-dir, as the empty one does, keeps it; all others store into
    // the temporary folder.
    if (args.find("--data-dir") == std::string::npos) args += " --data-dir " + Quoted(dir.path / "data");
    auto r = RunZestlow("--headless --quiet --seconds 0.5 " + args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out.substr(0, 600);
    for (const std::string& part : c.says) EXPECT_NE(r.out.find(part), std::string::npos) << r.out.substr(0, 600);
    // Every line of the output is short enough to read.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 600u) << line.substr(0, 600);
    // A refused start prints its one line and nothing else. The damaged store row exits with 0 and
    // may say more.
    if (c.exit_code != 0) {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out.substr(0, 600);
    }
    if (c.then) c.then(dir.path);
  }
}

// The summary lists every key of the store, the window's place among them.
TEST(ProgramWindow, TheSummaryListsEveryKeyOfTheStoreWithTheWindowsPlace) {
  TempDir dir;
  const fs::path summary = dir.path / "summary.json";
  // No --headless here: the window's keys are looked for after a run that has a window.
  auto r =
      RunZestlow("--quiet --autoplay --seconds 1 --data-dir " + Quoted(dir.path) + " --summary " + Quoted(summary));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::ifstream in(summary);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json store = nlohmann::json::parse(text.str())["store"];
  for (const char* key : {"WindowX", "WindowY", "WindowWidth", "WindowHeight", "WindowFullscreen"})
    EXPECT_TRUE(store.contains(key)) << key << ": " << store.dump();
}
