// The countdown's alarm belongs to the last five seconds of its own Hole part: over three
// whole cycles the countdown is white in every shop and from the first second of every part,
// and red only at its end.
#include <gtest/gtest.h>

#include "hole/HoleAction.h"
#include "platform/ui/text.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
bool IsWhite(zl::Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; }
bool IsRed(zl::Color c) { return c.r > 0.9f && c.g < 0.6f && c.b < 0.6f; }
}  // namespace

TEST(CountdownAlarm, WhiteUntilTheLastFiveSecondsOfEveryPartForThreeCycles) {
  GameWorld w;
  StageController* stage = w.hole();
  auto* label = stage->hole_clone()->Find("Scale/TimeCanvas/TMP_Time")->GetComponent<zl::TextBase>();
  ASSERT_TRUE(label);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    w.Frames(30);
    EXPECT_TRUE(IsWhite(label->color)) << "in the shop";
    // Toward the near wall, where little lies: the Sweep part that follows is short.
    w.pointer.Down({540, 700});
    w.Steps(1);
    w.pointer.MoveTo({540, 600});
    ASSERT_TRUE(w.RunUntil([&] { return stage->hole_action_->isstart_; }, 1));
    w.Frames(60);
    EXPECT_TRUE(IsWhite(label->color)) << "at " << stage->time << " s, the part's first second";
    ASSERT_TRUE(w.RunUntil([&] { return stage->time <= 6; }, 20));
    EXPECT_TRUE(IsWhite(label->color)) << "at " << stage->time << " s";
    ASSERT_TRUE(w.RunUntil([&] { return stage->time <= 3; }, 4));
    EXPECT_TRUE(IsRed(label->color)) << "at " << stage->time << " s";
    w.pointer.Up();
    ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Sweep"; }, 20));
    ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Hole"; }, 120));
  }
}
