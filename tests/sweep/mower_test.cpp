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
    EXPECT_GT(Heading(), heading);  // still turning the same way, not flipping round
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
