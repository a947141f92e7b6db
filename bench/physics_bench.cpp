// Our physics step against a bare Bullet world that holds the same bodies and is stepped the
// same way. Each benchmark builds one stage in both worlds and steps them in turn; the
// counters give the microseconds per step of each and their ratio (ours / bare).
//
// The bare world is Bullet as one would use it without our layer: static boxes, convex hull
// bodies, the moving trigger as a ghost object with the ghost pair callback, one
// stepSimulation of dt per step, and after it the trigger's overlaps read from the contact
// manifolds of its pairs (points at distance <= 0, manifolds cleared after reading).
//
// Stages (synthetic, shaped like the game's; see the report for the figures):
//   Hole/settle  400 floor tiles, 60 convex objects dropped onto them, a kinematic trigger
//                cylinder circling over the floor; rebuilt for each iteration of 150 steps
//   Hole/steady  the same stage once everything rests: the trigger moves, the objects sleep
//   Sweep        3000 static trigger tufts, 40 houses, a floor, and the mower's trigger moved
//                by position along a circle
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine.h"
#include "platform/mesh.h"
#include "platform/physics.h"

using namespace zl;

namespace {

constexpr float kDt = 0.02f;

// ---- The stage, described once for both worlds ----

struct StaticBox {
  Vec3 position, size;
  bool trigger = false;
};
struct DynamicObject {
  Vec3 position, scale;
  const char* mesh;  // a primitive for a convex hull; null for a box collider
};
struct MovingTrigger {
  Vec3 center;
  float radius = 0, turns_per_second = 0;
  Vec3 scale;
  const char* mesh;  // convex hull, or null for a box
  bool kinematic_body = false;  // else moved by position without a body
  Vec3 PositionAt(int step) const {
    float a = 2 * kPi * turns_per_second * kDt * static_cast<float>(step);
    return center + Vec3{radius * std::cos(a), 0, radius * std::sin(a)};
  }
};
struct Stage {
  std::vector<StaticBox> statics;
  std::vector<DynamicObject> bodies;
  MovingTrigger trigger;
};

Stage HoleStage() {
  Stage s;
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) s.statics.push_back({{x - 9.5f, -0.5f, z - 9.5f}, {1, 1, 1}});
  const char* kinds[] = {"cylinder", nullptr, "sphere"};
  for (int i = 0; i < 60; ++i) {
    float x = static_cast<float>(i % 10) * 1.7f - 7.6f, z = static_cast<float>(i / 10) * 2.6f - 6.5f;
    s.bodies.push_back({{x, 1.0f + 0.3f * static_cast<float>(i % 4), z}, {0.5f, 0.6f, 0.5f}, kinds[i % 3]});
  }
  s.trigger = {{0, -0.5f, 0}, 6, 0.15f, {2, 1, 2}, "cylinder", true};
  return s;
}

Stage SweepStage() {
  Stage s;
  s.statics.push_back({{0, -0.5f, 0}, {80, 1, 80}});
  for (int x = 0; x < 60; ++x)
    for (int z = 0; z < 50; ++z) s.statics.push_back({{x * 0.5f - 15, 0.1f, z * 0.5f - 12.5f}, {0.2f, 0.2f, 0.2f}, true});
  for (int i = 0; i < 40; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 40;
    s.statics.push_back({{22 * std::cos(a), 1, 22 * std::sin(a)}, {2, 2, 2}});
  }
  s.trigger = {{0, 0.15f, 0}, 10, 0.1f, {0.7f, 0.3f, 0.7f}, nullptr, false};
  return s;
}

// ---- Our world ----

class BenchTriggerCount : public Component {
  ZL_COMPONENT(BenchTriggerCount)
 public:
  int enters = 0, leaves = 0;
  void OnTriggerEnter(Collider*) override { ++enters; }
  void OnTriggerLeave(Collider*) override { ++leaves; }
};
ZL_REGISTER(BenchTriggerCount) {}

struct OurWorld {
  Engine engine;
  const Stage& stage;
  Node* mover = nullptr;
  BenchTriggerCount* count = nullptr;
  PhysicsWorld* world = nullptr;

  explicit OurWorld(const Stage& s) : stage(s) {
    Node* root = Node::Create("Stage");
    for (const StaticBox& b : s.statics) {
      Node* n = Node::Create(b.trigger ? "Grass" : "FloorCollision", root);
      n->SetPosition(b.position);
      auto* box = n->AddComponent<BoxCollider>();
      box->SetSize(b.size);
      box->SetTrigger(b.trigger);
    }
    for (const DynamicObject& o : s.bodies) {
      Node* n = Node::Create("Battery", root);
      n->SetPosition(o.position);
      n->SetLocalScale(o.scale);
      if (o.mesh)
        n->AddComponent<MeshCollider>()->SetMesh(Mesh::Primitive(o.mesh));
      else
        n->AddComponent<BoxCollider>();
      n->AddComponent<Rigidbody>();
    }
    mover = Node::Create("Mover", root);
    mover->SetPosition(s.trigger.PositionAt(0));
    if (s.trigger.kinematic_body) mover->AddComponent<Rigidbody>()->SetKinematic(true);
    Node* volume = Node::Create("TriggerVolume", mover);
    volume->SetLocalScale(s.trigger.scale);
    Collider* c = s.trigger.mesh ? static_cast<Collider*>(volume->AddComponent<MeshCollider>()) : volume->AddComponent<BoxCollider>();
    if (auto* mc = dynamic_cast<MeshCollider*>(c)) mc->SetMesh(Mesh::Primitive(s.trigger.mesh));
    c->SetTrigger(true);
    count = volume->AddComponent<BenchTriggerCount>();
    world = &PhysicsWorld::Current();
  }
  void Step(int i) {
    mover->SetPosition(stage.trigger.PositionAt(i));  // the game's move, then our step
    world->OnPhysicsStep(kDt);
  }
};

// ---- The bare Bullet world ----

std::vector<btVector3> HullPoints(const char* primitive) {
  btConvexHullShape full;
  for (const Vec3& v : Mesh::Primitive(primitive)->vertices) full.addPoint(btVector3(v.x, v.y, v.z), false);
  full.recalcLocalAabb();
  full.optimizeConvexHull();
  return {full.getUnscaledPoints(), full.getUnscaledPoints() + full.getNumPoints()};
}

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btGhostPairCallback ghost_pairs;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  btGhostObject ghost;
  const Stage& stage;
  std::vector<const btCollisionObject*> overlapping, previous;
  btManifoldArray manifolds;
  int enters = 0, leaves = 0;

  btCollisionShape* Hull(const char* mesh, Vec3 scale) {
    std::vector<btVector3> points = HullPoints(mesh);
    auto hull = std::make_unique<btConvexHullShape>(&points[0].x(), static_cast<int>(points.size()), int(sizeof(btVector3)));
    hull->setMargin(0.01f);
    hull->setLocalScaling(btVector3(scale.x, scale.y, scale.z));
    shapes.push_back(std::move(hull));
    return shapes.back().get();
  }
  btCollisionShape* Box(Vec3 size) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
    return shapes.back().get();
  }

  explicit BareWorld(const Stage& s) : stage(s) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    std::map<std::tuple<float, float, float>, btCollisionShape*> boxes;  // shared by equal sizes
    for (const StaticBox& b : s.statics) {
      auto key = std::make_tuple(b.size.x, b.size.y, b.size.z);
      if (!boxes.count(key)) boxes[key] = Box(b.size);
      btTransform t(btQuaternion::getIdentity(), btVector3(b.position.x, b.position.y, b.position.z));
      if (b.trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(boxes[key]);
        o->setWorldTransform(t);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
      } else {
        auto body = std::make_unique<btRigidBody>(0, nullptr, boxes[key]);
        body->setWorldTransform(t);
        world.addRigidBody(body.get());
        objects.push_back(std::move(body));
      }
    }
    std::map<std::string, btCollisionShape*> hulls;
    for (const DynamicObject& o : s.bodies) {
      std::string key = o.mesh ? o.mesh : "box";
      if (!hulls.count(key)) hulls[key] = o.mesh ? Hull(o.mesh, o.scale) : Box(o.scale);
      btVector3 inertia;
      hulls[key]->calculateLocalInertia(1, inertia);
      auto body = std::make_unique<btRigidBody>(1, nullptr, hulls[key], inertia);
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(o.position.x, o.position.y, o.position.z)));
      world.addRigidBody(body.get());
      objects.push_back(std::move(body));
    }
    const MovingTrigger& m = s.trigger;
    ghost.setCollisionShape(m.mesh ? Hull(m.mesh, m.scale) : Box(m.scale));
    ghost.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost.setWorldTransform(Pose(0));
    world.addCollisionObject(&ghost, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
  }
  ~BareWorld() {
    world.removeCollisionObject(&ghost);
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  btTransform Pose(int i) const {
    Vec3 p = stage.trigger.PositionAt(i);
    return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
  }
  void Step(int i) {
    ghost.setWorldTransform(Pose(i));
    world.stepSimulation(kDt, 0, kDt);
    overlapping.clear();
    btOverlappingPairCache* pairs = world.getPairCache();
    for (int k = 0; k < ghost.getNumOverlappingObjects(); ++k) {
      btCollisionObject* other = ghost.getOverlappingObject(k);
      btBroadphasePair* pair = pairs->findPair(ghost.getBroadphaseHandle(), other->getBroadphaseHandle());
      if (!pair || !pair->m_algorithm) continue;
      manifolds.resize(0);
      pair->m_algorithm->getAllContactManifolds(manifolds);
      bool touching = false;
      for (int j = 0; j < manifolds.size(); ++j) {
        for (int c = 0; c < manifolds[j]->getNumContacts(); ++c)
          if (manifolds[j]->getContactPoint(c).getDistance() <= 0) touching = true;
        manifolds[j]->clearManifold();
      }
      if (touching) overlapping.push_back(other);
    }
    std::sort(overlapping.begin(), overlapping.end());
    // Enter: in now, not before; leave: before, not now.
    size_t a = 0, b = 0;
    while (a < overlapping.size() || b < previous.size()) {
      if (b == previous.size() || (a < overlapping.size() && overlapping[a] < previous[b])) {
        ++enters, ++a;
      } else if (a == overlapping.size() || previous[b] < overlapping[a]) {
        ++leaves, ++b;
      } else {
        ++a, ++b;
      }
    }
    previous.swap(overlapping);
  }
};

// ---- Timing ----

struct Totals {
  double ours = 0, bare = 0;
  int64_t steps = 0;
  int64_t our_enters = 0, bare_enters = 0;
};

template <class Fn>
double Seconds(Fn&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Steps both worlds `steps` times, in blocks so that neither always runs with the other's
// data in the caches.
void StepBoth(OurWorld& ours, BareWorld& bare, int first, int steps, Totals& t) {
  constexpr int kBlock = 10;
  for (int i = first; i < first + steps; i += kBlock) {
    int n = std::min(kBlock, first + steps - i);
    t.ours += Seconds([&] {
      for (int k = 0; k < n; ++k) ours.Step(i + k);
    });
    t.bare += Seconds([&] {
      for (int k = 0; k < n; ++k) bare.Step(i + k);
    });
  }
  t.steps += steps;
}

void Report(benchmark::State& state, const Totals& t, const OurWorld& ours, const BareWorld& bare) {
  state.counters["ours_us"] = 1e6 * t.ours / static_cast<double>(t.steps);
  state.counters["bare_us"] = 1e6 * t.bare / static_cast<double>(t.steps);
  state.counters["ratio"] = t.ours / t.bare;
  state.counters["enters_ours"] = ours.count->enters;
  state.counters["enters_bare"] = bare.enters;
  state.counters["bodies"] = static_cast<double>(ours.stage.bodies.size());
  state.counters["statics"] = static_cast<double>(ours.stage.statics.size());
}

void BM_HoleSettle(benchmark::State& state) {
  Stage stage = HoleStage();
  Totals t;
  std::unique_ptr<OurWorld> ours;
  std::unique_ptr<BareWorld> bare;
  for (auto _ : state) {
    bare.reset();
    ours.reset();
    ours = std::make_unique<OurWorld>(stage);
    bare = std::make_unique<BareWorld>(stage);
    Totals one;
    StepBoth(*ours, *bare, 0, 150, one);
    t.ours += one.ours, t.bare += one.bare, t.steps += one.steps;
    state.SetIterationTime(one.ours + one.bare);
  }
  Report(state, t, *ours, *bare);
}

void Steady(benchmark::State& state, const Stage& stage, int warmup) {
  OurWorld ours(stage);
  BareWorld bare(stage);
  Totals warm;
  StepBoth(ours, bare, 0, warmup, warm);
  Totals t;
  int step = warmup;
  for (auto _ : state) {
    Totals one;
    StepBoth(ours, bare, step, 50, one);
    step += 50;
    t.ours += one.ours, t.bare += one.bare, t.steps += one.steps;
    state.SetIterationTime(one.ours + one.bare);
  }
  Report(state, t, ours, bare);
}

void BM_HoleSteady(benchmark::State& state) { Steady(state, HoleStage(), 400); }
void BM_Sweep(benchmark::State& state) { Steady(state, SweepStage(), 10); }

}  // namespace

BENCHMARK(BM_HoleSettle)->Name("Hole/settle")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoleSteady)->Name("Hole/steady")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)->Name("Sweep")->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
