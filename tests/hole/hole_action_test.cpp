/*
 * Checks how the hole steers, fills its gauge, grows, resets and counts down, on a Hole built from
 * its template. In the HoleTest cases a fake pointer feeds the engine and each Step runs frames in
 * which a driver node calls SelfUpdate; the results are read back from the rigidbody, the gauge
 * image, the label and the animator. The plain TEST cases run no frames and call the hole's
 * methods directly. A pointer move is given a Step before its effect is checked, while gauge and
 * label values are checked straight after the call.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hole/HoleAction.h"
#include "hole/HoleCollision.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "support/fake_pointer.h"
#include "support/test_stepper.h"
#include "support/world.h"

using testing_support::FakePointer;
using testing_support::World;

namespace {
struct HoleTest : ::testing::Test {
  World world;
  FakePointer pointer;
  HoleAction* hole = nullptr;
  zl::Node* node = nullptr;
  std::vector<float> growth;
  void SetUp() override {
    world.engine.SetPointerSource(&pointer);
    node = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get("Hole"), nullptr);
    hole = node->GetComponent<HoleAction>();
    // Fixes full speed at 4, whatever the template holds, so the velocity checks have a known
    // number to expect.
    hole->move_speed_ = 4;
    hole->Init();
    hole->SetCallBack([this](float g) { growth.push_back(g); });
    hole->SetCallBackEraseUpgrade([this] { ++erased; });
    // SelfUpdate runs from inside the engine's own stepping, so velocities and growth advance
    // together with physics and animation when Step runs a frame.
    zl::Node::Create("Driver")->AddComponent<TestStepper>()->step = [this] { hole->SelfUpdate(); };
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world.engine.Frame(0.02f);
  }
  zl::Vec3 Velocity() { return node->GetComponent<zl::Rigidbody>()->velocity(); }
  zl::Image* Gauge() { return node->Find("Scale/Canvas/ImgGauge")->GetComponent<zl::Image>(); }
  int erased = 0;
};
}  // namespace

struct TimeText {
  float time;
  const char* text;
};

// Seconds are cut, not rounded: 14.98 shows 0:14. 65.5 splits into 1 minute and 5 whole seconds,
// padded to 1:05, and a count just below zero is held at 0:00.
TEST(HoleActionTime, CountdownText) {
  for (auto c : {TimeText{15, "0:15"}, TimeText{14.98f, "0:14"}, TimeText{65.5f, "1:05"}, TimeText{9.99f, "0:09"},
                 TimeText{0, "0:00"}, TimeText{-0.01f, "0:00"}, TimeText{600, "10:00"}})
    EXPECT_EQ(HoleAction::FormatTime(c.time), c.text) << c.time;
}

TEST_F(HoleTest, DragWorksLikeAStickAnchoredWherethePointerWentDown) {
  pointer.Down({500, 500});
  // The press gets a frame of its own, so (500, 500) is taken as the anchor before the pointer
  // moves. Pressing alone must not start the part.
  Step();
  EXPECT_FALSE(hole->isstart_);
  pointer.MoveTo({500, 900});  // straight up, far: full speed toward +z
  Step();
  EXPECT_TRUE(hole->isstart_);
  EXPECT_EQ(erased, 1);
  EXPECT_NEAR(Velocity().z, 4, 1e-4);
  EXPECT_NEAR(Velocity().x, 0, 1e-4);
  pointer.MoveTo({510, 500});  // just right of the anchor: same speed, toward +x
  // Measured from the last position (500, 900) this move would point almost straight to -z.
  // Getting +x shows that the anchor counts, and 10 pixels giving the same 4 as 400 did shows that
  // distance does not set the speed.
  Step();
  EXPECT_NEAR(Velocity().x, 4, 1e-4);
  EXPECT_NEAR(Velocity().y, 0, 1e-6);
  EXPECT_EQ(erased, 1);  // the part starts once
  pointer.Up();
  Step();
  EXPECT_NEAR(Velocity().Length(), 0, 1e-6);  // no coasting
  EXPECT_FALSE(hole->IsMoving());
}

TEST_F(HoleTest, ATinyDragMovesWithoutStartingThePart) {
  pointer.Down({500, 500});
  Step();
  pointer.MoveTo({500.05f, 500});
  Step();
  // A lean of 0.05 pixels already gives full speed, but the part starts, and the erase callback
  // fires, only for a larger drag such as the 400 pixels above.
  EXPECT_FALSE(hole->isstart_);
  EXPECT_EQ(erased, 0);
  EXPECT_NEAR(Velocity().x, 4, 1e-4);
}

TEST_F(HoleTest, GaugeOverflowStartsOneGrowthAndKeepsTheRest) {
  float max = hole->evo_max_num();
  hole->AddGauge(max * 2.5f);
  EXPECT_TRUE(hole->is_addscale());
  // One growth takes one full gauge: 2.5 - 1 leaves 1.5. The fill amount is the rest divided by
  // the maximum and is not capped at 1.
  EXPECT_FLOAT_EQ(hole->current_evo_num(), max * 1.5f);
  EXPECT_FLOAT_EQ(Gauge()->fillAmount, 1.5f);
  float target = hole->target_scale();
  hole->AddGauge(0);  // the next increase starts the next growth, from the size reached
  EXPECT_FLOAT_EQ(hole->current_evo_num(), max * 0.5f);
  // No frame ran between the two calls, so the size reached is still the starting size and the
  // second growth gets the same target; targets do not pile up.
  EXPECT_FLOAT_EQ(hole->target_scale(), target);
}

TEST(HoleActionGrowth, StepsUpToTheTargetAndReportsFullSteps) {
  World world;
  zl::Node* node = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get("Hole"), nullptr);
  node->Find("Scale")->SetLocalScale({2, 1, 2});
  auto* hole = node->GetComponent<HoleAction>();
  hole->Init();
  std::vector<float> reported;
  hole->SetCallBack([&](float g) { reported.push_back(g); });
  // Growth 0.3 per step, 1 per growth: 2.3, 2.6, 2.9, 3.0. The editor values are set
  // through the type's fields, as scene data sets them.
  const zl::TypeInfo& info = HoleAction::StaticType();
  zl::LoadContext ctx;
  info.FindField("growth_speed_")->read(*hole, zl::Json(0.3), ctx);
  info.FindField("add_scale_")->read(*hole, zl::Json(1.0), ctx);
  // The target comes from the current size: 2 + 1 = 3. The fourth step would reach 3.2 and is held
  // at 3.0.
  hole->StartAddSize();
  std::vector<float> sizes;
  for (int i = 0; i < 5; ++i) {
    hole->AddSize();
    sizes.push_back(node->Find("Scale")->localScale().x);
  }
  ASSERT_EQ(sizes.size(), 5u);
  EXPECT_NEAR(sizes[0], 2.3f, 1e-5);
  EXPECT_NEAR(sizes[1], 2.6f, 1e-5);
  EXPECT_NEAR(sizes[2], 2.9f, 1e-5);
  EXPECT_NEAR(sizes[3], 3.0f, 1e-5);
  EXPECT_NEAR(sizes[4], 3.0f, 1e-5);  // the growth is over
  // The fourth step grows by only 0.1 yet reports the full 0.3, and the fifth call reports
  // nothing.
  EXPECT_EQ(reported, (std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f}));
}

TEST(HoleActionParameters, EachLevelAboveOneAddsSizeAndSpeed) {
  World world;
  zl::Node* node = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get("Hole"), nullptr);
  auto* hole = node->GetComponent<HoleAction>();
  hole->move_speed_ = 4;
  zl::Vec3 before = node->Find("Scale")->localScale();
  hole->SetParameter(1, 1);
  EXPECT_EQ(node->Find("Scale")->localScale(), before);
  EXPECT_FLOAT_EQ(hole->move_speed_, 4);
  // Level one adds nothing, so 3 and 2 count as two levels and one: x and z gain 2, the speed goes
  // from 4 to 5, and the height stays.
  hole->SetParameter(3, 2);
  zl::Vec3 after = node->Find("Scale")->localScale();
  EXPECT_FLOAT_EQ(after.x, before.x + 2);
  EXPECT_FLOAT_EQ(after.z, before.z + 2);
  EXPECT_FLOAT_EQ(after.y, before.y);
  EXPECT_FLOAT_EQ(hole->move_speed_, 5);
}

TEST_F(HoleTest, ClearAllReturnsToTheSizeOfThePartStartAndStopsEverything) {
  hole->StartAddSize();  // bought before the first drag: stays
  // 100 frames of 0.02 s are two seconds, time for the growth to finish before its size is noted.
  Step(100);
  float bought = node->Find("Scale")->localScale().x;
  pointer.Down({500, 500});
  Step();
  pointer.MoveTo({500, 800});
  Step();
  ASSERT_TRUE(hole->isstart_);
  hole->AddGauge(hole->evo_max_num());  // a growth during the part: dropped by the reset
  Step(100);
  EXPECT_GT(node->Find("Scale")->localScale().x, bought);
  hole->ClearAll();
  // The pointer is still held at (500, 800) here, so this frame also shows that neither the old
  // drag nor the dropped growth carries on after the reset.
  Step();
  EXPECT_FLOAT_EQ(node->Find("Scale")->localScale().x, bought);
  EXPECT_FALSE(hole->isstart_);
  EXPECT_FALSE(hole->is_addscale());
  EXPECT_FLOAT_EQ(hole->current_evo_num(), 0);
  EXPECT_FLOAT_EQ(Gauge()->fillAmount, 0);
  EXPECT_EQ(hole->move(), zl::Vec3::Zero());
}

TEST_F(HoleTest, TheCountdownLabelAndItsAlarm) {
  auto* label = node->Find("Scale/TimeCanvas/TMP_Time")->GetComponent<zl::TextBase>();
  auto* anim = node->GetComponent<zl::Animator>();
  hole->TimeCount(12.5f);
  EXPECT_EQ(label->text, "0:12");
  EXPECT_FALSE(anim->GetBool("EmergencyTime"));
  hole->TimeCount(5);
  EXPECT_TRUE(anim->GetBool("EmergencyTime"));
  // The call only sets the animator's flag; it takes a frame for the animator to move to the
  // alarm's state, which the next call depends on.
  Step();
  EXPECT_EQ(anim->GetCurrentStateName(0), "EmergencyTime");
  hole->TimeCount(0);  // the alarm is playing: the end of the count switches it off
  EXPECT_FALSE(anim->GetBool("EmergencyTime"));
  EXPECT_EQ(label->text, "0:00");
}

TEST_F(HoleTest, TheAlarmEndsWithItsCountAndTheNextCountIsCalm) {
  auto* anim = node->GetComponent<zl::Animator>();
  hole->TimeCount(0.01f);
  Step();
  ASSERT_EQ(anim->GetCurrentStateName(0), "EmergencyTime");
  // The last steps of a part: the count goes below zero, the alarm's state ends between the
  // two steps, and the part ends at zero.
  hole->TimeCount(-0.01f);
  Step();
  EXPECT_EQ(anim->GetCurrentStateName(0), "Normal");
  // With the state already back at Normal, a count of zero must leave the flag off and not raise
  // the alarm again.
  hole->TimeCount(0);
  Step();
  EXPECT_FALSE(anim->GetBool("EmergencyTime"));
  EXPECT_EQ(anim->GetCurrentStateName(0), "Normal");
  // An alarm still on when the next count starts (a part left half-way) stops at the full count.
  anim->SetBool("EmergencyTime", true);
  // Lets the animator enter the alarm's state, so that the full count of 15 meets an alarm that is
  // really playing.
  Step();
  hole->TimeCount(15);
  Step();
  EXPECT_EQ(anim->GetCurrentStateName(0), "Normal");
}
