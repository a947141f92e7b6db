// The virtual stick the hole and the mower share, on its own.
#include <gtest/gtest.h>

#include <vector>

#include "support/fake_pointer.h"
#include "support/test_stepper.h"
#include "support/vec_matchers.h"
#include "support/world.h"
#include "ui/DragStick.h"

using testing_support::FakePointer;
using testing_support::World;

namespace {
// A stick whose owner records every drag it is handed.
struct RecordingStick : DragStick {
  std::vector<zl::Vec2> drags;
  void Step() {
    TapCheck();
    update_func_();
  }
  void Start() { Idle(); }
  void Release() { ReleaseStick(); }
  zl::Vec2 anchor() const { return start_tap_pos_; }

 private:
  void Steer(zl::Vec2 drag) override {
    drags.push_back(drag);
    move_ = DragDirection(drag);
  }
};

struct DragStickTest : ::testing::Test {
  World world;
  FakePointer pointer;
  RecordingStick stick;
  void SetUp() override {
    world.engine.SetPointerSource(&pointer);
    stick.Start();
    zl::Node::Create("Driver")->AddComponent<TestStepper>()->step = [this] { stick.Step(); };
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world.engine.Frame(0.02f);
  }
};
}  // namespace

TEST_F(DragStickTest, AnchorsWhereThePointerWentDownAndHandsOnTheDragWhileHeld) {
  Step(2);  // no press: nothing happens
  EXPECT_FALSE(stick.IsMoving());
  EXPECT_TRUE(stick.drags.empty());
  pointer.Down({300, 400});
  Step();  // the press anchors the stick; the drag starts on the next step
  EXPECT_TRUE(stick.IsMoving());
  EXPECT_TRUE(stick.istap());
  EXPECT_EQ(stick.anchor(), (zl::Vec2{300, 400}));
  EXPECT_TRUE(stick.drags.empty());
  pointer.MoveTo({330, 440});
  Step(2);
  ASSERT_EQ(stick.drags.size(), 2u);
  EXPECT_EQ(stick.drags[1], (zl::Vec2{30, 40}));
  EXPECT_TRUE(VecNear(stick.move(), {0.6f, 0, 0.8f}, 1e-6f));
  pointer.Up();
  Step();  // let go: still at once, back to Idle
  EXPECT_FALSE(stick.IsMoving());
  EXPECT_EQ(stick.move(), zl::Vec3::Zero());
  EXPECT_EQ(stick.drags.size(), 2u);
  pointer.Down({100, 100});  // the next press sets a new anchor
  Step(2);
  EXPECT_EQ(stick.anchor(), (zl::Vec2{100, 100}));
  EXPECT_EQ(stick.drags.back(), (zl::Vec2{0, 0}));
  EXPECT_EQ(stick.move(), zl::Vec3::Zero());  // resting on the anchor points nowhere
}

TEST_F(DragStickTest, AReleaseStopsItWhileThePointerIsStillDown) {
  pointer.Down({300, 400});
  Step();
  pointer.MoveTo({300, 500});
  Step();
  stick.Release();  // a reset between parts: the held pointer anchors afresh on the next step
  EXPECT_FALSE(stick.IsMoving());
  EXPECT_FALSE(stick.istap());
  EXPECT_EQ(stick.move(), zl::Vec3::Zero());
  Step();
  EXPECT_TRUE(stick.IsMoving());
  EXPECT_EQ(stick.anchor(), (zl::Vec2{300, 500}));
}

TEST(DragStick, DirectionOfADragOnTheGround) {
  struct Case {
    zl::Vec2 drag;
    zl::Vec3 direction;
  };
  const Case cases[] = {
      {{3, 4}, {0.6f, 0, 0.8f}},  // right and up the screen: toward +x and +z
      {{-10, 0}, {-1, 0, 0}},    {{0, -0.5f}, {0, 0, -1}}, {{0.000001f, 0}, {0, 0, 0}},  // too short to point anywhere
      {{0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(VecNear(DragStick::DragDirection(c.drag), c.direction, 1e-6f)) << c.drag;
}
