#include <gtest/gtest.h>

#include "hole/HoleAction.h"
#include "platform/ui/text.h"
#include "support/game_world.h"
#include "sweep/PlayerAction.h"

using testing_support::GameWorld;

namespace {
std::string TimeLabel(GameWorld& w) {
  return w.hole()->hole_clone()->Find("Scale/TimeCanvas/TMP_Time")->GetComponent<zl::TextBase>()->text;
}

// Starts the Hole part with a short drag and keeps the pointer down.
void StartHolePart(GameWorld& w) {
  w.pointer.Down({540, 700});
  w.Steps(1);
  w.pointer.MoveTo({540, 760});
  w.Steps(1);
  ASSERT_TRUE(w.hole()->hole_action_->isstart_);
}
}  // namespace

TEST(StepLoop, TheCountdownWaitsForTheFirstDrag) {
  GameWorld w;
  float before = w.hole()->time;
  w.engine.RunFor(20);
  EXPECT_FLOAT_EQ(w.hole()->time, before);
  EXPECT_FALSE(w.hole()->finish());
  EXPECT_EQ(w.mode(), "Hole");
}

TEST(StepLoop, ThePartEndsOneStepAfterTheCountReachesZero) {
  GameWorld w;
  StartHolePart(w);
  w.hole()->time = 0.01f;
  w.Steps(1);
  EXPECT_NEAR(w.hole()->time, -0.01f, 1e-6);
  EXPECT_EQ(TimeLabel(w), "0:00");
  EXPECT_FALSE(w.hole()->finish());
  w.hole()->AddEnergy(612);  // more than a full bar: all of it is stored
  w.Steps(1);
  EXPECT_TRUE(w.hole()->finish());
  EXPECT_FLOAT_EQ(w.hole()->time, 0);
  EXPECT_FLOAT_EQ(w.store.GetFloat("Energy"), 612);
  EXPECT_TRUE(w.hole_view()->tmp_timeup()->activeSelf());
}

TEST(StepLoop, TheCameraTravelsATenthPerStepAndArrivesOnTheSixtySixthStep) {
  GameWorld w;
  StartHolePart(w);
  w.hole()->time = 0;
  w.Steps(1);  // the part ends; the camera no longer follows the hole
  ASSERT_TRUE(w.hole()->finish());
  zl::Node* cam = w.hole()->camera_.get();
  zl::Node* other = w.hole()->other_camera();
  cam->SetPosition(other->position() + zl::Vec3{10, 0, 0});
  int arrived_after = 0;
  std::string reported;
  w.hole()->callback_change_part_ = [&](const std::string& m) { reported = m; };
  w.hole()->change_part_ = true;
  for (int i = 1; i <= 80 && reported.empty(); ++i) {
    w.Steps(1);
    if (!reported.empty()) arrived_after = i;
  }
  EXPECT_EQ(reported, "Sweep");
  EXPECT_EQ(arrived_after, 66);
  EXPECT_FALSE(w.hole()->change_part_);
  EXPECT_TRUE(other->activeSelf());
}

TEST(StepLoop, ASweepPartDrainsItsEnergyAndStoresTheCoinsWhenItEnds) {
  GameWorld w;
  w.store.SetFloat("Energy", 30);
  w.app()->ChangeMode("Sweep");
  std::vector<float> reports;
  zl::Callback<float, float> view = [&](float e, float) { reports.push_back(e); };
  w.sweep()->SetCallBackEnergy(view);
  w.sweep()->AddMoney(false);  // a tuft cut after the last fifth
  double expected = 30 / w.sweep()->subtruct_energy();
  double start = w.engine.time();
  ASSERT_TRUE(w.RunUntil([&] { return w.sweep()->finish(); }, expected + 5));
  EXPECT_NEAR(w.engine.time() - start, expected, 0.1);
  ASSERT_FALSE(reports.empty());
  EXPECT_LT(reports.back(), 0);  // the last report comes before the clamp
  EXPECT_FLOAT_EQ(w.sweep()->remaining_energy(), 0);
  size_t count = reports.size();
  EXPECT_EQ(w.store.GetInt("Money"), 1);
  w.engine.RunFor(2);
  EXPECT_EQ(reports.size(), count);  // nothing after the end
  EXPECT_EQ(w.mode(), "Sweep");
  w.engine.RunFor(1.1);
  EXPECT_EQ(w.mode(), "Hole");  // 3 seconds later play is back on the Hole stage
}

TEST(StepLoop, TheMowerStillMovesInAStepThatEndsAtExactlyZero) {
  GameWorld w;
  w.app()->ChangeMode("Sweep");
  w.pointer.Down({540, 700});
  w.Steps(2);
  zl::Node* mower = w.sweep()->player_clone();
  // One step's drain away from exactly 0.
  float drain = w.engine.fixedDeltaTime() * w.sweep()->subtruct_energy();
  w.store.SetFloat("Energy", drain);
  w.sweep()->SetEnergy();
  zl::Vec3 before = mower->position();
  w.Steps(1);
  EXPECT_FALSE(w.sweep()->finish());
  EXPECT_GT(zl::Distance(before, mower->position()), 0);
  w.Steps(1);
  EXPECT_TRUE(w.sweep()->finish());
}
