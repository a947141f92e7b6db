/*
 * Checks pointer replays written as text, one timed down, move or up per line, with comments and
 * blank lines skipped. Parsed scripts are read directly at chosen times or handed to the engine,
 * which then derives its pointer state from them each frame. Bad scripts must yield no object and
 * an error naming file and line.
 */
#include "platform/io/pointer_script.h"

#include <gtest/gtest.h>

using namespace zl;

namespace {
ScriptedPointer Parse(const std::string& text) {
  std::string error;
  auto s = ScriptedPointer::Parse(text, "replay.txt", error);
  EXPECT_TRUE(s) << error;
  // On a parse error the expectation above has already failed the test; an empty script is
  // returned so that the caller can go on.
  return s ? std::move(*s) : ScriptedPointer();
}
}  // namespace

TEST(ScriptedPointer, PressGlideAndReleaseOnGameTime) {
  Engine engine;
  engine.SetScreen(540, 960);  // half the reference size
  ScriptedPointer p = Parse(
      "# a drag\n"
      "1.0 down 100 200   # press\n"
      "\n"
      "2.0 move 300 200\n"
      "3.0 up\n");
  EXPECT_FALSE(p.Read(0.5).held);
  PointerState pressed = p.Read(1.0);
  EXPECT_TRUE(pressed.held);
  // Script coordinates are in reference size, so on this half-size screen 100, 200 becomes 50,
  // 100.
  EXPECT_EQ(pressed.position, (Vec2{50, 100}));
  PointerState half = p.Read(1.5);  // half way through the glide
  EXPECT_TRUE(half.held);
  // The move glides from x 100 at 1.0 s to 300 at 2.0 s: at 1.5 s that is 200, or 100 on screen.
  // From 2.0 s until the release it rests at 300, or 150 on screen.
  EXPECT_NEAR(half.position.x, 100, 1e-3);
  EXPECT_NEAR(p.Read(2.5).position.x, 150, 1e-3);
  EXPECT_FALSE(p.Read(3.0).held);
  EXPECT_FALSE(p.Read(9.0).held);
  EXPECT_DOUBLE_EQ(p.EndTime(), 3.0);
}

TEST(ScriptedPointer, DrivesTheEnginesPointerPerStep) {
  Engine engine;
  ScriptedPointer p = Parse("0.1 down 540 960\n0.5 up\n");
  engine.SetPointerSource(&p);
  int downs = 0, held = 0;
  for (int i = 0; i < 40; ++i) {
    engine.Frame(0.02f);
    downs += engine.pointerDown();
    held += engine.pointerHeld();
  }
  // The press counts in one frame only. It is held from 0.1 s to 0.5 s, which is 20 frames of 0.02
  // s, give or take one for rounding at the ends.
  EXPECT_EQ(downs, 1);
  EXPECT_NEAR(held, 20, 1);
}

struct BadLine {
  const char* text;
  const char* message;
};

TEST(ScriptedPointer, MalformedLinesAreReportedWithTheirNumber) {
  for (auto c : {BadLine{"0.5 down 1 2\nsoon up\n", "replay.txt:2: expected a time"},
                 BadLine{"1 down 1 2\n0.5 up\n", "replay.txt:2: times must not decrease"},
                 BadLine{"1 tap 1 2\n", "replay.txt:1: unknown event \"tap\""},
                 BadLine{"1 down 5\n", "replay.txt:1: expected x and y"},
                 BadLine{"1 up now\n", "replay.txt:1: unexpected \"now\""}}) {
    std::string error;
    EXPECT_FALSE(ScriptedPointer::Parse(c.text, "replay.txt", error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and text after the expected message is allowed.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

TEST(ScriptedPointer, TheExampleReplayIsValid) {
  std::string error;
  auto s = ScriptedPointer::Load(std::string(ZL_TESTS_DIR) + "/assets/replays/first_cycle.txt", error);
  ASSERT_TRUE(s) << error;
  EXPECT_GT(s->events().size(), 5u);
}
