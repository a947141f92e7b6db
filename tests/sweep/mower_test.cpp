#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "support/fake_pointer.h"
#include "support/test_stepper.h"
#include "support/world.h"
#include "sweep/EdgeCollision.h"
#include "sweep/PlayerAction.h"

using testing_support::FakePointer;
using testing_support::World;

namespace {
struct MowerTest : ::testing::Test {
  World world;
  FakePointer pointer;
  zl::Node* node = nullptr;
  PlayerAction* mower = nullptr;
  float speed = 0;
  void SetUp() override {
    world.engine.SetPointerSource(&pointer);
    node = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get("LawnMower"), nullptr);
    node->SetPosition({0, 0, 0});
    mower = node->GetComponent<PlayerAction>();
    mower->Init();
    speed = mower->move_speed();
    zl::Node::Create("Driver")->AddComponent<TestStepper>()->step = [this] { mower->SelfUpdate(); };
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world.engine.Frame(0.02f);
  }
  float Heading() const {
    zl::Vec3 f = node->forward();
    return std::atan2(f.x, f.z) * zl::kRad2Deg;
  }
};
}  // namespace

TEST_F(MowerTest, AdvancesAlongItsFacingWhileHeldAndStopsOnRelease) {
  ASSERT_GT(speed, 0);
  pointer.Down({500, 500});
  Step();
  zl::Vec3 start = node->position();
  Step(10);  // the pointer rests on its anchor: the facing stays, the mower keeps advancing
  EXPECT_NEAR(Heading(), 0, 1e-3);
  EXPECT_NEAR(node->position().z - start.z, 10 * speed, 1e-3);
  pointer.Up();
  Step();
  zl::Vec3 stopped = node->position();
  Step(5);
  EXPECT_EQ(node->position(), stopped);
  EXPECT_FALSE(mower->IsMoving());
}

TEST_F(MowerTest, TurnsATenthOfTheWayPerStepAndCurvesRatherThanReversing) {
  pointer.Down({500, 500});
  Step();
  pointer.MoveTo({900, 500});  // to the right of the anchor: toward +x
  Step();
  EXPECT_NEAR(Heading(), 9, 0.01);  // a tenth of 90 degrees
  Step();
  EXPECT_NEAR(Heading(), 9 + 8.1, 0.02);
  pointer.MoveTo({500, 100});  // behind the mower
  for (int i = 0; i < 5; ++i) {
    zl::Vec3 before = node->position();
    float heading = Heading();
    Step();
    EXPECT_GT(Heading(), heading);                                     // still turning the same way, not flipping round
    EXPECT_NEAR(zl::Distance(before, node->position()), speed, 1e-4);  // and advancing
  }
}

TEST_F(MowerTest, BladesTurnOnceASecond) {
  zl::Node* edges = mower->lawn_mower_edges();
  ASSERT_NE(edges, nullptr);
  Step(25);  // half a second
  EXPECT_NEAR(zl::Angle(edges->localRotation(), zl::Quat::Identity()), 180, 0.5);
}

TEST(EdgeCollisionTest, EveryFifthTuftReportsTrueAndTuftsAreCut) {
  World world;
  auto* edge = zl::Node::Create("EdgeCollision")->AddComponent<EdgeCollision>();
  std::vector<bool> reports;
  edge->SetCallBack([&](bool five) { reports.push_back(five); });
  std::vector<zl::Ref<zl::Node>> tufts;
  for (int i = 0; i < 6; ++i) {
    zl::Node* g = zl::Node::Create("Grass");
    g->SetTag("Grass");
    tufts.emplace_back(g);
    edge->OnTriggerEnter(g->AddComponent<zl::BoxCollider>());
  }
  zl::Node* stone = zl::Node::Create("Stone");
  edge->OnTriggerEnter(stone->AddComponent<zl::BoxCollider>());
  EXPECT_EQ(reports, (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_EQ(edge->GetCount(), 1);
  world.Frames(1);
  for (auto& t : tufts) EXPECT_FALSE(t);
  EXPECT_NE(world.engine.FindActive("Stone"), nullptr);
}

// Drags that point (almost) straight behind the mower, from different facings: the mower
// must stay level on the ground, keep advancing and swing round to the drag direction.
TEST_F(MowerTest, ADragBehindTurnsItOnTheGroundWhateverTheFacing) {
  struct Case {
    float first_x, first_y;  // a first lean that sets the facing
    float back_x, back_y;    // then the pointer goes to the opposite side of the anchor
  };
  const Case cases[] = {
      {0, 0, 0, -300},         // facing up the screen, drag straight down
      {0, 0, 0.001f, -300},    // a hair to the right of straight behind
      {0, 0, -0.001f, -300},   // and to the left
      {300, 0, -300, 0},       // facing right after the first lean, drag straight left
      {300, 300, -300, -300},  // diagonal, drag to the opposite diagonal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lean (" << c.first_x << "," << c.first_y << ") then (" << c.back_x << ","
                                    << c.back_y << ")");
    node->SetPosition({0, 0, 0});
    node->SetForward({0, 0, 1});
    pointer.Down({500, 500});
    Step();
    if (c.first_x != 0 || c.first_y != 0) {
      pointer.MoveTo({500 + c.first_x, 500 + c.first_y});
      Step(80);  // long enough to face the lean
    }
    zl::Vec3 facing = node->forward();
    pointer.MoveTo({500 + c.back_x, 500 + c.back_y});
    for (int i = 0; i < 80; ++i) {
      zl::Vec3 before = node->position();
      Step();
      ASSERT_NEAR(node->position().y, 0, 1e-5) << "step " << i;
      ASSERT_NEAR(node->forward().y, 0, 1e-5) << "step " << i;
      ASSERT_NEAR(zl::Distance(before, node->position()), speed, 1e-4) << "step " << i;
    }
    zl::Vec3 wanted = zl::Vec3{c.back_x, 0, c.back_y}.Normalized();
    EXPECT_GT(zl::Dot(node->forward(), wanted), 0.999f);
    EXPECT_LT(zl::Dot(node->forward(), facing), -0.99f);
    pointer.Up();
    Step();
  }
}
