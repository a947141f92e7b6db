// Our physics step against a bare Bullet world that holds the same bodies and is stepped the
// same way. Each benchmark builds a stage in our engine, builds its bare twin from what our
// world holds, and steps both in turn; the counters give the microseconds per step of each
// and their ratio (ours / bare).
//
// The twin is Bullet as one would use it without our layer: static boxes, cylinders and hulls,
// dynamic and kinematic bodies with the same margins and damping, the moving triggers as ghost
// objects with the ghost pair callback, one stepSimulation of dt per step, and after it each
// ghost's overlaps read from the contact manifolds of its pairs (points at distance <= 0,
// manifolds cleared after reading).
//
// Stages:
//   Hole    the real Hole stage 0, built by the game's regular start from the main scene: its
//           floor pieces, the falling objects and the hole, driven by velocity in circles
//   Sweep   the real Sweep stage 0 likewise: the lawn's tufts, the village and the mower,
//           moved by position in circles over the lawn
//   Synthetic/HoleFalling  400 floor tiles, 60 convex objects dropped onto them and a
//           kinematic trigger cylinder circling; rebuilt for each iteration of 150 steps
//   Synthetic/Sweep3000    3000 static trigger tufts, 40 houses, a floor, a moving trigger
// In the real stages the game's own trigger handlers run (floor pieces open under the hole and
// close behind it, swallowed objects drop and go 5 s later, tufts are cut), and the twin does
// the same on its own overlaps: it switches the contact response of floor pieces and objects,
// adds and removes a coarse piece's tiles and removes cut tufts. Removals happen after the
// step in both worlds (our engine destroys nodes at the end of the frame), outside the timing.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "hole/FallObject.h"
#include "hole/HoleCollision.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/physics/physics.h"
#include "platform/physics/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "platform/scene/mesh.h"
#include "scratch_store.h"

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

// A stage in our engine: the moving part is `mover`, its trigger volume counts its events.
struct OurWorld {
  std::unique_ptr<ScratchStore> store;  // outlives the engine, whose teardown may still write
  Engine engine;
  Path path;
  Node* mover = nullptr;
  BenchTriggerCount* count = nullptr;
  PhysicsWorld* world = nullptr;

  bool frames = false;  // whole engine frames (the game's handlers destroy nodes at their end)
  double physics_seconds = 0;

  void Finish(Node* mover_node, Collider* volume) {
    mover = mover_node;
    count = volume->node()->AddComponent<BenchTriggerCount>();
    world = &PhysicsWorld::Current();
    engine.SetProfiling(true);
    Drive(0);
    // Everything joins, a budget a step: the twin copies what is in the world.
    do world->OnPhysicsStep(kDt);
    while (world->counts().waiting > 0);
  }
  void Drive(int i) {
    if (path.by_velocity)
      mover->GetComponent<Rigidbody>()->SetVelocity(path.VelocityAt(i));
    else
      mover->SetPosition(path.PositionAt(i));
  }
  // Our step; returns its seconds.
  double Step(int i) {
    Drive(i);  // the game's move, then our step
    if (!frames) {
      auto t0 = std::chrono::steady_clock::now();
      world->OnPhysicsStep(kDt);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    double before = engine.SystemSeconds<PhysicsWorld>();
    engine.Frame(kDt);  // exactly one physics step
    return engine.SystemSeconds<PhysicsWorld>() - before;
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
    for (int z = 0; z < 50; ++z)
      StaticBox(root, "Grass", {x * 0.5f - 15, 0.1f, z * 0.5f - 12.5f}, {0.2f, 0.2f, 0.2f}, true);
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
  w->store = std::make_unique<ScratchStore>("zl_physics_bench");
  Log::SetQuiet(true);
  LoadSceneFile(Assets::Resolve("scenes/Main.json"));
  Node* hole_stages = FindInScene("GameHole/GameView/Stages");
  Node* sweep_stages = FindInScene("GameSweep/GameView/Stages");
  if (!hole_stages || !sweep_stages) return nullptr;
  auto built = [&] {
    return hole_stages->Find("Hole/Scale/HoleCollision") &&
           sweep_stages->Find("Mower/LawnMower/CenterParts/Edges/EdgeCollision");
  };
  for (int frame = 0; frame < 1200 && !built(); ++frame) w->engine.Frame(1.0f / 60);
  if (!built()) return nullptr;
  w->engine.Frame(1.0f / 60);                                   // one more, for everything to settle into the world
  (hole_stage ? sweep_stages : hole_stages)->SetActive(false);  // one stage in the world
  Node* stages = hole_stage ? hole_stages : sweep_stages;
  // The benchmark moves the hole or mower itself; the handlers of their volumes stay.
  for (const char* type : {"StageController", "HoleAction", "PlayerAction"}) DisableComponents(stages, type);
  w->frames = true;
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
  std::map<std::tuple<int, float, float, float>, btCollisionShape*> simple;         // boxes and cylinders by size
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
  int missing = 0;  // colliders that were to take part but had not joined our world yet
  // What the game's handlers look at: the node's name and tag, a coarse floor piece's tiles,
  // and whether the hole swallows it (a falling object's own data).
  struct Info {
    std::string name, tag;
    std::vector<btCollisionObject*> tiles;  // out of the world until the piece opens
    bool swallowed = false;
  };
  std::map<const btCollisionObject*, Info> infos;
  std::vector<std::pair<int, btCollisionObject*>> removals;  // (step, object), after the step
  bool handlers = false;

  btCollisionShape* ShapeOf(const Collider* c, Vec3 scale, Vec3& center) {
    Vec3 s = Abs(scale);
    center = {};
    Vec3 size = s;
    MeshPtr mesh;
    if (auto* box = dynamic_cast<const BoxCollider*>(c)) {
      center = Scale(box->center(), scale);
      size = Scale(Abs(box->size()), s);
    } else {
      mesh = dynamic_cast<const MeshCollider*>(c)->mesh();
      if (!mesh) mesh = c->GetComponent<MeshFilter>()->mesh();
    }
    // The box and round cylinder primitives are boxes and cylinders, as in our world.
    bool box = !mesh || mesh == Mesh::Primitive("box");
    bool cylinder = mesh == Mesh::Primitive("cylinder") && std::fabs(s.x - s.z) <= 1e-5f * std::max(s.x, s.z);
    if (box || cylinder) {
      auto key = std::make_tuple(box ? 0 : 1, size.x, size.y, size.z);
      if (!simple.count(key)) {
        btVector3 half = Bt(size) * 0.5f;
        std::unique_ptr<btConvexInternalShape> shape;
        if (box)
          shape = std::make_unique<btBoxShape>(half);
        else
          shape = std::make_unique<btCylinderShape>(half);
        shape->setMargin(std::min(0.04f, half[half.minAxis()] * 0.25f));
        shapes.push_back(std::move(shape));
        simple[key] = shapes.back().get();
      }
      return simple[key];
    }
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

  std::unique_ptr<btRigidBody> StaticSolid(const Collider* c) {
    const Node* n = c->node();
    Vec3 center;
    btCollisionShape* shape = ShapeOf(c, n->lossyScale(), center);
    auto body = std::make_unique<btRigidBody>(0, nullptr, shape);
    body->setWorldTransform(btTransform(Bt(n->rotation()), Bt(n->position() + n->rotation() * center)));
    return body;
  }

  // Our Bullet body of a Rigidbody, for its damping.
  static const btRigidBody* OursOf(const OurWorld& ours, const Rigidbody* rb) {
    const btCollisionObjectArray& all = ours.world->bullet().getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i)
      if (all[i]->getUserIndex() == 2 && static_cast<PhysicsBodyEntry*>(all[i]->getUserPointer())->rigidbody == rb)
        return btRigidBody::upcast(all[i]);
    return nullptr;
  }

  BareWorld(const OurWorld& ours) : path(ours.path), handlers(ours.frames) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    mover_pose = Pose(ours.mover);
    // Every collider our world holds, with the same shape and pose.
    std::vector<Collider*> all;
    for (const auto& root : ours.engine.roots()) root->GetComponentsInChildren<Collider>(all, false);
    std::map<Rigidbody*, std::vector<std::pair<btCollisionShape*, btTransform>>> parts;
    for (Collider* c : all) {
      if (!c->IsInWorld()) {
        missing += c->IsActiveAndEnabled() ? 1 : 0;
        continue;
      }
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
        infos[o.get()] = Info{n->name(), n->tag(), {}};
        objects.push_back(std::move(o));
      } else if (rb) {
        parts[rb].emplace_back(shape, Pose(rb->node()).inverse() * pose);
      } else {
        auto body = StaticSolid(c);
        world.addRigidBody(body.get());
        Info& info = infos[body.get()] = Info{n->name(), n->tag(), {}};
        if (n->name() == "FloorCollision_Parent")  // its tiles, ready for when it opens
          for (int k = 0; k < n->childCount(); ++k)
            if (auto* tile = n->GetChild(k)->GetComponent<BoxCollider>()) {
              info.tiles.push_back(StaticSolid(tile).release());
              objects.emplace_back(info.tiles.back());
              infos[info.tiles.back()] = Info{tile->node()->name(), tile->node()->tag(), {}};
            }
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
      if (const btRigidBody* twin = OursOf(ours, rb))
        body->setDamping(twin->getLinearDamping(), twin->getAngularDamping());
      int c = rb->constraints();
      body->setLinearFactor(
          btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
      body->setAngularFactor(
          btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
      world.addRigidBody(body.get());
      if (!rb->useGravity()) body->setGravity(btVector3(0, 0, 0));
      if (rb->node() == ours.mover) mover_body = body.get();
      infos[body.get()] =
          Info{rb->node()->name(), rb->node()->tag(), {}, rb->node()->GetComponent<FallObject>() != nullptr};
      objects.push_back(std::move(body));
    }
  }
  ~BareWorld() {
    for (Ghost& g : ghosts) world.removeCollisionObject(g.object.get());
    for (auto& o : objects)
      if (o->getBroadphaseHandle()) world.removeCollisionObject(o.get());
  }

  void Wake(btCollisionObject* o) {
    struct Waker : btBroadphaseAabbCallback {
      bool process(const btBroadphaseProxy* q) override {
        auto* body = btRigidBody::upcast(static_cast<btCollisionObject*>(q->m_clientObject));
        if (body && !body->isStaticOrKinematicObject()) body->activate(true);
        return true;
      }
    } waker;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    broadphase.aabbTest(lo, hi, waker);
  }
  static void SetSolid(btCollisionObject* o, bool solid) {
    int flags = o->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(solid ? flags : flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  }

  // The game's handlers, on the twin's objects.
  const Info* Handled(const btCollisionObject* o) const {
    auto it = infos.find(o);
    return handlers && it != infos.end() ? &it->second : nullptr;
  }
  static bool FloorPiece(const Info& info) {
    return info.name == "FloorCollision_Parent" || info.name == "FloorCollision";
  }
  void Entered(btCollisionObject* o, int step) {
    const Info* handled = Handled(o);
    if (!handled) return;
    const Info& info = *handled;
    if (FloorPiece(info)) {
      SetSolid(o, false);
      for (btCollisionObject* tile : info.tiles)
        if (!tile->getBroadphaseHandle()) world.addRigidBody(btRigidBody::upcast(tile));
      Wake(o);
    } else if (info.tag == "FallObject" && info.swallowed) {
      SetSolid(o, false);
      removals.emplace_back(step + static_cast<int>(5 / kDt), o);
    } else if (info.tag == "Grass") {
      removals.emplace_back(step, o);
    }
  }
  void Left(btCollisionObject* o) {
    const Info* info = Handled(o);
    if (info && FloorPiece(*info)) {
      SetSolid(o, true);
      for (btCollisionObject* tile : info->tiles)
        if (tile->getBroadphaseHandle()) {
          Wake(tile);
          world.removeRigidBody(btRigidBody::upcast(tile));
        }
    }
  }
  // What the handlers removed, as our engine destroys nodes after the step.
  void Remove(int step) {
    auto due =
        std::stable_partition(removals.begin(), removals.end(), [step](const auto& r) { return r.first > step; });
    for (auto it = due; it != removals.end(); ++it) {
      btCollisionObject* o = it->second;
      if (!o->getBroadphaseHandle()) continue;
      for (Ghost& g : ghosts) {
        auto gone = std::remove(g.previous.begin(), g.previous.end(), o);
        leaves += static_cast<int>(g.previous.end() - gone);
        g.previous.erase(gone, g.previous.end());
      }
      world.removeCollisionObject(o);
    }
    removals.erase(due, removals.end());
  }

  // One step; returns its seconds.
  double Step(int i) {
    auto t0 = std::chrono::steady_clock::now();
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
      // Enter: in now, not before; leave: before, not now. Leaves first, as in our world.
      std::vector<const btCollisionObject*> entered, left;
      std::set_difference(g.overlapping.begin(), g.overlapping.end(), g.previous.begin(), g.previous.end(),
                          std::back_inserter(entered));
      std::set_difference(g.previous.begin(), g.previous.end(), g.overlapping.begin(), g.overlapping.end(),
                          std::back_inserter(left));
      enters += static_cast<int>(entered.size());
      leaves += static_cast<int>(left.size());
      g.previous.swap(g.overlapping);
      for (const btCollisionObject* o : left) Left(const_cast<btCollisionObject*>(o));
      for (const btCollisionObject* o : entered) Entered(const_cast<btCollisionObject*>(o), i);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Remove(i);
    return seconds;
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

// Steps both worlds, in blocks so that neither always runs with the other's data in the caches.
Totals StepBoth(OurWorld& ours, BareWorld& bare, int first, int steps) {
  constexpr int kBlock = 10;
  Totals t;
  for (int i = first; i < first + steps; i += kBlock) {
    int n = std::min(kBlock, first + steps - i);
    for (int k = 0; k < n; ++k) t.ours += ours.Step(i + k);
    for (int k = 0; k < n; ++k) t.bare += bare.Step(i + k);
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
  if (bare.missing > 0)
    state.SkipWithError(
        (std::to_string(bare.missing) + " colliders had not joined our world when the twin copied it").c_str());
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
