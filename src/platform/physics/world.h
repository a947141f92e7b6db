#pragma once
// Inside the physics world: the Bullet objects behind colliders and bodies, and the pairs of
// colliders near triggers. Only physics*.cpp include this.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace zl {

struct PhysicsNodeWatch;

// One of a Bullet object's partners in the broadphase's pairs, and where the partner's own
// list holds the object: a pair leaves both lists without a search through either.
struct PhysicsPartner {
  btBroadphaseProxy* proxy;
  uint32_t mirror;
};

// A collider taking part in the world. A solid collider of a body is a child shape of the
// body's compound ("part"); any other collider has a Bullet object of its own: a trigger
// (riding on its body if it has one) or a static solid.
struct PhysicsColliderEntry {
  PhysicsWorld::Impl* world = nullptr;
  Collider* collider = nullptr;
  uint64_t serial = 0;  // order of joining
  PhysicsBodyEntry* body = nullptr;
  PhysicsNodeWatch* watch = nullptr;  // set while present
  std::unique_ptr<btCollisionShape> shape;
  ColliderShape::Kind kind = ColliderShape::Kind::None;
  Vec3 center;                                              // of the volume, in the node's space before scale
  Vec3 box_half;                                            // a box's half extents before scale
  Vec3 scale;                                               // node world scale the shape was sized for
  std::unique_ptr<btCollisionObject> object;                // own object, null for a part
  btTransform part_transform = btTransform::getIdentity();  // a part's pose in its body
  bool present = false;  // has a shape in the world (own object added, or a part of a body)
  bool trigger = false;  // the flag as the world applies it
  bool moving = false;   // rides on a body or has moved since joining
  bool dirty = false;
  int list_index = -1, dirty_index = -1;
  int wait_index = -1;                     // place in the queue of colliders waiting to join
  PhysicsBodyEntry* waits_with = nullptr;  // the laid-out body it joins with, while waiting
  bool no_body_above = false;              // when it was added; cleared when a body above joins
  Mat4 seen;                               // node world matrix at the last sync
  int64_t changed_step = -1;               // step in which its volume last moved or changed
  int64_t solid_step = -1;                 // step in which a solid volume of it last went or moved
  int64_t solid_moved_step = -1;           // of those, the last in which it moved
  std::vector<uint32_t> records;
  std::vector<PhysicsPartner> partners;  // of its own object in the broadphase's pairs
};

// The colliders and the body on one node, told by the node when it moves.
struct PhysicsNodeWatch final : TransformListener {
  void OnTransformChanged(Node* node) override;
  PhysicsWorld::Impl* world = nullptr;
  Node* node = nullptr;
  std::vector<PhysicsColliderEntry*> colliders;
  PhysicsBodyEntry* body = nullptr;
  bool queued = false;
  int list_index = -1;
};

struct PhysicsBodyEntry {
  PhysicsWorld::Impl* world = nullptr;
  Rigidbody* rigidbody = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<PhysicsColliderEntry*> parts;   // the compound's children, in order
  std::vector<PhysicsColliderEntry*> riders;  // triggers that move with it
  PhysicsNodeWatch* watch = nullptr;          // set while in the world
  Vec3 scale = Vec3::One();
  bool in_world = false, dirty = false, was_active = true;
  bool laid_out = false;   // joined asleep and has not moved since
  bool woken = false;      // woken or given a velocity before it first joined: joins awake
  int waiting_parts = 0;   // its solid colliders still waiting to join; it joins with the last
  int dynamic_index = -1;  // in the world's dynamic bodies
  int64_t meant_step = 0;  // the step it would have joined in without waiting
  int list_index = -1, dirty_index = -1;
  Mat4 seen;
  int64_t changed_step = -1;
  std::vector<PhysicsPartner> partners;  // of its Bullet body in the broadphase's pairs
};

// Two colliders whose Bullet objects are near each other, at least one of them a trigger.
// It outlives the Bullet objects (a flag switch re-adds them) and holds what was reported.
struct PhysicsPairRecord {
  PhysicsColliderEntry* a = nullptr;  // reported first: the trigger, or the one that moves
  PhysicsColliderEntry* b = nullptr;
  uint32_t slot_a = 0, slot_b = 0;  // where a's and b's lists of records hold it
  uint64_t serial = 0;
  uint32_t generation = 0;
  btVector3 guess{0, 0, 0};  // where b lay from a at the last test, to start the next
  bool live = false;
  bool in_broadphase = false;  // their bounding boxes overlap
  bool fresh = false;          // new or re-added: test it even if nothing moved
  bool touching = false;       // the volumes overlap
  bool reported = false;       // what the last event told
};

class PhysicsDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  // Trigger pairs are left to the trigger pass, which tests only the pairs that moved.
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// Bullet's pair cache, which would look through every pair in the world to find the few of an
// object that leaves it: each Bullet object of ours keeps its partners, and those are looked up.
class PhysicsPairCache : public btHashedOverlappingPairCache {
 public:
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
};

class PhysicsDynamicsWorld;

// Bullet's islands, found without its two walks over every object of the world a step: only
// the rigid bodies take part (the static tiles and tufts never join an island), and the
// moving ones are numbered in the order of the world's object array, as Bullet numbers them,
// so that the islands and the solver's order come out the same.
class PhysicsIslandManager : public btSimulationIslandManager {
 public:
  explicit PhysicsIslandManager(const PhysicsDynamicsWorld& world) : world_(world) {}
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
  void storeIslandActivationState(btCollisionWorld* world) override;

 private:
  const PhysicsDynamicsWorld& world_;
  std::vector<btRigidBody*> moving_;    // by their index in the world's array
  std::vector<btRigidBody*> by_index_;  // scratch for listing them: each at its index, or null
  uint64_t moving_at_ = ~uint64_t{0};   // the world's objectChanges() when moving_ was listed
};

// Bullet's world, minus its walks over objects that cannot move: it would predict the motion
// of every sleeping body each step, look at every static object's bounds (we refresh the
// bounds of the static things we move ourselves), and look through every object for the
// kinematic ones and for islands. Every body of ours is a non-static rigid body, whose
// kinematic flag changes only while it is out of the world.
class PhysicsDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  PhysicsDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                       btCollisionConfiguration* config);
  void updateAabbs() override;
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

  const btAlignedObjectArray<btRigidBody*>& nonStaticBodies() const { return m_nonStaticRigidBodies; }
  // Counts the objects that came and went: a removal moves the last object of the world's
  // array into the freed place.
  uint64_t objectChanges() const { return object_changes_; }

 protected:
  void predictUnconstraintMotion(btScalar dt) override;
  void saveKinematicState(btScalar dt) override;

 private:
  void NoteAdded(btRigidBody* body);

  uint64_t object_changes_ = 0;
  // Where each body stands in m_nonStaticRigidBodies: Bullet looks a body up there from the
  // front, which made taking 2,000 bodies out cost 2,000 times 1,000 looks.
  std::unordered_map<const btRigidBody*, int> body_index_;
};

struct PhysicsWorld::Impl : btOverlapFilterCallback, btOverlappingPairCallback {
  Impl();
  ~Impl() override;

  void AddCollider(Collider* c);
  void RemoveCollider(PhysicsColliderEntry* e);
  void MarkColliderDirty(PhysicsColliderEntry* e);
  void AddBody(Rigidbody* rb);
  void RemoveBody(PhysicsBodyEntry* b);
  void MarkBodyDirty(PhysicsBodyEntry* b);
  void Step(float dt);

  // btOverlapFilterCallback: who pairs with whom.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  // btOverlappingPairCallback: the broadphase reports pairs that appear and disappear.
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
  void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

  // Bullet, in construction order. Its pools of contact manifolds and collision algorithms
  // hold 4096 each by default (4.4 MB); a stage of ours uses under 500, and past a pool
  // Bullet takes more from the heap.
  static btDefaultCollisionConstructionInfo Pools() {
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return pools;
  }
  btDefaultCollisionConfiguration config{Pools()};
  PhysicsDispatcher dispatcher{&config};
  PhysicsPairCache pairs;
  btDbvtBroadphase broadphase{&pairs};
  btSequentialImpulseConstraintSolver solver;
  PhysicsDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape placeholder{0.5f};  // the shape of a body without solid colliders

  std::vector<std::unique_ptr<PhysicsColliderEntry>> colliders;
  std::vector<std::unique_ptr<PhysicsBodyEntry>> bodies;
  std::vector<PhysicsColliderEntry*> dirty_colliders;
  std::vector<PhysicsBodyEntry*> dirty_bodies;
  // Colliders that nothing can meet yet, waiting to join, oldest first; a slot of one that
  // stopped waiting is null. At most joins_per_step of them join in a step, less those that
  // joined at once or left since the last turn (an eighth of it at least).
  std::vector<PhysicsColliderEntry*> waiting;
  size_t waiting_head = 0;
  int waiting_count = 0;
  int changed_since_turn = 0;
  int64_t joined_in_turn = 0;
  int joins_per_step = PhysicsWorld::kDefaultJoinsPerStep;
  std::vector<std::unique_ptr<PhysicsNodeWatch>> watches;
  std::vector<PhysicsNodeWatch*> moved;  // watches whose node moved since the last sync
  std::vector<PhysicsPairRecord> records;
  std::vector<uint32_t> free_records;
  struct Event {
    uint32_t record, generation;
    bool enter;
    uint64_t serial;
  };
  std::vector<Event> events;
  struct Hull {
    std::weak_ptr<const Mesh> mesh;
    uint64_t version = 0;
    std::vector<btVector3> points;
  };
  std::unordered_map<const Mesh*, Hull> hulls;

  int64_t step = 0, simulated_steps = 0, joins = 0;
  int64_t last_solid_step = -1;  // of any static collider
  // In the world with solid colliders: the bodies a change around them can wake.
  std::vector<PhysicsBodyEntry*> dynamic_bodies;
  uint64_t next_serial = 0;
  float damping_dt = 0.02f;
  bool stirred = true;  // a body may move in the next step: it is awake or was woken or moved
  bool tearing_down = false;

 private:
  PhysicsNodeWatch* Watch(Node* node);
  void Unwatch(PhysicsNodeWatch* w);
  void SyncCollider(PhysicsColliderEntry* e, const Mat4& m);
  void SyncBody(PhysicsBodyEntry* b, const Mat4& m);
  void SyncFromNodes();
  void ApplyPending();
  // Whether the collider may wait for its turn to join (and the laid-out body it joins with).
  bool MayWait(const PhysicsColliderEntry* e, PhysicsBodyEntry*& with) const;
  bool LaidOut(const PhysicsBodyEntry* b) const;
  void Enqueue(PhysicsColliderEntry* e, PhysicsBodyEntry* with);
  void Dequeue(PhysicsColliderEntry* e);
  void StopWaitingWith(PhysicsColliderEntry* e);
  void AdmitWaiting();
  std::vector<PhysicsColliderEntry*> WaitingParts(const PhysicsBodyEntry* b) const;
  void AttachWaitingParts(PhysicsBodyEntry* b);
  void Attach(PhysicsColliderEntry* e);
  void Detach(PhysicsColliderEntry* e);
  bool BuildShape(PhysicsColliderEntry* e);
  void FitShape(PhysicsColliderEntry* e, Vec3 scale);
  const std::vector<btVector3>* HullPoints(const MeshPtr& mesh);
  void AddOwnObject(PhysicsColliderEntry* e);
  PhysicsBodyEntry* FindBody(const Collider* c) const;
  void RebuildBody(PhysicsBodyEntry* b);
  void ApplyBodySettings(PhysicsBodyEntry* b);
  void DetachBody(PhysicsBodyEntry* b);
  void WriteBack();
  void FindTriggerChanges();
  void DeliverEvents();
  bool Touching(PhysicsPairRecord& r) const;
  // Wakes the bodies near `obj`; bodies laid out asleep only when `wakes_laid_out` (their
  // static support or something static near them changed, not a body that left or joined).
  void WakeAround(const btCollisionObject* obj, bool wakes_laid_out = true);
  // A static solid volume came, went or moved: bodies laid out near it must not sleep.
  void SolidChanged(PhysicsColliderEntry* e);
  // Whether a static solid volume near the body changed after the step it was meant to join in.
  bool SupportChangedWhileWaiting(const PhysicsBodyEntry* b);
  btTransform OwnTransform(const PhysicsColliderEntry* e) const;
  btTransform PartTransform(const PhysicsBodyEntry* b, const PhysicsColliderEntry* e) const;

  template <class Fn>
  void ForEachColliderPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, Fn&& fn);
  int FindRecord(const PhysicsColliderEntry* c, const PhysicsColliderEntry* d) const;
  uint32_t CreateRecord(PhysicsColliderEntry* c, PhysicsColliderEntry* d);
  void FreeRecord(uint32_t index);
  void UnlistRecord(PhysicsColliderEntry* e, uint32_t slot);
};

}  // namespace zl
