/*
 * Checks how the size, safe area, screenshot and seed options are parsed, and what pictures a
 * short run then leaves on disk. The first test calls the parser in this process and compares
 * errors and stored values, while the second starts the program and opens its PNG files with
 * stb_image. The cases in the first are independent of each other, since each parses its own list
 * from nothing.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "app/Program.h"
#include "support/run_program.h"
#include "support/world.h"

namespace {

TEST(ProgramScreen, ScreenAndScreenshotOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"--screen", "1080x2340"}, ""},
      {{"--screen", "big"}, "--screen needs a size WxH"},
      {{"--screen"}, "--screen needs a value"},
      {{"--screen", "1125x2436", "--safe-area", "0,102,1125,2202"}, ""},
      {{"--safe-area", "0,102,1125,2202"}, "reaches beyond the screen of 540x960"},
      {{"--safe-area", "0,102"}, "--safe-area needs X,Y,W,H"},
      {{"--screenshots", "shots", "--every", "0.5"}, ""},
      {{"--every", "0"}, "--every needs a positive number"},
      {{"--every", "soon"}, "--every needs a positive number"},
      {{"--seed", "42"}, ""},
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--seed", "4x"}, "--seed needs a whole number"},
      {{"--seed", "99999999999999999999999"}, "--seed needs a whole number"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto o = ParseProgramOptions(c.args, error);
    std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    // The expected text need only be part of the error, so the rows leave out its ending.
    if (*c.error) {
      EXPECT_FALSE(o) << what;
      EXPECT_NE(error.find(c.error), std::string::npos) << what << ": " << error;
    } else {
      ASSERT_TRUE(o) << what << ": " << error;
    }
  }
  std::string error;
  auto o = ParseProgramOptions({"--screen", "1125x2436", "--safe-area", "0,102,1125,2202", "--every", "0.25"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->screen_w, 1125);
  EXPECT_EQ(o->screen_h, 2436);
  EXPECT_EQ(*o->safe_area, zl::Rect(0, 102, 1125, 2202));
  EXPECT_DOUBLE_EQ(o->screenshot_every, 0.25);
}

TEST(ProgramScreen, HeadlessScreenshotsAreDrawnOffscreenAtTheScreenSize) {
  testing_support::TempDir dir;
  auto shots = dir.path / "shots";
  auto r = testing_support::RunZestlow("--headless --quiet --seconds 1 --screen 90x160 --screenshots " +
                                       shots.string() + " --every 0.5 --data-dir " + dir.path.string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // At the first frame, at 0.5 s and at the last frame, 1 s.
  for (const char* name : {"shot_0001.png", "shot_0002.png", "shot_0003.png"}) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels, so n gives the file's own count; the pixels go
    // unused and are freed by stb_image's own call.
    unsigned char* px = stbi_load((shots / name).string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << name;
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 160);
    stbi_image_free(px);
  }
  // 1 s is both a multiple of 0.5 s and the end of the run, and must still give one picture, not
  // two.
  EXPECT_FALSE(std::filesystem::exists(shots / "shot_0004.png"));
}

}  // namespace
