// Our physics step against a bare Bullet world that holds the same bodies and is stepped the
// same way. Each benchmark builds a stage in our engine, builds its bare twin from what our
// world holds, and steps both in turn; the counters give the microseconds per step of each
// and their ratio (ours / bare).
//
// The twin is Bullet as one would use it without our layer: static boxes and hulls, dynamic
// and kinematic bodies, the moving triggers as ghost objects with the ghost pair callback, one
// stepSimulation of dt per step, and after it each ghost's overlaps read from the contact
// manifolds of its pairs (points at distance <= 0, manifolds cleared after reading).
//
// Stages:
//   Hole    the real Hole stage 0, built by the game's regular start from the main scene: its
//           floor pieces, the falling objects and the hole, driven by velocity in circles
//   Sweep   the real Sweep stage 0 likewise: the lawn's tufts, the village and the mower,
//           moved by position in circles over the lawn
//   Synthetic/HoleFalling  400 floor tiles, 60 convex objects dropped onto them and a
//           kinematic trigger cylinder circling; rebuilt for each iteration of 150 steps
//   Synthetic/Sweep3000    3000 static trigger tufts, 40 houses, a floor, a moving trigger
// The game's own trigger handlers (floor opening, grass cutting) are switched off in the real
// stages, so that both worlds keep holding the same bodies.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/mesh.h"
#include "platform/physics/physics.h"
#include "platform/scene/loader.h"
#include "platform/io/store.h"

using namespace zl;

namespace {

constexpr float kDt = 0.02f;

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The path of the stage's moving part: a circle, walked by position or by velocity.
struct Path {
  Vec3 center;
  float radius = 0, turns_per_second = 0;
  bool by_velocity = false;
  float Angle(int step) const { return 2 * kPi * turns_per_second * kDt * static_cast<float>(step); }
  Vec3 PositionAt(int step) const {
    float a = Angle(step);
    return center + Vec3{radius * std::cos(a), 0, radius * std::sin(a)};
  }
  Vec3 VelocityAt(int step) const {
    float a = Angle(step), w = 2 * kPi * turns_per_second;
    return Vec3{-radius * w * std::sin(a), 0, radius * w * std::cos(a)};
  }
};

// ---- Our world ----

class BenchTriggerCount : public Component {
  ZL_COMPONENT(BenchTriggerCount)
 public:
  int enters = 0, leaves = 0;
  void OnTriggerEnter(Collider*) override { ++enters; }
  void OnTriggerLeave(Collider*) override { ++leaves; }
};
ZL_REGISTER(BenchTriggerCount) {}

// A store of its own for the game while the benchmark runs.
struct ScratchStore {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zl_physics_bench";
  std::unique_ptr<Store> store;
  ScratchStore() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = std::make_unique<Store>(dir);
    Store::SetCurrent(store.get());
  }
  ~ScratchStore() {
    Store::SetCurrent(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

// A stage in our engine: the moving part is `mover`, its trigger volume counts its events.
struct OurWorld {
  std::unique_ptr<ScratchStore> store;  // outlives the engine, whose teardown may still write
  Engine engine;
  Path path;
  Node* mover = nullptr;
  BenchTriggerCount* count = nullptr;
  PhysicsWorld* world = nullptr;

  void Finish(Node* mover_node, Collider* volume) {
    mover = mover_node;
    count = volume->node()->AddComponent<BenchTriggerCount>();
    world = &PhysicsWorld::Current();
    Drive(0);
    world->OnPhysicsStep(kDt);  // everything joins
  }
  void Drive(int i) {
    if (path.by_velocity)
      mover->GetComponent<Rigidbody>()->SetVelocity(path.VelocityAt(i));
    else
      mover->SetPosition(path.PositionAt(i));
  }
  void Step(int i) {
    Drive(i);  // the game's move, then our step
    world->OnPhysicsStep(kDt);
  }
};

Node* StaticBox(Node* parent, const char* name, Vec3 pos, Vec3 size, bool trigger) {
  Node* n = Node::Create(name, parent);
  n->SetPosition(pos);
  auto* box = n->AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetTrigger(trigger);
  return n;
}

std::unique_ptr<OurWorld> SyntheticHole() {
  auto w = std::make_unique<OurWorld>();
  Node* root = Node::Create("HoleStage");
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) StaticBox(root, "FloorCollision", {x - 9.5f, -0.5f, z - 9.5f}, {1, 1, 1}, false);
  const char* kinds[] = {"cylinder", nullptr, "sphere"};
  for (int i = 0; i < 60; ++i) {
    Node* n = Node::Create("Battery", root);
    n->SetPosition({static_cast<float>(i % 10) * 1.7f - 7.6f, 1.0f + 0.3f * static_cast<float>(i % 4),
                    static_cast<float>(i / 10) * 2.6f - 6.5f});
    n->SetLocalScale({0.5f, 0.6f, 0.5f});
    if (const char* mesh = kinds[i % 3])
      n->AddComponent<MeshCollider>()->SetMesh(Mesh::Primitive(mesh));
    else
      n->AddComponent<BoxCollider>();
    n->AddComponent<Rigidbody>();
  }
  Node* hole = Node::Create("Hole", root);
  hole->AddComponent<Rigidbody>()->SetKinematic(true);
  Node* volume = Node::Create("HoleCollision", hole);
  volume->SetLocalPosition({0, -0.5f, 0});
  volume->SetLocalScale({2, 1, 2});
  auto* mc = volume->AddComponent<MeshCollider>();
  mc->SetMesh(Mesh::Primitive("cylinder"));
  mc->SetTrigger(true);
  w->path = {{0, 0, 0}, 6, 0.15f, false};
  w->Finish(hole, mc);
  return w;
}

std::unique_ptr<OurWorld> SyntheticSweep() {
  auto w = std::make_unique<OurWorld>();
  Node* root = Node::Create("SweepStage");
  StaticBox(root, "Ground", {0, -0.5f, 0}, {80, 1, 80}, false);
  for (int x = 0; x < 60; ++x)
    for (int z = 0; z < 50; ++z) StaticBox(root, "Grass", {x * 0.5f - 15, 0.1f, z * 0.5f - 12.5f}, {0.2f, 0.2f, 0.2f}, true);
  for (int i = 0; i < 40; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 40;
    StaticBox(root, "House", {22 * std::cos(a), 1, 22 * std::sin(a)}, {2, 2, 2}, false);
  }
  Node* mower = Node::Create("Mower", root);
  Node* edge = StaticBox(mower, "EdgeCollision", {0, 0.15f, 0}, {0.7f, 0.3f, 0.7f}, true);
  w->path = {{0, 0, 0}, 10, 0.1f, false};
  w->Finish(mower, edge->GetComponent<BoxCollider>());
  return w;
}

// Node `name` of the running scene, or null.
Node* FindInScene(const char* path) {
  for (const auto& root : Engine::Current().roots())
    if (Node* n = root->name() == "App" ? root->Find(path) : nullptr) return n;
  return nullptr;
}

void DisableComponents(Node* root, const char* type) {
  std::vector<Component*> all;
  root->GetComponentsInChildren<Component>(all, true);
  for (Component* c : all)
    if (c->Type().name == type) c->SetEnabled(false);
}

// The real stage 0 of one part, as the game's regular start builds it; null when the main
// scene does not build it.
std::unique_ptr<OurWorld> RealStage(bool hole_stage) {
  auto w = std::make_unique<OurWorld>();
  w->store = std::make_unique<ScratchStore>();
  Log::SetQuiet(true);
  LoadSceneFile(Assets::Resolve("scenes/Main.json"));
  Node* hole_stages = FindInScene("GameHole/GameView/Stages");
  Node* sweep_stages = FindInScene("GameSweep/GameView/Stages");
  if (!hole_stages || !sweep_stages) return nullptr;
  auto built = [&] { return hole_stages->Find("Hole/Scale/HoleCollision") && sweep_stages->Find("Mower/LawnMower/CenterParts/Edges/EdgeCollision"); };
  for (int frame = 0; frame < 1200 && !built(); ++frame) w->engine.Frame(1.0f / 60);
  if (!built()) return nullptr;
  w->engine.Frame(1.0f / 60);  // one more, for everything to settle into the world
  (hole_stage ? sweep_stages : hole_stages)->SetActive(false);  // one stage in the world
  Node* stages = hole_stage ? hole_stages : sweep_stages;
  DisableComponents(stages, "HoleCollision");
  DisableComponents(stages, "EdgeCollision");
  Node* mover = stages->Find(hole_stage ? "Hole" : "Mower");
  Collider* volume = mover->Find(hole_stage ? "Scale/HoleCollision" : "LawnMower/CenterParts/Edges/EdgeCollision")
                         ->GetComponent<Collider>();
  Vec3 center = stages->position();
  center.y = mover->position().y;
  // The hole slides as the player drags it (velocity); the mower is moved by position.
  w->path = hole_stage ? Path{center, 4, 0.15f, true} : Path{center, 10, 0.09f, false};
  mover->SetPosition(w->path.PositionAt(0));
  w->Finish(mover, volume);
  return w;
}

std::unique_ptr<OurWorld> RealHole() { return RealStage(true); }
std::unique_ptr<OurWorld> RealSweep() { return RealStage(false); }

// ---- The bare twin ----

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btGhostPairCallback ghost_pairs;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::map<std::tuple<float, float, float>, btCollisionShape*> boxes;        // by size
  std::map<std::tuple<const Mesh*, float, float, float>, btCollisionShape*> hulls;  // by mesh and scale
  // The moving part: its body (if it collides) and the ghosts riding on it.
  const Path& path;
  btTransform mover_pose;
  btRigidBody* mover_body = nullptr;
  struct Ghost {
    std::unique_ptr<btGhostObject> object;
    btTransform local;  // in the mover's frame
    std::vector<const btCollisionObject*> overlapping, previous;
  };
  std::vector<Ghost> ghosts;
  btManifoldArray manifolds;
  int enters = 0, leaves = 0;

  btCollisionShape* ShapeOf(const Collider* c, Vec3 scale, Vec3& center) {
    Vec3 s = Abs(scale);
    if (auto* box = dynamic_cast<const BoxCollider*>(c)) {
      center = Scale(box->center(), scale);
      Vec3 size = Scale(Abs(box->size()), s);
      auto key = std::make_tuple(size.x, size.y, size.z);
      if (!boxes.count(key)) {
        shapes.push_back(std::make_unique<btBoxShape>(Bt(size) * 0.5f));
        boxes[key] = shapes.back().get();
      }
      return boxes[key];
    }
    auto* mc = dynamic_cast<const MeshCollider*>(c);
    MeshPtr mesh = mc->mesh();
    if (!mesh) mesh = c->GetComponent<MeshFilter>()->mesh;
    center = {};
    auto key = std::make_tuple(mesh.get(), s.x, s.y, s.z);
    if (!hulls.count(key)) {
      btConvexHullShape full;
      for (const Vec3& v : mesh->vertices) full.addPoint(Bt(v), false);
      full.recalcLocalAabb();
      full.optimizeConvexHull();
      auto hull = std::make_unique<btConvexHullShape>(&full.getUnscaledPoints()[0].x(), full.getNumPoints(),
                                                      int(sizeof(btVector3)));
      hull->setMargin(0.01f);
      hull->setLocalScaling(Bt(s));
      shapes.push_back(std::move(hull));
      hulls[key] = shapes.back().get();
    }
    return hulls[key];
  }

  static btTransform Pose(const Node* n) { return btTransform(Bt(n->rotation()), Bt(n->position())); }

  BareWorld(const OurWorld& ours) : path(ours.path) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    mover_pose = Pose(ours.mover);
    // Every collider our world holds, with the same shape and pose.
    std::vector<Collider*> all;
    for (const auto& root : ours.engine.roots()) root->GetComponentsInChildren<Collider>(all, false);
    std::map<Rigidbody*, std::vector<std::pair<btCollisionShape*, btTransform>>> parts;
    for (Collider* c : all) {
      if (!c->IsInWorld()) continue;
      const Node* n = c->node();
      Vec3 center;
      btCollisionShape* shape = ShapeOf(c, n->lossyScale(), center);
      btTransform pose(Bt(n->rotation()), Bt(n->position() + n->rotation() * center));
      bool moves = false;
      for (const Node* p = n; p; p = p->parent()) moves |= p == ours.mover;
      Rigidbody* rb = c->attachedRigidbody();
      if (c->isTrigger() && (rb || moves)) {
        Ghost g;
        g.object = std::make_unique<btGhostObject>();
        g.object->setCollisionShape(shape);
        g.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        g.object->setWorldTransform(pose);
        g.local = mover_pose.inverse() * pose;
        world.addCollisionObject(g.object.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        ghosts.push_back(std::move(g));
      } else if (c->isTrigger()) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
      } else if (rb) {
        parts[rb].emplace_back(shape, Pose(rb->node()).inverse() * pose);
      } else {
        auto body = std::make_unique<btRigidBody>(0, nullptr, shape);
        body->setWorldTransform(pose);
        world.addRigidBody(body.get());
        objects.push_back(std::move(body));
      }
    }
    for (auto& [rb, list] : parts) {
      btCollisionShape* shape = list[0].first;
      if (list.size() > 1 || !(list[0].second.getOrigin().fuzzyZero())) {
        auto compound = std::make_unique<btCompoundShape>();
        for (auto& [s, t] : list) compound->addChildShape(t, s);
        shapes.push_back(std::move(compound));
        shape = shapes.back().get();
      }
      btScalar mass = rb->isKinematic() ? 0 : rb->mass();
      btVector3 inertia(0, 0, 0);
      if (mass > 0) shape->calculateLocalInertia(mass, inertia);
      auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
      body->setWorldTransform(Pose(rb->node()));
      if (rb->isKinematic()) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
      }
      int c = rb->constraints();
      body->setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
      body->setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
      world.addRigidBody(body.get());
      if (!rb->useGravity()) body->setGravity(btVector3(0, 0, 0));
      if (rb->node() == ours.mover) mover_body = body.get();
      objects.push_back(std::move(body));
    }
  }
  ~BareWorld() {
    for (Ghost& g : ghosts) world.removeCollisionObject(g.object.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  void Step(int i) {
    // Move the moving part as the game does, with its ghosts.
    if (path.by_velocity) {
      mover_body->setLinearVelocity(Bt(path.VelocityAt(i)));
      mover_body->activate(true);
      mover_pose = mover_body->getWorldTransform();
    } else {
      mover_pose.setOrigin(Bt(path.PositionAt(i)));
      if (mover_body) mover_body->setWorldTransform(mover_pose);
    }
    for (Ghost& g : ghosts) g.object->setWorldTransform(mover_pose * g.local);
    world.stepSimulation(kDt, 0, kDt);
    btOverlappingPairCache* pairs = world.getPairCache();
    for (Ghost& g : ghosts) {
      g.overlapping.clear();
      for (int k = 0; k < g.object->getNumOverlappingObjects(); ++k) {
        btCollisionObject* other = g.object->getOverlappingObject(k);
        btBroadphasePair* pair = pairs->findPair(g.object->getBroadphaseHandle(), other->getBroadphaseHandle());
        if (!pair || !pair->m_algorithm) continue;
        manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifolds);
        bool touching = false;
        for (int j = 0; j < manifolds.size(); ++j) {
          for (int c = 0; c < manifolds[j]->getNumContacts(); ++c)
            if (manifolds[j]->getContactPoint(c).getDistance() <= 0) touching = true;
          manifolds[j]->clearManifold();
        }
        if (touching) g.overlapping.push_back(other);
      }
      std::sort(g.overlapping.begin(), g.overlapping.end());
      // Enter: in now, not before; leave: before, not now.
      size_t a = 0, b = 0;
      while (a < g.overlapping.size() || b < g.previous.size()) {
        if (b == g.previous.size() || (a < g.overlapping.size() && g.overlapping[a] < g.previous[b])) {
          ++enters, ++a;
        } else if (a == g.overlapping.size() || g.previous[b] < g.overlapping[a]) {
          ++leaves, ++b;
        } else {
          ++a, ++b;
        }
      }
      g.previous.swap(g.overlapping);
    }
  }
};

// ---- Timing ----

struct Totals {
  double ours = 0, bare = 0;
  int64_t steps = 0;
  void Add(const Totals& o) {
    ours += o.ours;
    bare += o.bare;
    steps += o.steps;
  }
};

template <class Fn>
double Seconds(Fn&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Steps both worlds, in blocks so that neither always runs with the other's data in the caches.
Totals StepBoth(OurWorld& ours, BareWorld& bare, int first, int steps) {
  constexpr int kBlock = 10;
  Totals t;
  for (int i = first; i < first + steps; i += kBlock) {
    int n = std::min(kBlock, first + steps - i);
    t.ours += Seconds([&] {
      for (int k = 0; k < n; ++k) ours.Step(i + k);
    });
    t.bare += Seconds([&] {
      for (int k = 0; k < n; ++k) bare.Step(i + k);
    });
  }
  t.steps = steps;
  return t;
}

void Report(benchmark::State& state, const Totals& t, const OurWorld& ours, const BareWorld& bare) {
  state.counters["ours_us"] = 1e6 * t.ours / static_cast<double>(t.steps);
  state.counters["bare_us"] = 1e6 * t.bare / static_cast<double>(t.steps);
  state.counters["ratio"] = t.ours / t.bare;
  state.counters["enters_ours"] = ours.count->enters;
  state.counters["enters_bare"] = bare.enters;
  PhysicsWorld::Counts c = ours.world->counts();
  state.counters["bodies"] = c.bodies;
  state.counters["colliders"] = c.colliders;
}

using StageMaker = std::unique_ptr<OurWorld> (*)();

// A fresh stage per iteration: objects fall, land and settle while the trigger moves.
void Settle(benchmark::State& state, StageMaker make, int steps) {
  Totals t;
  std::unique_ptr<OurWorld> ours;
  std::unique_ptr<BareWorld> bare;
  for (auto _ : state) {
    bare.reset();
    ours.reset();
    ours = make();
    bare = std::make_unique<BareWorld>(*ours);
    Totals one = StepBoth(*ours, *bare, 1, steps);
    t.Add(one);
    state.SetIterationTime(one.ours + one.bare);
  }
  Report(state, t, *ours, *bare);
}

// One stage, past its first `warmup` steps.
void Steady(benchmark::State& state, StageMaker make, int warmup) {
  std::unique_ptr<OurWorld> ours = make();
  if (!ours) {
    state.SkipWithError("the main scene did not build this stage");
    return;
  }
  BareWorld bare(*ours);
  StepBoth(*ours, bare, 1, warmup);
  Totals t;
  int step = 1 + warmup;
  for (auto _ : state) {
    Totals one = StepBoth(*ours, bare, step, 50);
    step += 50;
    t.Add(one);
    state.SetIterationTime(one.ours + one.bare);
  }
  Report(state, t, *ours, bare);
}

void BM_Hole(benchmark::State& state) { Steady(state, RealHole, 50); }
void BM_Sweep(benchmark::State& state) { Steady(state, RealSweep, 10); }
void BM_SyntheticHoleFalling(benchmark::State& state) { Settle(state, SyntheticHole, 150); }
void BM_SyntheticSweep3000(benchmark::State& state) { Steady(state, SyntheticSweep, 10); }

}  // namespace

BENCHMARK(BM_Hole)->Name("Hole")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)->Name("Sweep")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticHoleFalling)->Name("Synthetic/HoleFalling")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticSweep3000)->Name("Synthetic/Sweep3000")->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
