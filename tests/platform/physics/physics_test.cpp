#include "platform/physics/physics.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "support/scene_error.h"

using namespace zl;

namespace {

// Writes every trigger event its node hears as "Node>enter:Other" / "Node>leave:Other".
class PhysicsProbe : public Component {
  ZL_COMPONENT(PhysicsProbe)
 public:
  // Not owned. While it is null the probe records nothing.
  std::vector<std::string>* log = nullptr;
  std::function<void(Collider*)> on_enter, on_leave;
  void OnTriggerEnter(Collider* other) override {
    // The hearing node comes first, since several probes share one log. The entry is written
    // before the callback runs, so it stands whatever the callback does to the scene.
    if (log) log->push_back(name() + ">enter:" + other->name());
    if (on_enter) on_enter(other);
  }
  void OnTriggerLeave(Collider* other) override {
    if (log) log->push_back(name() + ">leave:" + other->name());
    if (on_leave) on_leave(other);
  }
};
ZL_REGISTER(PhysicsProbe) {}

// Game code that moves its node by position every physics step, before the world steps.
class StepMover : public Component {
  ZL_COMPONENT(StepMover)
 public:
  Vec3 per_step;
  void OnPhysicsStep() override { node()->SetPosition(node()->position() + per_step); }
};
ZL_REGISTER(StepMover) {}

// Game code that sets its body's velocity every physics step, as the hole does.
class StepDriver : public Component {
  ZL_COMPONENT(StepDriver)
 public:
  Vec3 velocity;
  // Needs a Rigidbody on the same node, because the result of the lookup is used unchecked.
  void OnPhysicsStep() override { GetComponent<Rigidbody>()->SetVelocity(velocity); }
};
ZL_REGISTER(StepDriver) {}

// Each test gets a fresh engine and an empty log. Cases looped inside one test share both, so such
// a loop has to clear the log and keep its scenes apart, by destroying them or by distance.
struct PhysicsTest : ::testing::Test {
  std::vector<std::string> log;  // outlives the engine, whose teardown ends overlaps too
  Engine engine;

  void Steps(int n) {
    // A frame as long as the fixed step runs one physics step, so n frames are n steps and 50 of
    // them make one second.
    for (int i = 0; i < n; ++i) engine.Frame(engine.fixedDeltaTime());
  }
  Node* Box(const std::string& name, Vec3 pos, Vec3 size = Vec3::One(), bool trigger = false, Node* parent = nullptr) {
    Node* n = Node::Create(name, parent);
    // The position is in world space even under a parent: the cart test places its wheels at y 3
    // below a cart that is itself at y 3.
    n->SetPosition(pos);
    // With no Rigidbody on the node or above it, the box is static.
    auto* box = n->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return n;
  }
  // A trigger on a kinematic body: it pairs with static things even while it stands still.
  Node* MovableTrigger(const std::string& name, Vec3 pos, Vec3 size) {
    Node* n = Box(name, pos, size, true);
    Body(n)->SetKinematic(true);
    return n;
  }
  // One unit thick and centred at -0.5, so the top is at y 0 and a box resting on it has its
  // centre at half its height.
  Node* Floor(float half_width = 10) { return Box("Floor", {0, -0.5f, 0}, {2 * half_width, 1, 2 * half_width}); }
  Rigidbody* Body(Node* n) { return n->AddComponent<Rigidbody>(); }
  PhysicsProbe* Probe(Node* n) {
    auto* p = n->AddComponent<PhysicsProbe>();
    p->log = &log;
    return p;
  }
  // Compares whole entries, so counting FloorCollision does not take in FloorCollision_Parent.
  int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

// ---- Bodies ----

TEST_F(PhysicsTest, FreeFallFollowsGravityOneStepAtATime) {
  Node* ball = Box("Ball", {0, 100, 0});
  Rigidbody* rb = Body(ball);
  Steps(50);  // one second
  // 50 steps of 0.02 s add up to 9.81. Speed is raised before the move, so the drop is 9.81 *
  // 0.0004 * 1275 = 5.003, not the 4.905 of continuous motion.
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
  // Semi-implicit Euler: y drops by g dt^2 (1 + 2 + ... + 50).
  EXPECT_NEAR(ball->position().y, 100 - 9.81f * 0.02f * 0.02f * (50 * 51 / 2), 1e-3f);
  EXPECT_EQ(engine.physicsStepCount(), 50);
}

TEST_F(PhysicsTest, BodiesFallOntoAStaticBoxAndRest) {
  struct Case {
    const char* name;
    const char* mesh;  // null: a box collider
    Vec3 scale;
    // Height of the node's centre at rest, which is half the scaled height: a cylinder 0.4 high
    // rests at 0.2. The two hull cases are expected 0.01 higher, at 0.26 instead of 0.25 and 0.51
    // instead of 0.5.
    float rest_y;
  };
  const Case cases[] = {
      {"box", nullptr, {1, 1, 1}, 0.5f},
      {"scaled box", nullptr, {2, 2, 2}, 1.0f},
      {"box mesh", "box", {0.4f, 0.6f, 0.3f}, 0.3f},
      {"cylinder", "cylinder", {1, 1, 1}, 0.5f},
      {"flat cylinder", "cylinder", {2, 0.4f, 2}, 0.2f},
      {"elliptic cylinder hull", "cylinder", {1, 0.5f, 2}, 0.26f},
      {"sphere hull", "sphere", {1, 1, 1}, 0.51f},
  };
  Floor();
  std::vector<std::pair<const Case*, Node*>> drops;
  // Seven bodies 2.6 apart run from -8 to 7.6. The widest is 2 across, so they land clear of one
  // another and inside the floor's edges at -10 and 10.
  float x = -8;
  for (const Case& c : cases) {
    Node* n = Node::Create(c.name);
    n->SetPosition({x, 3, 0});
    n->SetLocalScale(c.scale);
    if (c.mesh) {
      n->AddComponent<MeshCollider>()->SetMesh(Mesh::Primitive(c.mesh));
    } else {
      n->AddComponent<BoxCollider>();
    }
    Body(n);
    drops.emplace_back(&c, n);
    x += 2.6f;
  }
  // Four seconds: the fall from y 3 takes under one, and the rest is for settling.
  Steps(200);
  for (auto& [c, n] : drops) {
    SCOPED_TRACE(c->name);
    EXPECT_NEAR(n->position().y, c->rest_y, 0.005f);
    EXPECT_NEAR(n->GetComponent<Rigidbody>()->velocity().y, 0, 0.05f);
    // A dot product of 0.99 allows a lean of about 8 degrees.
    EXPECT_GT(Dot(n->up(), Vec3::Up()), 0.99f);  // landed flat, did not tip
  }
}

TEST_F(PhysicsTest, VelocitySetEveryStepMovesTheBodyExactly) {
  Node* hole = Box("Hole", {0, 0, 0}, {1, 1, 1}, true);
  Rigidbody* rb = Body(hole);
  rb->SetUseGravity(false);
  // Joining two flags with | gives an integer, hence the cast back to the flag type.
  rb->SetConstraints(static_cast<RigidbodyConstraints>(kFreezePositionY | kFreezeRotation));
  auto* driver = hole->AddComponent<StepDriver>();
  driver->velocity = {3, 5, -1};  // the frozen y part is dropped
  Steps(50);
  // One second at the driven velocity, so the distance equals the velocity: 3 along x and -1 along
  // z.
  EXPECT_NEAR(hole->position().x, 3, 1e-3f);
  EXPECT_NEAR(hole->position().y, 0, 1e-6f);
  EXPECT_NEAR(hole->position().z, -1, 1e-3f);
  EXPECT_EQ(rb->velocity(), (Vec3{3, 0, -1}));
  // Releasing: a zero velocity stops it in the same step, it does not coast.
  driver->velocity = {};
  Steps(1);
  Vec3 stopped = hole->position();
  Steps(5);
  EXPECT_EQ(hole->position(), stopped);
}

TEST_F(PhysicsTest, DragSlowsAsConfigured) {
  Node* n = Box("Puck", {0, 10, 0});
  Rigidbody* rb = Body(n);
  rb->SetUseGravity(false);
  rb->SetDrag(2);
  rb->SetVelocity({10, 0, 0});
  Steps(10);
  // 1 / (1 + drag dt) per step.
  EXPECT_NEAR(rb->velocity().x, 10 * std::pow(1 / 1.04f, 10.0f), 0.01f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsNodeAndPushesDynamicBodies) {
  Floor();
  Node* pusher = Box("Pusher", {-3, 0.5f, 0});
  Rigidbody* kin = Body(pusher);
  kin->SetKinematic(true);
  pusher->AddComponent<StepMover>()->per_step = {0.05f, 0, 0};
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Body(crate);
  Steps(100);  // the pusher travels 5 units
  EXPECT_NEAR(pusher->position().x, 2, 1e-4f);
  EXPECT_NEAR(kin->velocity().x, 2.5f, 0.01f);  // 0.05 per 0.02 s
  EXPECT_GT(crate->position().x, 2.5f);         // pushed ahead of it
}

TEST_F(PhysicsTest, TeleportingADynamicBodyKeepsItsVelocity) {
  Node* n = Box("Ball", {0, 50, 0});
  Rigidbody* rb = Body(n);
  Steps(10);
  float vy = rb->velocity().y;
  n->SetPosition({5, 80, 0});
  Steps(1);
  EXPECT_NEAR(n->position().x, 5, 1e-4f);
  // The step after the teleport adds gravity to the old speed and then moves: -1.962 becomes
  // -2.158, so y is about 79.957. A velocity reset by the teleport would give 79.996.
  EXPECT_NEAR(n->position().y, 80 + (vy - 9.81f * 0.02f) * 0.02f, 1e-3f);
}

// ---- Trigger events ----

TEST_F(PhysicsTest, TriggerReportsEnterAndLeaveOnceToBothNodesInTheStepsTheyHappen) {
  Node* trigger = Box("Trigger", {0, 0, 0}, {2, 2, 2}, true);
  Node* mover = Box("Mover", {-3, 0, 0});
  mover->AddComponent<StepMover>()->per_step = {0.13f, 0, 0};
  Probe(trigger);
  Probe(mover);
  int enter_step = -1, leave_step = -1;
  for (int i = 1; i <= 50; ++i) {
    size_t before = log.size();
    Steps(1);
    if (log.size() > before && enter_step < 0)
      enter_step = i;
    else if (log.size() > before)
      leave_step = i;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"Trigger>enter:Mover", "Mover>enter:Trigger", "Trigger>leave:Mover",
                                           "Mover>leave:Trigger"}));
  // Overlap while |x| < 1.5 (half sizes 1 and 0.5): x = -3 + 0.13 i.
  EXPECT_EQ(enter_step, 12);  // x = -1.44
  EXPECT_EQ(leave_step, 35);  // x = 1.55
}

TEST_F(PhysicsTest, ATriggerHearsEveryOverlapAndTheOtherSideToo) {
  // Two triggers meet: both hear it. A trigger over a solid static box hears it too.
  Node* a = MovableTrigger("A", {0, 0, 0}, {1, 1, 1});
  Node* b = Box("B", {0.8f, 0, 0}, {1, 1, 1}, true);
  Node* wall = Box("Wall", {-0.8f, 0, 0});
  Probe(a);
  Probe(b);
  Probe(wall);
  Steps(1);
  // The order of events within this one step is not part of the check, so both sides are compared
  // sorted.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"A>enter:B", "A>enter:Wall", "B>enter:A", "Wall>enter:A"}));
  // B and the wall are static and never moved: they do not pair with each other.
  Steps(10);
  // A lasting overlap is not reported again.
  EXPECT_EQ(log.size(), 4u);
  // Overlaps are counted by pair, A with B and A with Wall, although four events were heard.
  EXPECT_EQ(PhysicsWorld::Current().counts().overlaps, 2);
}

TEST_F(PhysicsTest, TriggersMeetExactlyAtTheEdgesOfBoxesAndCylinders) {
  // A unit trigger (a box or a cylinder of diameter 1) and a unit box beside it, at the offset
  // where they would just touch, give or take 1 cm; turned about y, or tilted.
  constexpr float k45 = 0.70710678f;
  struct Case {
    const char* name;
    bool round;       // the trigger is a cylinder
    float yaw, tilt;  // the box's turn about y and about x, degrees
    Vec3 offset;      // of the box, at which they just touch
  };
  const Case cases[] = {
      {"box beside box", false, 0, 0, {1, 0, 0}},
      {"box above box", false, 0, 0, {0, 1, 0}},
      {"turned box beside box", false, 45, 0, {0.5f + k45 * 0.5f * 2, 0, 0}},
      {"box beside cylinder", true, 0, 0, {1, 0, 0}},
      {"box at a cylinder's diagonal", true, 0, 0, {0.5f + 0.5f * k45, 0, 0.5f + 0.5f * k45}},
      {"turned box beside cylinder", true, 45, 0, {0.5f + k45, 0, 0}},
      {"tilted box above box", false, 0, 45, {0, 0.5f + k45, 0}},
  };
  float x = 0;
  for (const Case& c : cases) {
    for (float slack : {-0.01f, 0.01f}) {
      SCOPED_TRACE(std::string(c.name) + (slack < 0 ? " (touching)" : " (apart)"));
      Vec3 base{x, 0, 0};
      x += 10;
      Node* trigger = Node::Create("Trigger");
      trigger->SetPosition(base);
      auto* volume = c.round ? static_cast<Collider*>(trigger->AddComponent<MeshCollider>())
                             : trigger->AddComponent<BoxCollider>();
      if (c.round) static_cast<MeshCollider*>(volume)->SetMesh(Mesh::Primitive("cylinder"));
      volume->SetTrigger(true);
      Body(trigger)->SetKinematic(true);
      Probe(trigger);
      Vec3 dir = c.offset.Normalized();
      Node* box = Box("Box", base + c.offset + dir * slack);
      box->SetLocalEulerAngles({c.tilt, c.yaw, 0});
      log.clear();
      Steps(1);
      EXPECT_EQ(log, slack < 0 ? std::vector<std::string>{"Trigger>enter:Box"} : std::vector<std::string>{});
    }
  }
}

TEST_F(PhysicsTest, TumbledBoxesAndCylindersMeetWhereTheirVolumesDo) {
  // Pairs of boxes and cylinders in random poses near touching (as swallowed objects tumble
  // past the floor pieces and the hole): the trigger reports the other collider exactly when
  // the two volumes overlap, the judge being Bullet's GJK on the same shapes with sharp edges.
  // Boxes meet as sharp boxes; a cylinder's edges are rounded by its margin (at most 4 cm), so
  // pairs with a cylinder that the judge finds within 7 cm of touching are left out, and pairs
  // of boxes within a millimetre (where the judge itself is not sure).
  struct Case {
    const char* name;
    bool round_a, round_b;  // the trigger, the other collider: a cylinder or a box
    float undecided;        // how near touching a pair is left out
  };
  const Case cases[] = {
      {"box and box", false, false, 1e-3f},
      {"cylinder and box", true, false, 0.07f},
      {"box and cylinder", false, true, 0.07f},
      {"cylinder and cylinder", true, true, 0.07f},
  };
  std::mt19937 random(7);
  auto uniform = [&random](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(random() >> 8) / static_cast<float>(1u << 24);
  };
  auto tumbled = [&uniform] {  // a rotation drawn evenly from all of them
    float u = uniform(0, 1), a = uniform(0, 6.2831853f), b = uniform(0, 6.2831853f);
    float p = std::sqrt(1 - u), q = std::sqrt(u);
    return Quat(p * std::sin(a), p * std::cos(a), q * std::sin(b), q * std::cos(b));
  };
  auto size_of = [&uniform](bool round) {
    float across = uniform(0.3f, 1.5f);
    return round ? Vec3{across, uniform(0.2f, 1.2f), across} : Vec3{across, uniform(0.1f, 1), uniform(0.3f, 1.5f)};
  };
  auto judge_shape = [](bool round, Vec3 size) -> std::unique_ptr<btConvexInternalShape> {
    btVector3 half = btVector3(size.x, size.y, size.z) * 0.5f;
    std::unique_ptr<btConvexInternalShape> shape;
    if (round)
      shape = std::make_unique<btCylinderShape>(half);
    else
      shape = std::make_unique<btBoxShape>(half);
    shape->setMargin(0);
    return shape;
  };
  auto volume = [](const std::string& name, bool round, Vec3 pos, Vec3 size, Quat turn) {
    Node* n = Node::Create(name);
    n->SetPosition(pos);
    n->SetRotation(turn);
    if (round) {
      n->SetLocalScale(size);
      n->AddComponent<MeshCollider>()->SetMesh(Mesh::Primitive("cylinder"));
    } else {
      n->AddComponent<BoxCollider>()->SetSize(size);
    }
    return n;
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Pair {
      Node* trigger;
      bool overlap;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 300; ++i) {
      Vec3 base{static_cast<float>(i % 20) * 10, 0, z + static_cast<float>(i / 20) * 10};
      Vec3 size_a = size_of(c.round_a), size_b = size_of(c.round_b);
      Quat turn_a = tumbled(), turn_b = tumbled();
      Vec3 offset = Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}.Normalized() * uniform(0.2f, 1.6f);
      auto judge_a = judge_shape(c.round_a, size_a), judge_b = judge_shape(c.round_b, size_b);
      btTransform ta(btQuaternion(turn_a.x, turn_a.y, turn_a.z, turn_a.w), btVector3(0, 0, 0));
      btTransform tb(btQuaternion(turn_b.x, turn_b.y, turn_b.z, turn_b.w), btVector3(offset.x, offset.y, offset.z));
      btGjkEpaSolver2::sResults result;
      bool overlap = !btGjkEpaSolver2::Distance(judge_a.get(), ta, judge_b.get(), tb, tb.getOrigin(), result);
      if (overlap) {
        ASSERT_TRUE(btGjkEpaSolver2::Penetration(judge_a.get(), ta, judge_b.get(), tb, tb.getOrigin(), result));
      }
      if (std::fabs(result.distance) < c.undecided) continue;
      Node* trigger = volume("Trigger", c.round_a, base, size_a, turn_a);
      trigger->GetComponent<Collider>()->SetTrigger(true);
      Body(trigger)->SetKinematic(true);
      Probe(trigger);
      volume("Other", c.round_b, base + offset, size_b, turn_b);
      pairs.push_back({trigger, overlap});
    }
    z += 200;
    int overlapping =
        static_cast<int>(std::count_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.overlap; }));
    ASSERT_GT(overlapping, 30);  // the draw holds plenty of both outcomes
    ASSERT_GT(static_cast<int>(pairs.size()) - overlapping, 30);
    std::vector<const Node*> heard;
    for (const Pair& p : pairs) {
      const Node* trigger = p.trigger;
      trigger->GetComponent<PhysicsProbe>()->on_enter = [&heard, trigger](Collider*) { heard.push_back(trigger); };
    }
    Steps(1);
    for (size_t i = 0; i < pairs.size(); ++i) {
      bool reported = std::count(heard.begin(), heard.end(), pairs[i].trigger) > 0;
      EXPECT_EQ(reported, pairs[i].overlap) << "pair " << i;
    }
    for (const Pair& p : pairs) p.trigger->GetComponent<PhysicsProbe>()->on_enter = nullptr;
  }
}

TEST_F(PhysicsTest, InOneStepLeavesComeBeforeEnters) {
  Node* hole = MovableTrigger("Hole", {0, 0, 0}, {1, 1, 1});
  Box("Left", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  Box("Right", {3, 0, 0}, {0.5f, 0.5f, 0.5f});
  Probe(hole);
  Steps(1);
  ASSERT_EQ(log, (std::vector<std::string>{"Hole>enter:Left"}));
  // Jumps from Left straight to Right, so one step holds both a leave and an enter. Code that
  // closes what it left before opening what it reached relies on this order.
  hole->SetPosition({3, 0, 0});
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Hole>enter:Left", "Hole>leave:Left", "Hole>enter:Right"}));
}

TEST_F(PhysicsTest, MovingTriggerSweepsOverStaticTuftsAndReportsEachOnce) {
  struct Case {
    const char* name;
    bool tufts_are_triggers;
    // ByPosition leaves the mower without a body; the other two give it a kinematic or a dynamic
    // one.
    enum { ByPosition, Kinematic, Velocity } drive;
  };
  const Case cases[] = {
      {"moved by position over trigger tufts", true, Case::ByPosition},
      {"moved by position over solid tufts", false, Case::ByPosition},
      {"kinematic body over trigger tufts", true, Case::Kinematic},
      {"dynamic body driven by velocity", true, Case::Velocity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Node* stage = Node::Create("Stage");
    for (int i = 0; i < 10; ++i) {
      // Tufts stand at x 1 to 10. Tuft and blades overlap within 0.35 of each other, a span of
      // 0.7, so at 0.07 a step none can be skipped.
      Node* tuft = Box("Tuft" + std::to_string(i), {1.0f + i, 0, 0}, {0.2f, 0.2f, 0.2f}, c.tufts_are_triggers, stage);
      tuft->SetTag("Grass");
    }
    Node* mower = Node::Create("Mower", stage);
    // The trigger sits on a child, so the movement has to reach it through its parent or the
    // parent's body.
    Node* blades = Box("Blades", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true, mower);
    Probe(blades);
    if (c.drive == Case::ByPosition) {
      mower->AddComponent<StepMover>()->per_step = {0.07f, 0, 0};
    } else if (c.drive == Case::Kinematic) {
      Body(mower)->SetKinematic(true);
      mower->AddComponent<StepMover>()->per_step = {0.07f, 0, 0};
    } else {
      Rigidbody* rb = Body(mower);
      // The driver sets the velocity before the step, but gravity would still be added within it:
      // about 0.004 down each time, or 0.78 over 200 steps, enough to sink below the tufts.
      rb->SetUseGravity(false);
      mower->AddComponent<StepDriver>()->velocity = {3.5f, 0, 0};
    }
    Steps(200);  // 14 units
    for (int i = 0; i < 10; ++i) {
      std::string tuft = "Tuft" + std::to_string(i);
      EXPECT_EQ(Count("Blades>enter:" + tuft), 1) << tuft;
      EXPECT_EQ(Count("Blades>leave:" + tuft), 1) << tuft;
    }
    // Ten enters and ten leaves, with no other entries. A jittering overlap would add pairs.
    EXPECT_EQ(log.size(), 20u);
    EXPECT_EQ(log.front(), "Blades>enter:Tuft0");
    // The next case builds its tufts at the same places under the same names, so this stage has to
    // be gone first.
    DestroyImmediate(stage);
  }
}

TEST_F(PhysicsTest, AGrowingTriggerReportsWhatItReaches) {
  Node* hole = Node::Create("Hole");
  Node* scale = Node::Create("Scale", hole);
  Node* volume = Box("HoleCollision", {0, 0, 0}, {1, 1, 1}, true, scale);
  Probe(volume);
  Box("Near", {1.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
  Steps(2);
  EXPECT_TRUE(log.empty());
  // Scaling an ancestor must count as movement of the trigger, because neither side has a body and
  // two things that have never moved do not pair.
  scale->SetLocalScale({2, 1, 2});  // reaches 1.0: the box at 1.2 (from 0.95) overlaps
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"HoleCollision>enter:Near"}));
}

// The hole's floor logic: pieces under the hole become triggers and solid again once it left.
class FloorOpener : public Component {
  ZL_COMPONENT(FloorOpener)
 public:
  void OnTriggerEnter(Collider* other) override {
    // Turning the piece into a trigger while the hole is inside it must neither end nor restart
    // the overlap; the test below expects one enter and one leave for each piece.
    if (other->name() == "FloorCollision") other->GetComponent<BoxCollider>()->SetTrigger(true);
  }
  void OnTriggerLeave(Collider* other) override {
    // Depends on the leave still being sent for a piece that is a trigger by now. Without it the
    // floor would stay open behind the hole.
    if (other->name() == "FloorCollision") other->GetComponent<BoxCollider>()->SetTrigger(false);
  }
};
ZL_REGISTER(FloorOpener) {}

TEST_F(PhysicsTest, FloorPieceMadeTriggerStillReportsItsLeaveAndObjectsFallThroughIt) {
  Node* floor = Node::Create("Floor");
  std::vector<BoxCollider*> pieces;
  for (int i = 0; i < 8; ++i) {
    // Eight pieces, one unit wide, at x 0 to 7 with their tops at y 0. The battery at x 3 is 0.3
    // wide, so it stands on piece 3 alone.
    Node* piece = Box("FloorCollision", {i * 1.0f, -0.5f, 0}, {1, 1, 3}, false, floor);
    pieces.push_back(piece->GetComponent<BoxCollider>());
  }
  Node* battery = Box("Battery_1W", {3, 0.25f, 0}, {0.3f, 0.5f, 0.3f});
  battery->SetTag("FallObject");
  Body(battery);
  Steps(150);  // settles and falls asleep on piece 3
  ASSERT_NEAR(battery->position().y, 0.25f, 0.02f);
  ASSERT_TRUE(battery->GetComponent<Rigidbody>()->IsSleeping());

  // The hole: a trigger on a body driven by velocity, sliding along the pieces below the floor top.
  Node* hole = Node::Create("Hole");
  hole->SetPosition({-2, 0, 0});
  Rigidbody* rb = Body(hole);
  rb->SetUseGravity(false);
  // Two units a second for 300 steps takes the hole from -2 to 10, well past the last piece's edge
  // at 7.5.
  hole->AddComponent<StepDriver>()->velocity = {2, 0, 0};
  // The top of the volume is at -0.2, below the floor's surface, so it meets the pieces but not a
  // battery resting on them.
  Node* volume = Box("HoleCollision", {0, -0.5f, 0}, {0.6f, 0.6f, 0.6f}, true, hole);
  volume->AddComponent<FloorOpener>();
  Probe(volume);
  bool fell_through = false;
  for (int i = 0; i < 300; ++i) {
    Steps(1);
    int open = 0;
    for (BoxCollider* p : pieces) open += p->isTrigger() ? 1 : 0;
    // A volume 0.6 wide over pieces 1 wide can span one seam but not two.
    EXPECT_LE(open, 2);  // only the pieces under the hole are open
    // Piece 3 is open while the hole covers it, (1 + 0.6) / 2 = 0.8 s. The battery falls about 3
    // units in that time and clears the piece before it turns solid. This also needs the sleeping
    // battery to wake when its support becomes a trigger.
    if (battery->position().y < -2) fell_through = true;
  }
  EXPECT_TRUE(fell_through);
  for (BoxCollider* p : pieces) EXPECT_FALSE(p->isTrigger());  // all solid again behind the hole
  EXPECT_EQ(Count("HoleCollision>enter:FloorCollision"), 8);
  EXPECT_EQ(Count("HoleCollision>leave:FloorCollision"), 8);
}

// Coarse pieces whose finer children are solid only while the hole overlaps their parent.
class PieceOpener : public Component {
  ZL_COMPONENT(PieceOpener)
 public:
  void OnTriggerEnter(Collider* other) override {
    Node* n = other->node();
    if (n->name() == "FloorCollision_Parent") {
      // The parent stops carrying and its children take over as solid floor. Those the hole also
      // overlaps are then entered in their turn and opened by the branch below.
      n->GetComponent<BoxCollider>()->SetTrigger(true);
      for (const auto& child : n->children()) child->GetComponent<BoxCollider>()->SetEnabled(true);
    } else if (n->name() == "FloorCollision") {
      n->GetComponent<BoxCollider>()->SetTrigger(true);
    }
  }
  void OnTriggerLeave(Collider* other) override {
    Node* n = other->node();
    if (n->name() == "FloorCollision_Parent") {
      n->GetComponent<BoxCollider>()->SetTrigger(false);
      // Disabling a child that the hole still overlaps ends that overlap too, and its leave makes
      // it solid again.
      for (const auto& child : n->children()) child->GetComponent<BoxCollider>()->SetEnabled(false);
    } else if (n->name() == "FloorCollision") {
      n->GetComponent<BoxCollider>()->SetTrigger(false);
    }
  }
};
ZL_REGISTER(PieceOpener) {}

TEST_F(PhysicsTest, ParentPieceOpensThroughItsChildrenAndClosesBehindTheHole) {
  Node* parent = Box("FloorCollision_Parent", {0, -0.5f, 0}, {2, 1, 2});
  std::vector<BoxCollider*> children;
  for (float x : {-0.5f, 0.5f})
    for (float z : {-0.5f, 0.5f}) {
      // Four unit boxes fill the same space as the parent, so the floor keeps its shape when they
      // replace it.
      Node* c = Box("FloorCollision", {x, -0.5f, z}, Vec3::One(), false, parent);
      children.push_back(c->GetComponent<BoxCollider>());
      // Disabled to begin with: until the hole arrives the parent alone holds things up.
      children.back()->SetEnabled(false);
    }
  Node* battery = Box("Battery_5W", {0.5f, 0.2f, -0.5f}, {0.3f, 0.4f, 0.3f});
  Body(battery);
  // At z -0.5 and 0.6 wide the hole spans -0.8 to -0.2, so it meets the two children of that row
  // and misses the other two.
  Node* hole = MovableTrigger("Hole", {-3, -0.5f, -0.5f}, {0.6f, 0.6f, 0.6f});
  hole->AddComponent<PieceOpener>();
  hole->AddComponent<StepMover>()->per_step = {0.04f, 0, 0};
  Probe(hole);
  float lowest = battery->position().y;
  for (int i = 0; i < 150; ++i) {  // x from -3 to 3
    Steps(1);
    lowest = std::min(lowest, battery->position().y);
    // The hole's front is 0.3 ahead of its centre and reaches the parent's edge, at -1, when x is
    // -1.3. Before that the floor must be whole.
    if (hole->position().x < -1.3f) {
      EXPECT_NEAR(battery->position().y, 0.2f, 0.02f);  // held by the parent
    }
  }
  EXPECT_LT(lowest, -2);  // fell through the child under it
  EXPECT_EQ(Count("Hole>enter:FloorCollision_Parent"), 1);
  EXPECT_EQ(Count("Hole>leave:FloorCollision_Parent"), 1);
  EXPECT_EQ(Count("Hole>enter:FloorCollision"), 2);  // the two children on its line
  EXPECT_EQ(Count("Hole>leave:FloorCollision"), 2);
  EXPECT_FALSE(parent->GetComponent<BoxCollider>()->isTrigger());
  // Children must end as they began, disabled and solid, so that a second pass of the hole works
  // the same way.
  for (BoxCollider* c : children) {
    EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(c->isTrigger());
  }
}

TEST_F(PhysicsTest, ObjectMadeTriggerFallsThroughEverything) {
  Floor();
  Box("Lower", {0, -5, 0}, {20, 1, 20});
  Node* crate = Box("CarBattery", {0, 0.5f, 0});
  Rigidbody* rb = Body(crate);
  Steps(150);
  ASSERT_TRUE(rb->IsSleeping());
  // Must do two things to a sleeping body: wake it, and take away its contact with what it rests
  // on.
  crate->GetComponent<BoxCollider>()->SetTrigger(true);
  Steps(100);
  // Lower spans -5.5 to -4.5, so being below -10 shows that it passed this box as well as the
  // floor.
  EXPECT_LT(crate->position().y, -10);
  EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(PhysicsTest, RemovingSupportWakesSleepingBodies) {
  Node* floor = Floor();
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Body(crate);
  Steps(150);
  ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
  // The crate itself is not touched. It has to wake because the thing it rested on left the world.
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(50);
  EXPECT_LT(crate->position().y, -3);
}

// A floor piece that goes wakes exactly the bodies lying on it, in a world of a few bodies
// as in one of many.
TEST_F(PhysicsTest, RemovingAFloorPieceWakesTheBodiesOnItAndNoOthers) {
  for (int rows : {2, 12}) {
    SCOPED_TRACE(std::to_string(rows * 6) + " bodies");
    Engine fresh;
    Node* left = Box("Left", {-5, -0.5f, 0}, {10, 1, 30});
    Box("Right", {5, -0.5f, 0}, {10, 1, 30});
    std::vector<Rigidbody*> on_left, on_right;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < 3; ++k) {
        on_left.push_back(Body(Box("Crate", {-2.0f - 2 * k, 0.5f, -12.0f + 2 * r})));
        on_right.push_back(Body(Box("Crate", {2.0f + 2 * k, 0.5f, -12.0f + 2 * r})));
      }
    for (int i = 0; i < 300; ++i) fresh.Frame(fresh.fixedDeltaTime());
    for (Rigidbody* b : on_left) ASSERT_TRUE(b->IsSleeping());
    for (Rigidbody* b : on_right) ASSERT_TRUE(b->IsSleeping());
    left->GetComponent<BoxCollider>()->SetEnabled(false);
    fresh.Frame(fresh.fixedDeltaTime());
    for (Rigidbody* b : on_left) EXPECT_FALSE(b->IsSleeping());
    for (Rigidbody* b : on_right) EXPECT_TRUE(b->IsSleeping());
  }
}

TEST_F(PhysicsTest, ASleepingWorldIsNotSimulatedYetTriggersStillReport) {
  Floor();
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Rigidbody* body = Body(crate);
  Node* blade = Box("Blade", {-8, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
  Probe(blade);
  Steps(150);
  ASSERT_TRUE(body->IsSleeping());
  // The counter is taken once everything sleeps, so any later rise means that the simulation ran
  // again.
  int64_t simulated = engine.GetSystem<PhysicsWorld>()->counts().simulatedSteps;
  blade->AddComponent<StepMover>()->per_step = {0.1f, 0, 0};
  // Goes from -8 to 8, through the crate at 0. The overlaps have to be found although no body is
  // simulated and the crate stays asleep.
  Steps(160);  // the blade passes over the crate and on
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->counts().simulatedSteps, simulated);
  EXPECT_EQ(log, (std::vector<std::string>{"Blade>enter:Crate", "Blade>leave:Crate"}));
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->counts().triggerPairs, 0);  // nothing near the blade now
  // Setting a velocity wakes the body, so all five following steps are simulated.
  body->SetVelocity({0, 3, 0});
  Steps(5);
  EXPECT_EQ(engine.GetSystem<PhysicsWorld>()->counts().simulatedSteps, simulated + 5);
  // The rise is 5 * 0.06 less 9.81 * 0.0004 * 15, about 0.24, which puts the crate near 0.74.
  EXPECT_GT(crate->position().y, 0.7f);
}

TEST_F(PhysicsTest, ABodyLaidOutAtRestStartsAsleepUntilItsSupportGoes) {
  Node* floor = Floor();
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Rigidbody* body = Body(crate);
  body->SetStartAsleep(true);
  // A control laid out the same way without the flag: after one step it must still be awake, so
  // the crate's sleep comes from the flag and not from quick settling.
  Node* awake = Box("Awake", {3, 0.5f, 0});
  Body(awake);
  // Its near face is at 0.52 and the crate's at 0.5, a gap of 0.02: close, but not a support.
  Node* neighbour = Box("Neighbour", {1.02f, 0.5f, 0});  // laid out too, just clear of the crate
  Body(neighbour)->SetStartAsleep(true);
  Steps(1);
  EXPECT_TRUE(body->IsSleeping());
  EXPECT_FALSE(awake->GetComponent<Rigidbody>()->IsSleeping());
  Destroy(neighbour);  // a body leaving next to it is no reason to wake
  // The removal is deferred, so the steps after it show the crate with its neighbour gone.
  Steps(2);
  EXPECT_TRUE(body->IsSleeping());
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(30);
  EXPECT_LT(crate->position().y, -0.5f);
  // Asleep only when it first joins: back in the world after a pause, it is awake.
  body->SetEnabled(false);
  body->SetEnabled(true);
  Steps(1);
  EXPECT_FALSE(body->IsSleeping());
}

// ---- Joining in turn ----

// With a budget of two a step, two older tufts take the first step's turn: a collider that
// may wait joins a step later, any other at once, and then takes one of the turn's places.
TEST_F(PhysicsTest, CollidersThatNothingCanMeetYetWaitTheirTurnTheRestJoinAtOnce) {
  struct Case {
    const char* name;
    bool trigger, body, laid_out, kinematic, woken;
    bool waits;
  };
  const Case cases[] = {
      {"static trigger", true, false, false, false, false, true},
      {"body laid out at rest", false, true, true, false, false, true},
      {"solid static", false, false, false, false, false, false},
      {"awake body", false, true, false, false, false, false},
      {"laid-out kinematic body", false, true, true, true, false, false},
      {"trigger riding on a laid-out body", true, true, true, false, false, false},
      {"laid-out body woken before it joined", false, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine fresh;  // a world of its own for each case
    PhysicsWorld& physics = PhysicsWorld::Current();
    physics.SetJoinsPerStep(2);
    Floor();
    fresh.Frame(fresh.fixedDeltaTime());
    Box("OlderTuft1", {5, 0.1f, 5}, {0.2f, 0.2f, 0.2f}, true);
    Box("OlderTuft2", {6, 0.1f, 5}, {0.2f, 0.2f, 0.2f}, true);
    Node* n = Box(c.name, {0, 0.5f, 0}, Vec3::One(), c.trigger);
    if (c.body) {
      Rigidbody* rb = Body(n);
      rb->SetStartAsleep(c.laid_out);
      rb->SetKinematic(c.kinematic);
      if (c.woken) rb->SetVelocity({1, 0, 0});
    }
    Collider* subject = n->GetComponent<BoxCollider>();
    fresh.Frame(fresh.fixedDeltaTime());
    EXPECT_EQ(subject->IsInWorld(), !c.waits);
    EXPECT_EQ(physics.counts().waiting, 1);  // the subject, or the tuft whose place it took
    fresh.Frame(fresh.fixedDeltaTime());
    EXPECT_TRUE(subject->IsInWorld());
    EXPECT_EQ(physics.counts().waiting, 0);
    EXPECT_EQ(physics.counts().joinedInTurn, c.waits ? 3 : 2);
  }
}

TEST_F(PhysicsTest, ABodyOrTuftThatWaitedBehavesAsOneThatJoinedAtOnce) {
  PhysicsWorld& physics = PhysicsWorld::Current();
  physics.SetJoinsPerStep(1);
  Node* floor = Floor();
  Node* blade = MovableTrigger("Blade", {-3, 0.2f, 0}, {1, 0.4f, 1});
  Probe(blade);
  for (int i = 0; i < 3; ++i) Box("Older" + std::to_string(i), {8, 0.1f, 8.0f - i}, {0.2f, 0.2f, 0.2f}, true);
  Node* crate = Box("Crate", {3, 0.5f, 0});
  Rigidbody* body = Body(crate);
  body->SetStartAsleep(true);
  Node* tuft = Box("Tuft", {-3, 0.1f, 0}, {0.2f, 0.2f, 0.2f}, true);  // under the standing blade
  Steps(3);                                                           // the older tufts' turns
  EXPECT_FALSE(crate->GetComponent<BoxCollider>()->IsInWorld());
  EXPECT_TRUE(body->IsSleeping());  // it will join asleep
  EXPECT_TRUE(log.empty());
  Steps(1);
  EXPECT_TRUE(crate->GetComponent<BoxCollider>()->IsInWorld());
  EXPECT_TRUE(body->IsSleeping());
  EXPECT_TRUE(log.empty());
  Steps(1);  // the tuft's turn: the blade over it hears it
  EXPECT_EQ(log, (std::vector<std::string>{"Blade>enter:Tuft"}));
  EXPECT_TRUE(tuft->GetComponent<BoxCollider>()->IsInWorld());
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(30);
  EXPECT_LT(crate->position().y, -0.5f);
}

TEST_F(PhysicsTest, AWaitingColliderChangedBeforeItsTurnJoinsAsItIsThen) {
  struct Case {
    const char* name;
    std::function<void(Node* tuft, Node* crate)> act;
    int waiting;    // after the step that follows the change: two older tufts, and the tuft or crate that still waits
    Vec3 blade_at;  // a standing trigger here reports what joins under it
    std::vector<std::string> heard;
  };
  const Vec3 tuft_at{0, 0.1f, 0}, crate_at{3, 0.5f, 0};
  const Case cases[] = {
      {"tuft destroyed", [](Node* t, Node*) { DestroyImmediate(t); }, 3, tuft_at, {}},
      {"crate destroyed", [](Node*, Node* c) { DestroyImmediate(c); }, 3, crate_at, {}},
      {"tuft moved",
       [](Node* t, Node*) {
         t->SetPosition({-3, 0.1f, 0});
       },
       4,
       {-3, 0.1f, 0},
       {"Blade>enter:Tuft"}},
      {"crate moved",
       [](Node*, Node* c) {
         c->SetPosition({-3, 0.5f, 0});
       },
       4,
       {-3, 0.5f, 0},
       {"Blade>enter:Crate"}},
      {"tuft made solid",
       [](Node* t, Node*) { t->GetComponent<BoxCollider>()->SetTrigger(false); },
       3,
       tuft_at,
       {"Blade>enter:Tuft"}},
      {"crate made kinematic",
       [](Node*, Node* c) { c->GetComponent<Rigidbody>()->SetKinematic(true); },
       3,
       crate_at,
       {"Blade>enter:Crate"}},
      {"crate no longer laid out",
       [](Node*, Node* c) { c->GetComponent<Rigidbody>()->SetStartAsleep(false); },
       3,
       crate_at,
       {"Blade>enter:Crate"}},
      {"crate's body removed",
       [](Node*, Node* c) { DestroyImmediate(c->GetComponent<Rigidbody>()); },
       3,
       crate_at,
       {"Blade>enter:Crate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Engine fresh;
    PhysicsWorld& physics = PhysicsWorld::Current();
    physics.SetJoinsPerStep(1);
    Floor();
    for (int i = 0; i < 4; ++i) Box("Older" + std::to_string(i), {8, 0.1f, 8.0f - i}, {0.2f, 0.2f, 0.2f}, true);
    Node* tuft = Box("Tuft", tuft_at, {0.2f, 0.2f, 0.2f}, true);
    Node* crate = Box("Crate", crate_at);
    Body(crate)->SetStartAsleep(true);
    Probe(MovableTrigger("Blade", c.blade_at, {0.6f, 0.1f, 0.6f}));  // thin: clear of the floor
    fresh.Frame(fresh.fixedDeltaTime());
    ASSERT_EQ(physics.counts().waiting, 5);  // three older tufts, the tuft, the crate
    c.act(tuft, crate);
    fresh.Frame(fresh.fixedDeltaTime());
    EXPECT_EQ(physics.counts().waiting, c.waiting);
    for (int i = 0; i < 6; ++i) fresh.Frame(fresh.fixedDeltaTime());
    EXPECT_EQ(physics.counts().waiting, 0);
    EXPECT_EQ(log, c.heard);
  }
}

TEST_F(PhysicsTest, ABodyThatWaitedWhileItsFloorOpenedFallsWhenItJoins) {
  PhysicsWorld& physics = PhysicsWorld::Current();
  physics.SetJoinsPerStep(1);
  Node* floor = Floor();
  Box("OlderTuft", {8, 0.1f, 8}, {0.2f, 0.2f, 0.2f}, true);
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Body(crate)->SetStartAsleep(true);
  Steps(1);  // the older tuft's turn
  ASSERT_FALSE(crate->GetComponent<BoxCollider>()->IsInWorld());
  floor->GetComponent<BoxCollider>()->SetTrigger(true);  // opens before the crate's turn
  Steps(30);
  EXPECT_LT(crate->position().y, -0.5f);
}

// A floor piece that opened and closed again before the body's turn (a hole passed by) holds
// it up as it was laid out: it joins asleep, where it lay.
TEST_F(PhysicsTest, ABodyThatWaitedWhileItsFloorOpenedAndClosedJoinsAsleep) {
  PhysicsWorld& physics = PhysicsWorld::Current();
  physics.SetJoinsPerStep(1);
  Node* floor = Floor();
  for (int i = 0; i < 3; ++i) Box("OlderTuft", {8, 0.1f, 8.0f - i}, {0.2f, 0.2f, 0.2f}, true);
  Node* crate = Box("Crate", {0, 0.5f, 0});
  Rigidbody* body = Body(crate);
  body->SetStartAsleep(true);
  Steps(1);
  auto* piece = floor->GetComponent<BoxCollider>();
  piece->SetTrigger(true);
  Steps(1);
  piece->SetTrigger(false);
  Steps(3);  // the older tufts' turns, then the crate's
  ASSERT_TRUE(crate->GetComponent<BoxCollider>()->IsInWorld());
  EXPECT_TRUE(body->IsSleeping());
  Steps(30);
  EXPECT_NEAR(crate->position().y, 0.5f, 1e-6f);
}

TEST_F(PhysicsTest, AtOnceEverythingJoinsInTheNextStep) {
  PhysicsWorld& physics = PhysicsWorld::Current();
  physics.SetJoinsPerStep(0);
  Floor();
  std::vector<Collider*> all;
  for (int i = 0; i < 50; ++i) {
    all.push_back(Box("Tuft" + std::to_string(i), {0.3f * static_cast<float>(i), 0.1f, 2}, {0.2f, 0.2f, 0.2f}, true)
                      ->GetComponent<BoxCollider>());
    Node* crate = Box("Crate" + std::to_string(i), {0.3f * static_cast<float>(i), 0.1f, -2}, {0.2f, 0.2f, 0.2f});
    Body(crate)->SetStartAsleep(true);
    all.push_back(crate->GetComponent<BoxCollider>());
  }
  Steps(1);
  EXPECT_EQ(physics.counts().waiting, 0);
  EXPECT_EQ(physics.counts().joinedInTurn, 0);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](Collider* c) { return c->IsInWorld(); }));
}

TEST_F(PhysicsTest, DisabledCollidersNeitherCollideNorReport) {
  Node* floor = Floor();
  Node* trigger = Box("Trigger", {0, 5, 0}, {4, 4, 4}, true);
  // Disabled before the first step, so the collider is never in the world while the ball falls
  // through its volume.
  trigger->GetComponent<BoxCollider>()->SetEnabled(false);
  Probe(trigger);
  floor->GetComponent<BoxCollider>()->SetEnabled(false);
  Node* ball = Box("Ball", {0, 6, 0}, {0.5f, 0.5f, 0.5f});
  Body(ball);
  Steps(100);
  EXPECT_TRUE(log.empty());
  EXPECT_LT(ball->position().y, -10);  // no floor
  // Enabled again, the trigger reports what it holds at the next step.
  Body(Box("Floating", {0, 5, 0}, {0.5f, 0.5f, 0.5f}))->SetUseGravity(false);
  // The trigger is static and has not moved; the floating box has a body, and that lets the two
  // pair straight away.
  trigger->GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Trigger>enter:Floating"}));
}

TEST_F(PhysicsTest, StaticThingsPairOnlyOnceOneOfThemMoves) {
  // Thousands of tufts and floor pieces never meet each other; a static trigger that game
  // code moves (a mower without a body) starts pairing from its first move.
  Node* edge = Box("Edge", {0, 0, 0}, {1, 1, 1}, true);
  Box("Tuft", {0.2f, 0, 0}, {0.2f, 0.2f, 0.2f});
  Box("OtherTrigger", {-0.2f, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
  Probe(edge);
  Steps(3);
  EXPECT_TRUE(log.empty());
  // Both neighbours were inside Edge from the start, so the enters come from the move itself,
  // however small, and not from reaching something new.
  edge->SetPosition({0.01f, 0, 0});
  Steps(1);
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"Edge>enter:OtherTrigger", "Edge>enter:Tuft"}));
}

TEST_F(PhysicsTest, LeavingTheWorldEndsOverlapsAtOnce) {
  struct Case {
    const char* name;
    // Runs between steps, on a pair that is already overlapping.
    std::function<void(Node* trigger, Node* other)> act;
  };
  const Case cases[] = {
      {"other collider disabled", [](Node*, Node* o) { o->GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"other node deactivated", [](Node*, Node* o) { o->SetActive(false); }},
      {"other node destroyed now", [](Node*, Node* o) { DestroyImmediate(o); }},
      {"other collider destroyed now", [](Node*, Node* o) { DestroyImmediate(o->GetComponent<BoxCollider>()); }},
      {"trigger disabled", [](Node* t, Node*) { t->GetComponent<BoxCollider>()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Node* stage = Node::Create("Stage");
    // A kinematic body makes the pair form on the first step without a move.
    Node* trigger = MovableTrigger("Trigger", {0, 0, 0}, {2, 2, 2});
    trigger->SetParent(stage);
    Node* other = Box("Other", {0.5f, 0, 0}, Vec3::One(), false, stage);
    Probe(trigger);
    Steps(1);
    ASSERT_EQ(log, (std::vector<std::string>{"Trigger>enter:Other"}));
    c.act(trigger, other);
    // The leave is sent from inside the call that removes the collider. It carries the other's
    // name even when that node is being destroyed, so the collider must still be usable while
    // listeners run.
    EXPECT_EQ(log, (std::vector<std::string>{"Trigger>enter:Other", "Trigger>leave:Other"}));  // before any step
    Steps(3);
    // The steps that follow must not report the same leave again.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(PhysicsWorld::Current().counts().triggerPairs, 0);
    DestroyImmediate(stage);
  }
}

TEST_F(PhysicsTest, ReEnabledColliderReportsAgain) {
  Node* trigger = MovableTrigger("Trigger", {0, 0, 0}, {2, 2, 2});
  Node* other = Box("Other", {0.5f, 0, 0});
  Probe(trigger);
  Steps(1);
  // Off and on again with no step between. The leave goes out at once and the enter at the next
  // step; a comparison from step to step would see no change and report neither.
  other->SetActive(false);
  other->SetActive(true);
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Trigger>enter:Other", "Trigger>leave:Other", "Trigger>enter:Other"}));
}

// Blades that cut what they touch, or destroy themselves on their first touch.
class Cutter : public Component {
  ZL_COMPONENT(Cutter)
 public:
  bool immediate = false, self = false;
  void OnTriggerEnter(Collider* other) override {
    // The node is chosen before anything is destroyed, and nothing follows the destruction: with
    // self and immediate set, this component goes with its node while its own callback is running.
    Node* doomed = self ? node() : other->node();
    if (immediate)
      DestroyImmediate(doomed);
    else
      Destroy(doomed);
  }
};
ZL_REGISTER(Cutter) {}

TEST_F(PhysicsTest, DestroyingNodesInTriggerCallbacksIsSafe) {
  struct Case {
    const char* name;
    bool immediate;
    bool destroy_self;
  };
  const Case cases[] = {
      {"other, at the end of the frame", false, false},
      {"other, at once", true, false},
      {"own node, at the end of the frame", false, true},
      {"own node, at once", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Node* stage = Node::Create("Stage");
    // Tufts at x 0 to 1.2 all lie inside Edge, which spans -0.4 to 1.6, so one step has five
    // enters to deliver while the callbacks destroy nodes.
    for (int i = 0; i < 5; ++i) Box("Tuft", {0.3f * i, 0, 0}, {0.2f, 0.2f, 0.2f}, false, stage);
    Node* edge = Box("Edge", {0.6f, 0, 0}, {2, 1, 1}, true, stage);
    // Edge has no body and would not pair with static tufts while it stood still; a millimetre a
    // step is enough.
    edge->AddComponent<StepMover>()->per_step = {0.001f, 0, 0};
    // The probe goes on before the cutter. In the last case the enter has to be logged before the
    // cutter takes away the node they share.
    Probe(edge);
    auto* cutter = edge->AddComponent<Cutter>();
    cutter->immediate = c.immediate;
    cutter->self = c.destroy_self;
    Steps(3);
    if (c.destroy_self && c.immediate) {
      // Its node went with the first tuft, ending that one overlap on the way out.
      EXPECT_EQ(log, (std::vector<std::string>{"Edge>enter:Tuft", "Edge>leave:Tuft"}));
    } else {
      // Deferred destruction lets the whole step's events out; every overlap ends with a leave.
      EXPECT_EQ(Count("Edge>enter:Tuft"), 5);
      EXPECT_EQ(Count("Edge>leave:Tuft"), 5);
      // Cutting itself leaves the five tufts; cutting the others leaves Edge alone.
      EXPECT_EQ(stage->childCount(), c.destroy_self ? 5 : 1);
    }
    EXPECT_EQ(PhysicsWorld::Current().counts().triggerPairs, 0);
    DestroyImmediate(stage);
  }
  // With all the stages destroyed, no collider may stay registered in the world.
  EXPECT_EQ(PhysicsWorld::Current().counts().colliders, 0);
}

TEST_F(PhysicsTest, RigidbodyRemovedLeavesItsColliderStatic) {
  Node* crate = Box("Crate", {0, 5, 0});
  Rigidbody* rb = Body(crate);
  Steps(10);
  ASSERT_LT(crate->position().y, 5);
  DestroyImmediate(rb);
  // Compared exactly afterwards: once static, the crate must not drift at all, even though it was
  // falling when the body was removed.
  float y = crate->position().y;
  Steps(20);
  EXPECT_EQ(crate->position().y, y);
  EXPECT_TRUE(crate->GetComponent<BoxCollider>()->IsInWorld());
  EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, ChildCollidersBelongToTheBodyAbove) {
  Floor();
  // The cart has no collider of its own; its shape is made up of the two boxes below it.
  Node* cart = Node::Create("Cart");
  cart->SetPosition({0, 3, 0});
  Rigidbody* rb = Body(cart);
  Node* left = Box("Left", {-1, 3, 0}, {0.5f, 0.5f, 0.5f}, false, cart);
  Node* right = Box("Right", {1, 3, 0}, {0.5f, 0.5f, 0.5f}, false, cart);
  Steps(150);
  EXPECT_EQ(left->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  EXPECT_NEAR(cart->position().y, 0.25f, 0.02f);  // rests on its two wheels
  // The children move with the body, so the wheel ends at the same height as the cart instead of
  // staying at y 3.
  EXPECT_NEAR(right->position().y, 0.25f, 0.02f);
}

// ---- Scene data ----

TEST_F(PhysicsTest, SceneDataSetsEveryFieldAndCopiesCarryThem) {
  LoadSceneText(R"({"nodes": [{"name": "Battery", "position": [0, 5, 0], "components": [
      {"type": "Rigidbody", "mass": 2.5, "useGravity": false, "isKinematic": false, "drag": 0.5,
       "angularDrag": 0.1, "constraints": ["FreezeRotation", "FreezePositionY"], "startAsleep": true},
      {"type": "BoxCollider", "isTrigger": true, "center": [0, 0.5, 0], "size": [1, 2, 3]},
      {"type": "MeshCollider", "mesh": "cylinder", "isTrigger": false}]}]})",
                "inline");
  Node* original = FindActiveNode("Battery");
  ASSERT_NE(original, nullptr);
  Node* copy = Instantiate(original, nullptr);
  // The copy is checked as strictly as the original, so a field that loads but is not copied fails
  // here.
  for (Node* n : {original, copy}) {
    auto* rb = n->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass(), 2.5f);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_EQ(rb->angularDrag(), 0.1f);
    EXPECT_EQ(rb->constraints(), kFreezeRotation | kFreezePositionY);
    EXPECT_TRUE(rb->startAsleep());
    auto* box = n->GetComponent<BoxCollider>();
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->center(), (Vec3{0, 0.5f, 0}));
    EXPECT_EQ(box->size(), (Vec3{1, 2, 3}));
    // Compares pointers: asking for the same primitive by name gives the same mesh object.
    EXPECT_EQ(n->GetComponent<MeshCollider>()->mesh(), Mesh::Primitive("cylinder"));
  }
  // The body is looked up after a step, once the copy's colliders have joined the world.
  Steps(1);
  EXPECT_EQ(copy->GetComponent<MeshCollider>()->attachedRigidbody(), copy->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, BadConstraintsNameTheField) {
  // An unknown flag name, a number, and a bare string where a list is expected. All three must be
  // refused.
  const char* bad[] = {R"(["FreezeSideways"])", "99", R"("FreezeAll")"};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    std::string text = std::string(R"({"nodes": [{"name": "N", "components": [{"type": "Rigidbody", "constraints": )") +
                       value + "}]}]}";
    std::string what = testing_support::SceneLoadError(text, "bad.json");
    // The message has to name the field, so that whoever edits the scene can find the bad entry.
    EXPECT_NE(what.find("constraints"), std::string::npos) << what;
  }
}

TEST_F(PhysicsTest, MeshColliderWithoutAMeshStaysOutWithAMessage) {
  LogCapture capture;
  Node* n = Node::Create("Shapeless");
  auto* mc = n->AddComponent<MeshCollider>();
  Steps(1);
  EXPECT_FALSE(mc->IsInWorld());
  EXPECT_TRUE(capture.Contains("MeshCollider on \"Shapeless\" has no volume"));
  // A MeshFilter gives it one.
  n->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive("sphere"));
  mc->SetMesh(nullptr);
  Steps(1);
  EXPECT_TRUE(mc->IsInWorld());
}

}  // namespace
