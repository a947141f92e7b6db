/*
 * Runs the whole program as a child process and judges it by its exit code, its output and the
 * summary it writes, and also calls the option parser directly for cases that need no run. Tests
 * that start a game, a course or a broken scene give it a temporary data folder, so none of them
 * finds progress left by another. Boot, menu and course runs are read back from their summary; a
 * refused run must exit with 2 and name the cause in its output.
 */
#include "app/Program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/render/renderer.h"
#include "support/run_program.h"
#include "support/wav_bytes.h"
#include "support/world.h"

namespace {
using Result = testing_support::ProgramResult;
using testing_support::RunZestlow;

std::string Fixture(const char* name) { return std::string(ZL_TESTS_DIR) + "/app/fixtures/" + name; }
}  // namespace

TEST(Program, HeadlessBootReachesReadyWithBothRootsInModeHole) {
  testing_support::TempDir dir;
  std::string summary = (dir.path / "summary.json").string();
  Result r = RunZestlow("--headless --seconds 5 --quiet --data-dir " + dir.path.string() + " --summary " + summary);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::ifstream in(summary);
  nlohmann::json s = nlohmann::json::parse(in);
  EXPECT_EQ(s["boot"]["state"], "READY");
  // 5 s of game time at 60 frames a second: 5 x 60 = 300.
  EXPECT_EQ(s["boot"]["frames"], 300);
  ASSERT_EQ(s["roots"].size(), 2u);
  for (const auto& root : s["roots"]) {
    EXPECT_TRUE(root["active"].get<bool>());
    EXPECT_EQ(root["mode"], "Hole");
  }
  // The ready line must come through even with --quiet.
  EXPECT_NE(r.out.find("READY"), std::string::npos);
}

// --dev boots into the developer menu; a tap on its Hole stage button starts that part alone.
TEST(Program, DevBootsTheMenuAndItsStageButtonStartsThePart) {
  testing_support::TempDir dir;
  std::string summary = (dir.path / "summary.json").string();
  // Both calls write to the same summary and data folder; the file is read at once, before the
  // next run replaces it.
  auto run = [&](const std::string& extra) {
    Result r = RunZestlow("--headless --dev --seconds 2 --quiet --data-dir " + dir.path.string() + " --summary " +
                          summary + extra);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::ifstream in(summary);
    return nlohmann::json::parse(in);
  };
  nlohmann::json menu = run("");
  EXPECT_EQ(menu["boot"]["state"], "READY");
  for (const auto& root : menu["roots"]) EXPECT_FALSE(root["active"].get<bool>()) << root;

  // The menu's "HOLE STAGE" button, in reference pixels.
  std::string script = (dir.path / "tap.txt").string();
  // The press lasts from 0.5 s to 0.6 s, which leaves about 1.4 s of the 2 s run for the part to
  // start before the summary is taken.
  std::ofstream(script) << "0.5 down 290 1230\n0.6 up\n";
  nlohmann::json started = run(" --script " + script);
  ASSERT_EQ(started["roots"].size(), 2u);
  EXPECT_EQ(started["roots"][0]["name"], "GameHole");
  EXPECT_TRUE(started["roots"][0]["active"].get<bool>());
  EXPECT_EQ(started["roots"][0]["mode"], "Hole");
  // Only the first part may start; the normal boot without --dev has both active.
  EXPECT_FALSE(started["roots"][1]["active"].get<bool>());
}

struct BadSceneCase {
  const char* file;
  const char* place;  // what the message must point at
};

// Holds nothing itself: it only passes the rows below to the test as GetParam().
class ProgramBadScene : public ::testing::TestWithParam<BadSceneCase> {};

TEST_P(ProgramBadScene, ExitsNonZeroWithOneLineNamingFileAndPlace) {
  testing_support::TempDir dir;
  Result r = RunZestlow("--headless --seconds 1 --quiet --data-dir " + dir.path.string() + " --scene " +
                        Fixture(GetParam().file));
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_NE(r.out.find(GetParam().file), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(GetParam().place), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramBadScene,
                         ::testing::Values(BadSceneCase{"syntax_error.json", ":3:"},
                                           BadSceneCase{"unknown_component.json", "App/Hole"},
                                           BadSceneCase{"missing_reference.json", "app_"}));

TEST(Program, OptionsAreCheckedBeforeAnythingRuns) {
  std::string error;
  // Refused for want of --seconds. The course runs further down use --headless without it and
  // succeed, so the rule does not hold for --course.
  EXPECT_FALSE(ParseProgramOptions({"--headless"}, error));
  EXPECT_NE(error.find("--seconds"), std::string::npos);
  EXPECT_FALSE(ParseProgramOptions({"--seconds", "abc"}, error));
  EXPECT_FALSE(ParseProgramOptions({"--fly"}, error));
  EXPECT_NE(error.find("--fly"), std::string::npos);
  auto ok = ParseProgramOptions({"--headless", "--seconds", "2.5", "--summary", "s.json"}, error);
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(ok->seconds, 2.5);
  EXPECT_EQ(ok->summary, "s.json");
  // The menu must be asked for: without --dev the flag stays false.
  EXPECT_FALSE(ok->dev);
  auto dev = ParseProgramOptions({"--dev"}, error);
  ASSERT_TRUE(dev);
  EXPECT_TRUE(dev->dev);
  Result help = RunZestlow("--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* opt : {"--headless", "--seconds", "--scene", "--script", "--summary", "--data-dir", "--dev"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

TEST(Program, CoursePreviewWritesEveryPackagedCourse) {
  // The names are written out here, so a course added to the package is tested only once it is
  // listed.
  for (const char* sheet : {"course_01", "course_02", "course_03"}) {
    testing_support::TempDir dir;
    std::string summary = (dir.path / "summary.json").string();
    Result r = RunZestlow(std::string("--headless --quiet --course ") + sheet + " --data-dir " + dir.path.string() +
                          " --summary " + summary);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::ifstream in(summary);
    nlohmann::json s = nlohmann::json::parse(in);
    EXPECT_EQ(s["course"]["sheet"], sheet);
    EXPECT_GT(s["course"]["path_length"].get<double>(), 0);
    EXPECT_FALSE(s["course"]["objects"].empty());
    EXPECT_TRUE(s["course"]["reached_goal"].get<bool>());
    // An object is accepted only as a Block or a Strut, with a position of three values; a new
    // kind of template in the sheets needs adding here.
    for (const auto& o : s["course"]["objects"]) {
      EXPECT_TRUE(o["template"] == "Block" || o["template"] == "Strut") << o;
      EXPECT_EQ(o["position"].size(), 3u);
    }
  }
}

TEST(Program, CoursePreviewOfAnUnknownSheetFails) {
  testing_support::TempDir dir;
  Result r = RunZestlow("--headless --quiet --course nowhere --data-dir " + dir.path.string());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("no sheet named \"nowhere\""), std::string::npos) << r.out;
}

// Hostile data in each kind of file the program reads as it starts: a number too large for a
// double in the scene, in a template under --assets and in the map sheets of a course, and a
// sound at 1 Hz, some 360 MB once converted.
TEST(Program, HostileFilesStopTheStartWithTheirPlace) {
  struct Case {
    const char* file;  // below the assets folder
    std::string text;
    const char* args;
    const char* place;
  };
  // Positions count from 1 and point at the first character of the number: 38 characters come
  // before 1e400 in scene.json, hence 1:39. In the template it stands on the second line after 14
  // characters, hence 2:15. 1e400 is valid JSON but beyond the largest double, about 1.8e308.
  const Case cases[] = {
      {"scene.json", R"({"nodes": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "--seconds 1 --scene ASSETS/scene.json", "scene.json:1:39: malformed JSON: number overflow parsing '1e400'"},
      {"templates/SoundSwitches.json", "{\"name\": \"SoundSwitches\",\n \"scale\": [1, 1e400, 1]}", "--seconds 1",
       "templates/SoundSwitches.json:2:15: malformed JSON: number overflow parsing '1e400'"},
      {"resources/output.json",
       R"({"block_data": [{"name": "c", "data": [{"text": "G", "pos_list": [{"x": 1e400}]}]}]})", "--course c",
       "map sheets \"output\": malformed JSON at line 1, column 73: number overflow parsing '1e400'"},
      {"sounds/coin.wav", testing_support::WavBytes({1, 1, 16, 2048, 2048}), "--seconds 1",
       "sounds/coin.wav\": a sample rate of 1 Hz"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    // The folder passed as --assets is new and holds this one file.
    std::filesystem::path file = dir.path / "assets" / c.file;
    // The row's file may lie in a subfolder, which an output stream does not create by itself.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.text;
    std::string args = c.args;
    // ASSETS stands for the temporary folder, whose path is unknown when the table is written; 6
    // is the length of that word. Rows without it are left as they are.
    if (auto at = args.find("ASSETS"); at != std::string::npos) args.replace(at, 6, (dir.path / "assets").string());
    Result r = RunZestlow("--headless --quiet --data-dir " + dir.path.string() + " --assets " +
                          (dir.path / "assets").string() + " " + args);
    EXPECT_EQ(r.exit_code, 2) << c.file << ": " << r.out;
    EXPECT_NE(r.out.find(c.place), std::string::npos) << c.file << ": " << r.out;
  }
}

TEST(Program, OptionValuesFollowASpaceOrAnEqualsSign) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"--seconds=2.5", "--summary=s.json"}, ""},
      {{"--seconds", "2.5", "--summary", "s.json"}, ""},
      {{"--seconds="}, "--seconds needs a number of seconds, got \"\""},
      {{"--seconds=-1"}, "--seconds needs a number of seconds, got \"-1\""},
      {{"--summary"}, "--summary needs a value (FILE)"},
      {{"--headless=yes"}, "--headless takes no value, got \"yes\""},
      {{"--fly=high"}, "unknown option \"--fly\""},
      {{"-x"}, "unknown option \"-x\""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto o = ParseProgramOptions(c.args, error);
    if (*c.error) {
      EXPECT_FALSE(o) << c.args[0];
      // Unlike the tests that search for a part, this one compares the full error, so a change of
      // wording in the parser must be made here too.
      EXPECT_EQ(error, c.error) << c.args[0];
      continue;
    }
    ASSERT_TRUE(o) << c.args[0] << ": " << error;
    // Both accepted rows spell the same two options, once with an equals sign and once with a
    // space, so one pair of checks serves them. A further accepted row must give the same values.
    EXPECT_DOUBLE_EQ(o->seconds, 2.5);
    EXPECT_EQ(o->summary, "s.json");
  }
  std::string error;
  for (const char* help : {"-h", "--help"}) {
    auto o = ParseProgramOptions({help}, error);
    ASSERT_TRUE(o) << help;
    EXPECT_TRUE(o->help) << help;
  }
}

// --render-scale takes the world's scale from a tenth to all of the screen, or auto (the
// pixel budget, as without it).
TEST(Program, RenderScaleIsATenthToOneOrAuto) {
  struct Case {
    const char* value;
    float scale;  // < 0: refused
  } cases[] = {{"1", 1},     {"0.5", 0.5f}, {"0.1", 0.1f}, {"auto", zl::Renderer::kAutoRenderScale},
               {"0.05", -1}, {"1.5", -1},   {"0", -1},     {"half", -1},
               {"", -1}};
  for (const Case& c : cases) {
    std::string error;
    auto o = ParseProgramOptions({std::string("--render-scale=") + c.value}, error);
    // A negative scale is the mark of a refusal, so kAutoRenderScale must not be negative, or the
    // auto row would be checked as a refused one.
    if (c.scale < 0) {
      EXPECT_FALSE(o) << c.value;
      EXPECT_EQ(error, std::string("--render-scale needs auto or a number from 0.1 to 1, got \"") + c.value + "\"");
      continue;
    }
    ASSERT_TRUE(o) << c.value << ": " << error;
    EXPECT_FLOAT_EQ(o->render_scale, c.scale) << c.value;
  }
  std::string error;
  EXPECT_EQ(ParseProgramOptions({}, error)->render_scale, zl::Renderer::kAutoRenderScale);
}

TEST(Program, ABadArgumentPrintsOneLineWithItsReasonAndAPointerToHelp) {
  // Four kinds of mistake: an unknown option, a malformed number, a missing companion option and a
  // missing value.
  for (const char* args : {"--fly", "--seconds=abc", "--headless", "--screen"}) {
    Result r = RunZestlow(args);
    EXPECT_EQ(r.exit_code, 2) << args;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
    // The line points to --help; the usage text itself must not follow.
    EXPECT_EQ(r.out.find("usage"), std::string::npos) << r.out;
  }
  Result help = RunZestlow("-h");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* listed : {"also -h", "--no-vsync", "--every S", "--screen WxH", "--seconds=5"})
    EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
}
