// The physics world: Bullet objects for colliders and bodies, their sync with the nodes, and
// the trigger pass that turns overlaps of volumes into enter and leave events.
#include "platform/physics/world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

#include "platform/core/log.h"

namespace zl {
namespace {

// Broadphase groups. Pairs form only where something can happen: a dynamic body touches
// anything solid or a trigger; a trigger meets anything, as long as one of the two moves.
// Static things never pair with each other, so thousands of tufts cost nothing until a
// moving trigger comes near.
enum Group : int {
  kDynamic = 1 << 0,
  kKinematic = 1 << 1,
  kFixedSolid = 1 << 2,
  kMovingSolid = 1 << 3,
  kFixedTrigger = 1 << 4,
  kMovingTrigger = 1 << 5,
  kAll = (1 << 6) - 1,
};
constexpr int MaskOf(int group) {
  switch (group) {
    case kDynamic:
      return kAll;
    case kKinematic:
      return kDynamic | kFixedTrigger | kMovingTrigger;
    case kFixedSolid:
      return kDynamic | kMovingTrigger;
    case kMovingSolid:
      return kDynamic | kFixedTrigger | kMovingTrigger;
    case kFixedTrigger:
      return kDynamic | kKinematic | kMovingSolid | kMovingTrigger;
    case kMovingTrigger:
      return kAll;
    default:
      return 0;
  }
}

// Which of our entries a Bullet object stands for.
enum SlotKind : int { kNoSlot = 0, kColliderSlot = 1, kBodySlot = 2 };

constexpr btScalar kHullMargin = 0.01f;  // Bullet's 0.04 would swell small hulls visibly
constexpr btScalar kMaxBoxMargin = 0.04f;
constexpr btScalar kMinHalfExtent = 0.0005f;
constexpr btScalar kWakeSlack = 0.05f;

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 ToZl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat ToZl(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Poses closer than float noise of a few products count as the same.
bool SamePose(const btTransform& a, const btTransform& b) {
  constexpr btScalar kTolerance2 = 1e-10f;
  const btMatrix3x3 &ra = a.getBasis(), &rb = b.getBasis();
  return (a.getOrigin() - b.getOrigin()).length2() < kTolerance2 && (ra[0] - rb[0]).length2() < kTolerance2 &&
         (ra[1] - rb[1]).length2() < kTolerance2 && (ra[2] - rb[2]).length2() < kTolerance2;
}

// A cylinder about y of these half extents, scaled so, has a round cross-section.
bool Circular(Vec3 half, Vec3 scale) {
  float rx = std::fabs(half.x * scale.x), rz = std::fabs(half.z * scale.z);
  return std::fabs(rx - rz) <= 1e-5f * std::max(rx, rz);
}

// Bit for bit: a pose written again with the same floats has not moved (a value comparison would
// call a NaN pose moved on every step).
bool SameMatrix(const Mat4& a, const Mat4& b) {
  return std::memcmp(a.m, b.m, sizeof a.m) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

btTransform NodePose(const Node* n) { return btTransform(ToBt(n->rotation()), ToBt(n->position())); }

PhysicsColliderEntry* ColliderOf(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderSlot ? static_cast<PhysicsColliderEntry*>(o->getUserPointer()) : nullptr;
}
PhysicsBodyEntry* BodyOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kBodySlot) return static_cast<PhysicsBodyEntry*>(o->getUserPointer());
  if (auto* e = ColliderOf(o)) return e->body;
  return nullptr;
}
const btCollisionObject* ObjectOf(const btBroadphaseProxy* p) {
  return static_cast<const btCollisionObject*>(p->m_clientObject);
}

template <class T>
void SwapRemove(std::vector<T*>& list, T* item, int T::*index) {
  int i = item->*index;
  if (i < 0) return;
  list[static_cast<size_t>(i)] = list.back();
  list[static_cast<size_t>(i)]->*index = i;
  list.pop_back();
  item->*index = -1;
}

template <class T>
void EraseValue(std::vector<T>& list, const T& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) {
    *it = list.back();
    list.pop_back();
  }
}

// Delivers one event to every active and enabled component of `self`'s node, as long as
// both colliders live (a handler may destroy either).
void DeliverToNode(Collider* self, Collider* other, bool enter, const Ref<Collider>& self_ref,
                   const Ref<Collider>& other_ref) {
  Node* node = self->node();
  Ref<Node> node_ref(node);
  for (size_t i = 0;; ++i) {
    if (!node_ref || !self_ref || !other_ref) return;
    const auto& comps = node->components();
    if (i >= comps.size()) return;
    Component* c = comps[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    if (enter)
      c->OnTriggerEnter(other);
    else
      c->OnTriggerLeave(other);
  }
}

void DeliverPair(Collider* a, Collider* b, bool enter) {
  Ref<Collider> ra(a), rb(b);
  DeliverToNode(a, b, enter, ra, rb);
  if (ra && rb) DeliverToNode(b, a, enter, rb, ra);
}

}  // namespace

bool PhysicsDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
  return btCollisionDispatcher::needsCollision(a, b);
}

namespace {
// The partners of a Bullet object of ours in the broadphase's pairs.
std::vector<PhysicsPartner>& PartnersOf(const btBroadphaseProxy* p) {
  const btCollisionObject* o = ObjectOf(p);
  if (o->getUserIndex() == kBodySlot) return static_cast<PhysicsBodyEntry*>(o->getUserPointer())->partners;
  return static_cast<PhysicsColliderEntry*>(o->getUserPointer())->partners;
}

// Pairs the two objects in their lists of partners.
void Partner(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  std::vector<PhysicsPartner>& l0 = PartnersOf(p0);
  std::vector<PhysicsPartner>& l1 = PartnersOf(p1);
  l0.push_back({p1, static_cast<uint32_t>(l1.size())});
  l1.push_back({p0, static_cast<uint32_t>(l0.size() - 1)});
}

// Takes slot `i` out of `list`: its last partner fills it, and that partner's own list learns.
void Unlist(std::vector<PhysicsPartner>& list, uint32_t i) {
  list[i] = list.back();
  list.pop_back();
  if (i < list.size()) PartnersOf(list[i].proxy)[list[i].mirror].mirror = i;
}

// Unpairs the two objects, looking through the shorter list only. Each list holds the other
// object once, so taking it out of one list moves nothing in the other.
void Unpartner(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  std::vector<PhysicsPartner>& l0 = PartnersOf(p0);
  std::vector<PhysicsPartner>& l1 = PartnersOf(p1);
  bool from_first = l0.size() <= l1.size();
  std::vector<PhysicsPartner>& near = from_first ? l0 : l1;
  std::vector<PhysicsPartner>& far = from_first ? l1 : l0;
  const btBroadphaseProxy* other = from_first ? p1 : p0;
  for (uint32_t i = 0; i < near.size(); ++i)
    if (near[i].proxy == other) {
      uint32_t j = near[i].mirror;
      Unlist(near, i);
      Unlist(far, j);
      return;
    }
}
}  // namespace

void PhysicsPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  for (const PhysicsPartner& other : PartnersOf(proxy))
    if (btBroadphasePair* pair = findPair(proxy, other.proxy)) cleanOverlappingPair(*pair, dispatcher);
}

void PhysicsPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  std::vector<btBroadphaseProxy*> partners;  // each removal edits the list
  for (const PhysicsPartner& other : PartnersOf(proxy)) partners.push_back(other.proxy);
  for (btBroadphaseProxy* other : partners) removeOverlappingPair(proxy, other, dispatcher);
}

void PhysicsIslandManager::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
  const btAlignedObjectArray<btRigidBody*>& bodies = world_.nonStaticBodies();
  for (int i = 0; i < bodies.size(); ++i) {
    bodies[i]->setCompanionId(-1);
    bodies[i]->setHitFraction(1);
  }
  if (moving_at_ != world_.objectChanges()) {
    moving_at_ = world_.objectChanges();
    // Placed by their index, then read in order: cheaper than sorting them.
    by_index_.assign(static_cast<size_t>(world->getNumCollisionObjects()), nullptr);
    for (int i = 0; i < bodies.size(); ++i)
      if (!bodies[i]->isStaticOrKinematicObject())
        by_index_[static_cast<size_t>(bodies[i]->getWorldArrayIndex())] = bodies[i];
    moving_.clear();
    for (btRigidBody* body : by_index_)
      if (body) moving_.push_back(body);
  }
  for (size_t i = 0; i < moving_.size(); ++i) moving_[i]->setIslandTag(static_cast<int>(i));
  initUnionFind(static_cast<int>(moving_.size()));
  findUnions(dispatcher, world);
}

void PhysicsIslandManager::storeIslandActivationState(btCollisionWorld*) {
  btUnionFind& islands = getUnionFind();
  for (size_t i = 0; i < moving_.size(); ++i) {
    int index = static_cast<int>(i);
    moving_[i]->setIslandTag(islands.find(index));
    islands.getElement(index).m_sz = moving_[i]->getWorldArrayIndex();  // where the island pass finds it
    moving_[i]->setCompanionId(-1);
  }
  const btAlignedObjectArray<btRigidBody*>& bodies = world_.nonStaticBodies();
  for (int i = 0; i < bodies.size(); ++i)
    if (bodies[i]->isStaticOrKinematicObject()) {
      bodies[i]->setIslandTag(-1);
      bodies[i]->setCompanionId(-2);
    }
}

PhysicsDynamicsWorld::PhysicsDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                           btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // The world frees its island manager as Bullet allocated it.
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  m_islandManager = new (btAlignedAlloc(sizeof(PhysicsIslandManager), 16)) PhysicsIslandManager(*this);
}

void PhysicsDynamicsWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  ++object_changes_;
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
}

void PhysicsDynamicsWorld::removeCollisionObject(btCollisionObject* o) {
  ++object_changes_;
  btDiscreteDynamicsWorld::removeCollisionObject(o);
}

void PhysicsDynamicsWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  NoteAdded(body);
}

void PhysicsDynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  NoteAdded(body);
}

void PhysicsDynamicsWorld::NoteAdded(btRigidBody* body) {
  const int last = m_nonStaticRigidBodies.size() - 1;
  if (last >= 0 && m_nonStaticRigidBodies[last] == body) body_index_[body] = last;
}

// Bullet adds a body through addCollisionObject, but takes it out without it. As Bullet does,
// the last body takes the place of the one that leaves, so the order stays Bullet's own.
void PhysicsDynamicsWorld::removeRigidBody(btRigidBody* body) {
  ++object_changes_;
  if (auto it = body_index_.find(body); it != body_index_.end()) {
    const int at = it->second, last = m_nonStaticRigidBodies.size() - 1;
    body_index_.erase(it);
    if (at != last) {
      m_nonStaticRigidBodies.swap(at, last);
      body_index_[m_nonStaticRigidBodies[at]] = at;
    }
    m_nonStaticRigidBodies.pop_back();
  }
  // Past btDiscreteDynamicsWorld's, which would come back here for a rigid body.
  btCollisionWorld::removeCollisionObject(body);  // NOLINT(bugprone-parent-virtual-call)
}

void PhysicsDynamicsWorld::saveKinematicState(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(dt);
  }
}

void PhysicsDynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // A body without solid colliders pairs with nothing: its bounds would never be asked.
    if (body->isActive() && body->getBroadphaseHandle()->m_collisionFilterGroup != 0) updateSingleAabb(body);
  }
}

void PhysicsDynamicsWorld::predictUnconstraintMotion(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
    body->applyDamping(dt);
    body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
  }
}

PhysicsWorld::Impl::Impl() {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Only awake objects need new bounds; we refresh the static ones we move ourselves.
  world.setForceUpdateAllAabbs(false);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(this);
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(this);
}

PhysicsWorld::Impl::~Impl() {
  tearing_down = true;
  for (auto& e : colliders) {
    if (e->object && e->object->getBroadphaseHandle()) world.removeCollisionObject(e->object.get());
    e->collider->entry_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->in_world) world.removeRigidBody(b->body.get());
    b->rigidbody->entry_ = nullptr;
  }
  for (auto& w : watches) w->node->RemoveTransformListener(w.get());
}

// ---- Joining and leaving ----

void PhysicsWorld::Impl::AddCollider(Collider* c) {
  auto e = std::make_unique<PhysicsColliderEntry>();
  e->world = this;
  e->collider = c;
  e->serial = next_serial++;
  e->list_index = static_cast<int>(colliders.size());
  e->no_body_above = !FindBody(c);  // looked up now, while the new node is fresh in the cache
  c->entry_ = e.get();
  colliders.push_back(std::move(e));
  MarkColliderDirty(c->entry_);
}

void PhysicsWorld::Impl::MarkColliderDirty(PhysicsColliderEntry* e) {
  if (e->dirty) return;
  e->dirty = true;
  e->dirty_index = static_cast<int>(dirty_colliders.size());
  dirty_colliders.push_back(e);
}

void PhysicsWorld::Impl::RemoveCollider(PhysicsColliderEntry* e) {
  changed_since_turn += e->present ? 1 : 0;
  Detach(e);
  Dequeue(e);
  if (e->dirty) SwapRemove(dirty_colliders, e, &PhysicsColliderEntry::dirty_index);
  // End its pairs; the leave events go out once the world no longer holds it.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> leaves;
  while (!e->records.empty()) {
    uint32_t index = e->records.back();
    PhysicsPairRecord& r = records[index];
    if (r.reported) leaves.emplace_back(r.a->collider, r.b->collider);
    FreeRecord(index);
  }
  Collider* c = e->collider;
  c->entry_ = nullptr;
  int i = e->list_index;
  colliders[static_cast<size_t>(i)] = std::move(colliders.back());
  colliders[static_cast<size_t>(i)]->list_index = i;
  colliders.pop_back();  // frees the entry
  for (auto& [a, b] : leaves)
    if (a && b) DeliverPair(a.get(), b.get(), false);
}

void PhysicsWorld::Impl::AddBody(Rigidbody* rb) {
  auto b = std::make_unique<PhysicsBodyEntry>();
  b->world = this;
  b->rigidbody = rb;
  btRigidBody::btRigidBodyConstructionInfo info(rb->mass_, nullptr, &placeholder);
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserIndex(kBodySlot);
  b->body->setUserPointer(b.get());
  b->body->setLinearVelocity(ToBt(rb->velocity_));
  b->body->setAngularVelocity(ToBt(rb->angular_velocity_));
  b->list_index = static_cast<int>(bodies.size());
  b->meant_step = step + 1;
  rb->entry_ = b.get();
  bodies.push_back(std::move(b));
  MarkBodyDirty(rb->entry_);
  // Colliders below that belonged elsewhere (or nowhere) may now belong to this body.
  std::vector<Collider*> below;
  rb->node()->GetComponentsInChildren<Collider>(below, false);
  for (Collider* c : below)
    if (c->entry_) {
      c->entry_->no_body_above = false;
      MarkColliderDirty(c->entry_);
    }
}

void PhysicsWorld::Impl::MarkBodyDirty(PhysicsBodyEntry* b) {
  if (b->dirty) return;
  b->dirty = true;
  b->dirty_index = static_cast<int>(dirty_bodies.size());
  dirty_bodies.push_back(b);
}

void PhysicsWorld::Impl::RemoveBody(PhysicsBodyEntry* b) {
  DetachBody(b);
  // Its colliders waiting to join it wait no more: they find another body or join as static.
  for (PhysicsColliderEntry* e : WaitingParts(b)) {
    Dequeue(e);
    MarkColliderDirty(e);
  }
  Rigidbody* rb = b->rigidbody;
  rb->velocity_ = ToZl(b->body->getLinearVelocity());
  rb->angular_velocity_ = ToZl(b->body->getAngularVelocity());
  // Its colliders stay in the world: they find another body or become static.
  for (PhysicsColliderEntry* e : b->parts) {
    changed_since_turn += e->present ? 1 : 0;
    e->body = nullptr;
    e->present = false;
    MarkColliderDirty(e);
  }
  for (PhysicsColliderEntry* e : b->riders) {
    e->body = nullptr;
    MarkColliderDirty(e);
  }
  if (b->dirty) SwapRemove(dirty_bodies, b, &PhysicsBodyEntry::dirty_index);
  rb->entry_ = nullptr;
  int i = b->list_index;
  bodies[static_cast<size_t>(i)] = std::move(bodies.back());
  bodies[static_cast<size_t>(i)]->list_index = i;
  bodies.pop_back();
}

// The nearest enabled body on the collider's node or above it. Looked up for each of a lawn's
// thousands of tufts, by type rather than by a cast (a failing dynamic_cast is slow).
PhysicsBodyEntry* PhysicsWorld::Impl::FindBody(const Collider* c) const {
  const TypeInfo* body_type = &Rigidbody::StaticType();
  for (const Node* n = c->node(); n; n = n->parent())
    for (const auto& comp : n->components())
      if (&comp->Type() == body_type)
        if (PhysicsBodyEntry* b = static_cast<Rigidbody*>(comp.get())->entry_) return b;
  return nullptr;
}

// Takes the collider's volume out of Bullet; its pairs stay, waiting for it to come back.
void PhysicsWorld::Impl::Detach(PhysicsColliderEntry* e) {
  bool part = e->body && !e->object;
  if (e->object) {
    if (e->object->getBroadphaseHandle()) {
      if (!e->trigger) {
        WakeAround(e->object.get());
        SolidChanged(e);
      }
      world.removeCollisionObject(e->object.get());
    }
    e->object.reset();
  }
  if (PhysicsBodyEntry* b = e->body) {
    if (part) {
      DetachBody(b);
      EraseValue(b->parts, e);
      MarkBodyDirty(b);
    } else {
      EraseValue(b->riders, e);
    }
    e->body = nullptr;
  }
  if (PhysicsNodeWatch* w = e->watch) {
    EraseValue(w->colliders, e);
    e->watch = nullptr;
    Unwatch(w);
  }
  e->present = false;
}

void PhysicsWorld::Impl::Attach(PhysicsColliderEntry* e) {
  Detach(e);
  Collider* c = e->collider;
  Node* node = c->node();
  const Mat4& m = node->LocalToWorld();
  if (e->changed_step >= 0 && !SameMatrix(m, e->seen)) e->moving = true;
  e->seen = m;
  e->trigger = c->is_trigger_;
  if (!BuildShape(e)) return;
  for (uint32_t index : e->records) records[index].fresh = true;
  e->changed_step = step;
  e->present = true;
  ++joins;
  e->watch = Watch(node);
  e->watch->colliders.push_back(e);
  PhysicsBodyEntry* b = e->no_body_above ? nullptr : FindBody(c);
  e->body = b;
  if (b && !e->trigger) {
    DetachBody(b);  // its compound is rebuilt before the step
    b->parts.push_back(e);
    MarkBodyDirty(b);
    return;
  }
  if (b) {
    b->riders.push_back(e);
    e->moving = true;
  }
  AddOwnObject(e);
}

void PhysicsWorld::Impl::AddOwnObject(PhysicsColliderEntry* e) {
  e->object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = e->object.get();
  o->setCollisionShape(e->shape.get());
  o->setUserIndex(kColliderSlot);
  o->setUserPointer(e);
  o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                       (e->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  o->setWorldTransform(OwnTransform(e));
  o->setActivationState(ISLAND_SLEEPING);  // like any static object; we track its moves
  int group = e->trigger ? (e->moving ? kMovingTrigger : kFixedTrigger) : (e->moving ? kMovingSolid : kFixedSolid);
  world.addCollisionObject(o, group, MaskOf(group));
  if (!e->trigger) WakeAround(o);
}

bool PhysicsWorld::Impl::BuildShape(PhysicsColliderEntry* e) {
  e->shape.reset();
  Collider* c = e->collider;
  ColliderShape spec = c->Shape();
  e->kind = spec.kind;
  e->center = spec.center;
  e->scale = c->node()->lossyScale();
  if (spec.kind == ColliderShape::Kind::Cylinder && !Circular(Abs(spec.size) * 0.5f, e->scale))
    spec.kind = e->kind = ColliderShape::Kind::ConvexHull;  // an elliptic cylinder is its mesh's hull
  switch (spec.kind) {
    case ColliderShape::Kind::Box:
      e->box_half = Abs(spec.size) * 0.5f;
      e->shape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
      break;
    case ColliderShape::Kind::Cylinder:
      e->box_half = Abs(spec.size) * 0.5f;
      e->shape = std::make_unique<btCylinderShape>(btVector3(1, 1, 1));
      break;
    case ColliderShape::Kind::ConvexHull: {
      const std::vector<btVector3>* points = HullPoints(spec.mesh);
      if (!points) {
        Log::Error(c->Type().name + " on \"" + c->node()->Path() + "\": its mesh has no vertices");
        return false;
      }
      auto hull = std::make_unique<btConvexHullShape>(&(*points)[0].x(), static_cast<int>(points->size()),
                                                      static_cast<int>(sizeof(btVector3)));
      hull->setMargin(kHullMargin);
      e->shape = std::move(hull);
      break;
    }
    case ColliderShape::Kind::None:
      Log::Error(c->Type().name + " on \"" + c->node()->Path() +
                 "\" has no volume: give it a \"mesh\" (a primitive name) or a MeshFilter with a mesh");
      return false;
  }
  FitShape(e, e->scale);
  return true;
}

// Sizes the shape for the node's world scale, keeping the same Bullet shape object.
void PhysicsWorld::Impl::FitShape(PhysicsColliderEntry* e, Vec3 scale) {
  e->scale = scale;
  Vec3 s = Abs(scale);
  if (e->kind == ColliderShape::Kind::Box || e->kind == ColliderShape::Kind::Cylinder) {
    if (e->kind == ColliderShape::Kind::Cylinder && !Circular(e->box_half, scale))
      MarkColliderDirty(e);  // rebuilt as a hull before the next step
    auto* shape = static_cast<btConvexInternalShape*>(e->shape.get());
    btVector3 half = ToBt(Scale(e->box_half, s));
    half.setMax(btVector3(kMinHalfExtent, kMinHalfExtent, kMinHalfExtent));
    // Bullet keeps the margin of a box or cylinder inside its extents; small ones need a smaller one.
    btScalar margin = std::min(kMaxBoxMargin, half[half.minAxis()] * 0.25f);
    shape->setMargin(margin);
    shape->setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
  } else {
    e->shape->setLocalScaling(ToBt(s));
  }
}

const std::vector<btVector3>* PhysicsWorld::Impl::HullPoints(const MeshPtr& mesh) {
  if (!mesh || mesh->vertices.empty()) return nullptr;
  Hull& h = hulls[mesh.get()];
  if (h.mesh.lock() == mesh && h.version == mesh->version && !h.points.empty()) return &h.points;
  std::vector<Vec3> unique = mesh->vertices;
  std::sort(unique.begin(), unique.end(),
            [](Vec3 a, Vec3 b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  btConvexHullShape full;
  for (Vec3 v : unique) full.addPoint(ToBt(v), false);
  full.recalcLocalAabb();
  full.optimizeConvexHull();  // keeps only the points on the hull
  h.mesh = mesh;
  h.version = mesh->version;
  h.points.assign(full.getUnscaledPoints(), full.getUnscaledPoints() + full.getNumPoints());
  return h.points.empty() ? nullptr : &h.points;
}

btTransform PhysicsWorld::Impl::OwnTransform(const PhysicsColliderEntry* e) const {
  const Node* n = e->collider->node();
  Quat r = n->rotation();
  return btTransform(ToBt(r), ToBt(n->position() + r * Scale(e->center, e->scale)));
}

btTransform PhysicsWorld::Impl::PartTransform(const PhysicsBodyEntry* b, const PhysicsColliderEntry* e) const {
  return NodePose(b->rigidbody->node()).inverse() * OwnTransform(e);
}

// ---- Bodies ----

void PhysicsWorld::Impl::DetachBody(PhysicsBodyEntry* b) {
  if (!b->in_world) return;
  btRigidBody* body = b->body.get();
  // A body still lying where it was laid out has never touched a body that could rest on it
  // (a touch would have woken it), and laid-out neighbours are not woken anyway.
  if (!b->parts.empty() && !b->laid_out) WakeAround(body, false);
  SwapRemove(dynamic_bodies, b, &PhysicsBodyEntry::dynamic_index);
  world.removeRigidBody(body);
  b->in_world = false;
  if (PhysicsNodeWatch* w = b->watch) {
    w->body = nullptr;
    b->watch = nullptr;
    Unwatch(w);
  }
  body->setCollisionShape(&placeholder);
  b->compound.reset();
}

void PhysicsWorld::Impl::RebuildBody(PhysicsBodyEntry* b) {
  DetachBody(b);
  Rigidbody* rb = b->rigidbody;
  btRigidBody* body = b->body.get();
  b->scale = rb->node()->lossyScale();
  for (PhysicsColliderEntry* e : b->parts) {
    const Node* n = e->collider->node();
    e->seen = n->LocalToWorld();
    Vec3 s = n->lossyScale();
    if (!(s == e->scale)) FitShape(e, s);
    e->part_transform = PartTransform(b, e);
    e->changed_step = step;
  }
  btCollisionShape* shape = &placeholder;
  if (b->parts.size() == 1 && SamePose(b->parts[0]->part_transform, btTransform::getIdentity())) {
    // The common case, one collider centred on the body's node: no compound in between.
    b->parts[0]->part_transform.setIdentity();
    shape = b->parts[0]->shape.get();
  } else if (!b->parts.empty()) {
    b->compound = std::make_unique<btCompoundShape>(b->parts.size() > 4, static_cast<int>(b->parts.size()));
    for (PhysicsColliderEntry* e : b->parts) b->compound->addChildShape(e->part_transform, e->shape.get());
    shape = b->compound.get();
  }
  body->setCollisionShape(shape);
  ApplyBodySettings(b);
  btTransform pose = NodePose(rb->node());
  body->setWorldTransform(pose);
  body->setInterpolationWorldTransform(pose);
  b->seen = rb->node()->LocalToWorld();
  int group = b->parts.empty() ? 0 : (rb->is_kinematic_ ? kKinematic : kDynamic);
  world.addRigidBody(body, group, MaskOf(group));
  if (group == kDynamic) {
    b->dynamic_index = static_cast<int>(dynamic_bodies.size());
    dynamic_bodies.push_back(b);
  }
  b->in_world = true;
  b->watch = Watch(rb->node());
  b->watch->body = b;
  b->was_active = true;
  b->changed_step = step;
  if (LaidOut(b) && !b->parts.empty() && !SupportChangedWhileWaiting(b)) {
    body->setActivationState(ISLAND_SLEEPING);
    b->was_active = false;
    b->laid_out = true;
  } else if (!b->parts.empty()) {
    WakeAround(body, false);
  }
  if (!b->parts.empty()) rb->joined_ = true;
}

// Mass, kinematic flag, gravity, drag and frozen axes, from the component.
void PhysicsWorld::Impl::ApplyBodySettings(PhysicsBodyEntry* b) {
  Rigidbody* rb = b->rigidbody;
  btRigidBody* body = b->body.get();
  bool kinematic = rb->is_kinematic_;
  btScalar mass = kinematic ? 0 : std::max(rb->mass_, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) body->getCollisionShape()->calculateLocalInertia(mass, inertia);
  body->setMassProps(mass, inertia);
  int flags =
      body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  stirred = true;
  body->setDeactivationTime(0);
  bool gravity = rb->use_gravity_ && !kinematic;
  body->setFlags(gravity ? body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body->setGravity(gravity ? world.getGravity() : btVector3(0, 0, 0));
  // Bullet's damping d keeps (1 - d)^dt of the velocity per step; ours keeps 1 / (1 + drag dt).
  auto damping = [this](float drag) {
    if (drag <= 0) return 0.0f;
    return Clamp01(1.0f - std::pow(1.0f + drag * damping_dt, -1.0f / damping_dt));
  };
  body->setDamping(damping(rb->drag_), damping(rb->angular_drag_));
  int c = rb->constraints_;
  body->setLinearFactor(
      btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
  body->setAngularFactor(
      btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
  body->updateInertiaTensor();
}

// Wakes the bodies with solid colliders whose volumes in the broadphase come near `obj`'s.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject* obj, bool wakes_laid_out) {
  const btBroadphaseProxy* p = obj->getBroadphaseHandle();
  if (!p || dynamic_bodies.empty()) return;  // a stage being built: nothing to wake yet
  struct Waker : btBroadphaseAabbCallback {
    void Wake(PhysicsBodyEntry* b) const {
      if (b->laid_out && !wakes_laid_out) return;
      b->body->activate(true);
      *stirred = true;
    }
    bool process(const btBroadphaseProxy* q) override {
      if (q->m_collisionFilterGroup == kDynamic) Wake(BodyOf(ObjectOf(q)));  // one of dynamic_bodies
      return true;
    }
    bool* stirred;
    bool wakes_laid_out;
  } waker;
  waker.stirred = &stirred;
  waker.wakes_laid_out = wakes_laid_out;
  btVector3 slack(kWakeSlack, kWakeSlack, kWakeSlack);
  btVector3 lo = p->m_aabbMin - slack, hi = p->m_aabbMax + slack;
  constexpr size_t kFewBodies = 32;
  if (dynamic_bodies.size() > kFewBodies) {
    broadphase.aabbTest(lo, hi, waker);
    return;
  }
  // A few bodies (a stage just laid out, or cleared): their volumes in the tree, one by one.
  btDbvtVolume around = btDbvtVolume::FromMM(lo, hi);
  for (size_t i = 0; i < dynamic_bodies.size(); ++i) {
    auto* q = static_cast<const btDbvtProxy*>(dynamic_bodies[i]->body->getBroadphaseHandle());
    if (Intersect(q->leaf->volume, around)) waker.Wake(dynamic_bodies[i]);
  }
}

void PhysicsWorld::Impl::SolidChanged(PhysicsColliderEntry* e) { e->solid_step = last_solid_step = step; }

// A body laid out at rest that waited to join must not sleep over a floor piece that opened
// or moved meanwhile: had it joined at once, the change would have woken it. A solid that
// came (a floor piece that closed again) leaves it lying as it was laid out.
bool PhysicsWorld::Impl::SupportChangedWhileWaiting(const PhysicsBodyEntry* b) {
  if (last_solid_step <= b->meant_step) return false;
  struct Finder : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* q) override {
      const PhysicsColliderEntry* e = ColliderOf(ObjectOf(q));
      found |= e && ((e->trigger && e->solid_step > since) || e->solid_moved_step > since);
      return !found;
    }
    int64_t since = 0;
    bool found = false;
  } finder;
  finder.since = b->meant_step;
  const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
  btVector3 slack(kWakeSlack, kWakeSlack, kWakeSlack);
  broadphase.aabbTest(p->m_aabbMin - slack, p->m_aabbMax + slack, finder);
  return finder.found;
}

// ---- The step ----

void PhysicsWorld::Impl::Step(float dt) {
  ++step;
  if (dt > 0 && dt != damping_dt) {  // drag is converted for the step length
    damping_dt = dt;
    for (auto& b : bodies) MarkBodyDirty(b.get());
  }
  SyncFromNodes();
  ApplyPending();
  // While every body sleeps and nothing woke one, Bullet would only walk its objects; the
  // broadphase still ends the pairs of what moved apart.
  if (stirred) {
    world.stepSimulation(dt, 0, dt);
    ++simulated_steps;
    WriteBack();
  } else {
    world.computeOverlappingPairs();
  }
  FindTriggerChanges();
  DeliverEvents();
}

// Nodes that game code moved carry their volumes along. Only the nodes that told us they
// moved are looked at, so thousands of static colliders cost nothing per step.
void PhysicsWorld::Impl::SyncFromNodes() {
  for (size_t i = 0; i < moved.size(); ++i) {
    PhysicsNodeWatch* w = moved[i];
    w->queued = false;
    const Mat4& m = w->node->LocalToWorld();  // also asks the node to tell the next move
    for (PhysicsColliderEntry* e : w->colliders) SyncCollider(e, m);
    if (w->body) SyncBody(w->body, m);
  }
  moved.clear();
}

void PhysicsWorld::Impl::SyncCollider(PhysicsColliderEntry* e, const Mat4& m) {
  if (e->dirty || !e->present || SameMatrix(m, e->seen)) return;
  e->seen = m;
  const Node* n = e->collider->node();
  Vec3 scale = n->lossyScale();
  if (!e->object) {  // a part: a new scale rebuilds its body, a move within the body moves the child
    PhysicsBodyEntry* b = e->body;
    if (!(scale == e->scale)) {
      MarkBodyDirty(b);
    } else if (n != b->rigidbody->node()) {
      btTransform t = PartTransform(b, e);
      if (!SamePose(t, e->part_transform)) {
        e->part_transform = t;
        if (b->compound) {
          auto at = std::find(b->parts.begin(), b->parts.end(), e) - b->parts.begin();
          b->compound->updateChildTransform(static_cast<int>(at), t);
          e->changed_step = step;
        } else {
          MarkBodyDirty(b);  // it needs a compound now
        }
      }
    }
    return;
  }
  if (!(scale == e->scale)) FitShape(e, scale);
  btCollisionObject* o = e->object.get();
  if (!e->trigger) WakeAround(o);
  o->setWorldTransform(OwnTransform(e));
  if (!e->moving) {  // from now on it pairs with other static things too
    e->moving = true;
    world.removeCollisionObject(o);
    int group = e->trigger ? kMovingTrigger : kMovingSolid;
    world.addCollisionObject(o, group, MaskOf(group));
  } else {
    world.updateSingleAabb(o);
  }
  if (!e->trigger) {
    WakeAround(o);
    SolidChanged(e);
    e->solid_moved_step = step;
  }
  e->changed_step = step;
}

void PhysicsWorld::Impl::SyncBody(PhysicsBodyEntry* b, const Mat4& m) {
  if (b->dirty || !b->in_world || SameMatrix(m, b->seen)) return;
  b->seen = m;
  const Node* n = b->rigidbody->node();
  if (!(n->lossyScale() == b->scale)) MarkBodyDirty(b);
  btRigidBody* body = b->body.get();
  btTransform pose = NodePose(n);
  body->setWorldTransform(pose);  // a kinematic body gets its velocity from the move
  if (!body->isKinematicObject()) {
    body->setInterpolationWorldTransform(pose);
    body->activate(true);
  }
  if (!body->isKinematicObject() || !b->parts.empty()) stirred = true;  // a bare kinematic body meets nothing
  b->changed_step = step;
}

// ---- Watching nodes ----

void PhysicsNodeWatch::OnTransformChanged(Node*) {
  if (queued) return;
  queued = true;
  world->moved.push_back(this);
}

PhysicsNodeWatch* PhysicsWorld::Impl::Watch(Node* node) {
  for (TransformListener* l = node->transformListeners(); l; l = l->nextListener())
    if (auto* w = dynamic_cast<PhysicsNodeWatch*>(l); w && w->world == this) return w;
  auto w = std::make_unique<PhysicsNodeWatch>();
  w->world = this;
  w->node = node;
  w->list_index = static_cast<int>(watches.size());
  node->AddTransformListener(w.get());
  node->LocalToWorld();  // so that the next move is told
  watches.push_back(std::move(w));
  return watches.back().get();
}

void PhysicsWorld::Impl::Unwatch(PhysicsNodeWatch* w) {
  if (!w->colliders.empty() || w->body) return;
  w->node->RemoveTransformListener(w);
  if (w->queued) EraseValue(moved, w);
  int i = w->list_index;
  watches[static_cast<size_t>(i)] = std::move(watches.back());
  watches[static_cast<size_t>(i)]->list_index = i;
  watches.pop_back();
}

void PhysicsWorld::Impl::ApplyPending() {
  std::vector<PhysicsColliderEntry*> arrivals;
  for (size_t i = 0; i < dirty_colliders.size(); ++i) {
    PhysicsColliderEntry* e = dirty_colliders[i];
    e->dirty = false;
    e->dirty_index = -1;
    PhysicsBodyEntry* with = nullptr;
    if (MayWait(e, with)) {
      if (e->wait_index < 0) arrivals.push_back(e);
      Enqueue(e, with);  // a waiting one keeps its place
      continue;
    }
    Dequeue(e);
    Attach(e);
    changed_since_turn += e->present ? 1 : 0;
  }
  dirty_colliders.clear();
  auto older = [](const PhysicsColliderEntry* x, const PhysicsColliderEntry* y) { return x->serial < y->serial; };
  if (!std::is_sorted(arrivals.begin(), arrivals.end(), older))  // new colliders come in order
    std::sort(arrivals.begin(), arrivals.end(), older);
  for (PhysicsColliderEntry* e : arrivals) {
    e->wait_index = static_cast<int>(waiting.size());
    waiting.push_back(e);
  }
  AdmitWaiting();
  for (size_t i = 0; i < dirty_bodies.size(); ++i) {
    PhysicsBodyEntry* b = dirty_bodies[i];
    if (b->waiting_parts > 0 && !LaidOut(b)) AttachWaitingParts(b);  // woken, or no longer laid out
    b->dirty = false;
    b->dirty_index = -1;
    if (b->waiting_parts == 0) RebuildBody(b);  // else it joins with its last part
  }
  dirty_bodies.clear();
}

// ---- Waiting to join ----

bool PhysicsWorld::Impl::LaidOut(const PhysicsBodyEntry* b) const {
  const Rigidbody* rb = b->rigidbody;
  return rb->start_asleep_ && !rb->joined_ && !rb->is_kinematic_ && !b->woken;
}

// A static trigger joining for the first time and the solid colliders of a body laid out at
// rest have nothing near them that moves until the player starts: they may wait. The rest
// (floors, bodies that fall or are driven, anything that switched a flag) joins at once.
bool PhysicsWorld::Impl::MayWait(const PhysicsColliderEntry* e, PhysicsBodyEntry*& with) const {
  if (joins_per_step <= 0) return false;
  const Collider* c = e->collider;
  with = nullptr;
  if (e->no_body_above && e->changed_step < 0) return c->is_trigger_;  // the lawn's tufts, at once
  with = FindBody(c);
  if (!with) return c->is_trigger_ && e->changed_step < 0;
  return !c->is_trigger_ && LaidOut(with);
}

// Puts the collider in the queue (the caller places a new one) or moves it to another body.
void PhysicsWorld::Impl::Enqueue(PhysicsColliderEntry* e, PhysicsBodyEntry* with) {
  if (e->wait_index < 0) ++waiting_count;
  if (e->waits_with == with) return;
  StopWaitingWith(e);
  e->waits_with = with;
  if (with) ++with->waiting_parts;
}

// A body joins once no collider of it waits any more.
void PhysicsWorld::Impl::StopWaitingWith(PhysicsColliderEntry* e) {
  PhysicsBodyEntry* b = e->waits_with;
  if (!b) return;
  e->waits_with = nullptr;
  if (--b->waiting_parts == 0) MarkBodyDirty(b);
}

void PhysicsWorld::Impl::Dequeue(PhysicsColliderEntry* e) {
  StopWaitingWith(e);
  if (e->wait_index < 0) return;
  waiting[static_cast<size_t>(e->wait_index)] = nullptr;
  e->wait_index = -1;
  --waiting_count;
}

void PhysicsWorld::Impl::AdmitWaiting() {
  // A step in which many colliders joined at once or left (a stage built, a floor switched
  // under a hole that jumped) lets fewer waiting ones in.
  int budget = joins_per_step > 0 ? std::max({1, joins_per_step / 8, joins_per_step - changed_since_turn})
                                  : std::numeric_limits<int>::max();
  changed_since_turn = 0;
  for (int admitted = 0; waiting_head < waiting.size() && admitted < budget; ++waiting_head) {
    PhysicsColliderEntry* e = waiting[waiting_head];
    if (!e) continue;
    Dequeue(e);
    Attach(e);  // a laid-out body is rebuilt, asleep, once its last part is in
    ++admitted;
    ++joined_in_turn;
  }
  if (waiting_head == waiting.size()) {
    waiting.clear();
    waiting_head = 0;
  } else if (waiting_head > 4096 && 2 * waiting_head > waiting.size()) {  // the front is spent
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(waiting_head));
    waiting_head = 0;
    for (size_t i = 0; i < waiting.size(); ++i)
      if (waiting[i]) waiting[i]->wait_index = static_cast<int>(i);
  }
}

std::vector<PhysicsColliderEntry*> PhysicsWorld::Impl::WaitingParts(const PhysicsBodyEntry* b) const {
  std::vector<PhysicsColliderEntry*> parts;
  if (b->waiting_parts == 0) return parts;
  std::vector<Collider*> below;
  b->rigidbody->node()->GetComponentsInChildren<Collider>(below, true);
  for (Collider* c : below)
    if (c->entry_ && c->entry_->waits_with == b) parts.push_back(c->entry_);
  return parts;
}

void PhysicsWorld::Impl::AttachWaitingParts(PhysicsBodyEntry* b) {
  for (PhysicsColliderEntry* e : WaitingParts(b)) {
    Dequeue(e);
    Attach(e);
  }
}

// Dynamic bodies that moved put their nodes where they are; triggers riding on them follow.
// Whether anything still moves decides if the next step needs Bullet.
void PhysicsWorld::Impl::WriteBack() {
  stirred = false;
  for (auto& owned : bodies) {
    PhysicsBodyEntry* b = owned.get();
    btRigidBody* body = b->body.get();
    if (!b->in_world) continue;
    if (body->isKinematicObject()) {
      // One more step after a move lets Bullet bring its velocity back to zero.
      if (b->changed_step == step && !b->parts.empty()) stirred = true;
      continue;
    }
    bool active = body->isActive();
    stirred |= active;
    if (active) b->laid_out = false;
    if (!active && !b->was_active) continue;
    b->was_active = active;
    Node* n = b->rigidbody->node();
    const btTransform& t = body->getWorldTransform();
    n->SetPosition(ToZl(t.getOrigin()));
    n->SetRotation(ToZl(t.getRotation()));
    b->seen = n->LocalToWorld();
    b->changed_step = step;
    for (PhysicsColliderEntry* e : b->parts) e->seen = e->collider->node()->LocalToWorld();
    for (PhysicsColliderEntry* e : b->riders) {
      if (!e->object) continue;
      e->seen = e->collider->node()->LocalToWorld();
      e->object->setWorldTransform(OwnTransform(e));
      world.updateSingleAabb(e->object.get());
      e->changed_step = step;
    }
  }
}

namespace {

// A box's or cylinder's half extents, its margin included (Bullet keeps it inside).
btVector3 FullHalfExtents(const PhysicsColliderEntry* e) {
  auto* shape = static_cast<const btConvexInternalShape*>(e->shape.get());
  btScalar m = shape->getMargin();
  return shape->getImplicitShapeDimensions() + btVector3(m, m, m);  // the margin lies inside
}

// A box or cylinder standing upright (its y axis the world's, as floor pieces, tufts, the hole
// and the blades do): its centre, its axes on the ground and its full half extents.
struct Upright {
  btVector3 center, x, z, half;
  bool round = false;
};

bool AsUpright(const PhysicsColliderEntry* e, const btTransform& t, Upright& u) {
  if (e->kind != ColliderShape::Kind::Box && e->kind != ColliderShape::Kind::Cylinder) return false;
  const btMatrix3x3& basis = t.getBasis();
  if (basis.getColumn(1).y() < 1 - 1e-6f) return false;
  u.center = t.getOrigin();
  u.x = basis.getColumn(0);
  u.z = basis.getColumn(2);
  u.half = FullHalfExtents(e);
  u.round = e->kind == ColliderShape::Kind::Cylinder;
  return true;
}

// Two upright volumes overlap where their heights and their shapes on the ground overlap.
bool UprightOverlap(const Upright& a, const Upright& b) {
  btVector3 d = b.center - a.center;
  if (std::fabs(d.y()) > a.half.y() + b.half.y()) return false;
  d.setY(0);
  if (a.round && b.round) return d.length2() <= (a.half.x() + b.half.x()) * (a.half.x() + b.half.x());
  if (a.round || b.round) {  // the circle's centre against the nearest point of the rectangle
    const Upright& box = a.round ? b : a;
    btScalar r = a.round ? a.half.x() : b.half.x();
    btVector3 c = a.round ? -d : d;  // from the box's centre
    btScalar px = std::clamp(c.dot(box.x), -box.half.x(), box.half.x());
    btScalar pz = std::clamp(c.dot(box.z), -box.half.z(), box.half.z());
    btScalar ex = c.dot(box.x) - px, ez = c.dot(box.z) - pz;
    return ex * ex + ez * ez <= r * r;
  }
  // Separating axes of two rectangles: their four edge directions.
  for (const btVector3* axis : {&a.x, &a.z, &b.x, &b.z}) {
    btVector3 l(axis->x(), 0, axis->z());
    auto reach = [&l](const Upright& u) {
      return u.half.x() * std::fabs(u.x.dot(l)) + u.half.z() * std::fabs(u.z.dot(l));
    };
    if (std::fabs(d.dot(l)) > reach(a) + reach(b)) return false;
  }
  return true;
}

// Two boxes in any pose overlap unless one of the 15 axes of their faces and edges separates
// them. `half` is each box's full half extents, margin included.
bool BoxesOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb) {
  const btMatrix3x3& A = ta.getBasis();
  const btMatrix3x3& B = tb.getBasis();
  btMatrix3x3 r = A.transposeTimes(B);                  // B's axes in A's frame
  btVector3 t = (tb.getOrigin() - ta.getOrigin()) * A;  // B's centre in A's frame
  btMatrix3x3 abs_r;
  constexpr btScalar kParallel = 1e-6f;  // keeps near-parallel edge pairs from inventing an axis
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) abs_r[i][j] = std::fabs(r[i][j]) + kParallel;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > ha[i] + hb.dot(abs_r[i])) return false;
  for (int j = 0; j < 3; ++j) {
    btScalar ra = ha[0] * abs_r[0][j] + ha[1] * abs_r[1][j] + ha[2] * abs_r[2][j];
    btScalar d = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(d) > ra + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      btScalar ra = ha[i1] * abs_r[i2][j] + ha[i2] * abs_r[i1][j];
      btScalar rb = hb[j1] * abs_r[i][j2] + hb[j2] * abs_r[i][j1];
      btScalar d = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(d) > ra + rb) return false;
    }
  }
  return true;
}

// Boxes around a box or an upright-axis cylinder in its own frame: `outer` holds the whole
// volume, margin included; `inner` lies within it (a box's core, the box inscribed in a
// cylinder's core). Where the outer boxes miss or the inner ones meet, GJK has nothing to add.
bool BoundingBoxes(const PhysicsColliderEntry* e, btVector3& outer, btVector3& inner) {
  if (e->kind != ColliderShape::Kind::Box && e->kind != ColliderShape::Kind::Cylinder) return false;
  outer = FullHalfExtents(e);
  inner = static_cast<const btConvexInternalShape*>(e->shape.get())->getImplicitShapeDimensions();
  if (e->kind == ColliderShape::Kind::Cylinder) {
    constexpr btScalar kHalfSqrt2 = 0.70710678f;
    inner.setX(inner.x() * kHalfSqrt2);
    inner.setZ(inner.z() * kHalfSqrt2);
  }
  return true;
}

}  // namespace

// Whether the two volumes overlap, margins included. Upright boxes and cylinders are tested
// on the ground and in height, boxes in any pose by their separating axes; for a cylinder in
// any pose, boxes around and within it settle most pairs. The rest go to GJK, which alone
// answers it: the depth of an overlap (what EPA would add) does not matter to a
// trigger. The last separating direction starts the next GJK test, which then mostly ends
// after an iteration or two.
bool PhysicsWorld::Impl::Touching(PhysicsPairRecord& r) const {
  auto pose = [](const PhysicsColliderEntry* e) {
    return e->object ? e->object->getWorldTransform() : e->body->body->getWorldTransform() * e->part_transform;
  };
  btTransform ta = pose(r.a), tb = pose(r.b);
  Upright ua, ub;
  if (AsUpright(r.a, ta, ua) && AsUpright(r.b, tb, ub)) return UprightOverlap(ua, ub);
  btVector3 outer_a, inner_a, outer_b, inner_b;
  if (BoundingBoxes(r.a, outer_a, inner_a) && BoundingBoxes(r.b, outer_b, inner_b)) {
    if (!BoxesOverlap(ta, outer_a, tb, outer_b)) return false;
    if (r.a->kind == ColliderShape::Kind::Box && r.b->kind == ColliderShape::Kind::Box) return true;
    if (BoxesOverlap(ta, inner_a, tb, inner_b)) return true;
  }
  auto* a = static_cast<const btConvexShape*>(r.a->shape.get());
  auto* b = static_cast<const btConvexShape*>(r.b->shape.get());
  if (r.guess.fuzzyZero()) r.guess = tb.getOrigin() - ta.getOrigin();
  btGjkEpaSolver2::sResults result;
  if (btGjkEpaSolver2::Distance(a, ta, b, tb, r.guess, result)) {
    r.guess = result.witnesses[1] - result.witnesses[0];
    return result.distance <= a->getMargin() + b->getMargin();
  }
  return result.status == btGjkEpaSolver2::sResults::Penetrating;
}

void PhysicsWorld::Impl::FindTriggerChanges() {
  events.clear();
  auto changed = [this](const PhysicsColliderEntry* e) {
    return e->changed_step == step || (!e->object && e->body && e->body->changed_step == step);
  };
  for (uint32_t i = 0; i < records.size(); ++i) {
    PhysicsPairRecord& r = records[i];
    if (!r.live) continue;
    if (!r.in_broadphase)
      r.touching = false;
    else if (r.fresh || changed(r.a) || changed(r.b))
      r.touching = Touching(r);
    r.fresh = false;
    if (r.touching != r.reported)
      events.push_back(Event{i, r.generation, r.touching, r.serial});
    else if (!r.in_broadphase && !r.reported)
      FreeRecord(i);
  }
  std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    if (x.enter != y.enter) return !x.enter;  // leaves first
    return x.serial < y.serial;
  });
}

void PhysicsWorld::Impl::DeliverEvents() {
  // Handlers may switch flags, disable colliders or destroy nodes: look each record up again.
  for (size_t i = 0; i < events.size(); ++i) {
    Event ev = events[i];
    PhysicsPairRecord& r = records[ev.record];
    if (!r.live || r.generation != ev.generation || r.reported == r.touching) continue;
    r.reported = r.touching;
    DeliverPair(r.a->collider, r.b->collider, r.touching);
  }
}

// ---- Pairs ----

bool PhysicsWorld::Impl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const PhysicsBodyEntry* b0 = BodyOf(ObjectOf(p0));
  return !b0 || b0 != BodyOf(ObjectOf(p1));  // the parts and triggers of one body never meet
}

template <class Fn>
void PhysicsWorld::Impl::ForEachColliderPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, Fn&& fn) {
  if (tearing_down) return;
  auto colliders_of = [](const btCollisionObject* o,
                         PhysicsColliderEntry*& single) -> const std::vector<PhysicsColliderEntry*>* {
    single = ColliderOf(o);
    if (single) return nullptr;
    if (o->getUserIndex() == kBodySlot) return &static_cast<PhysicsBodyEntry*>(o->getUserPointer())->parts;
    return nullptr;
  };
  PhysicsColliderEntry *s0 = nullptr, *s1 = nullptr;
  const auto* l0 = colliders_of(ObjectOf(p0), s0);
  const auto* l1 = colliders_of(ObjectOf(p1), s1);
  // Only pairs with a trigger of its own object matter here; bodies are never triggers.
  if (!(s0 && s0->trigger) && !(s1 && s1->trigger)) return;
  if (s0 && s1) {
    fn(s0, s1);
  } else if (s0 && l1) {
    for (PhysicsColliderEntry* d : *l1) fn(s0, d);
  } else if (s1 && l0) {
    for (PhysicsColliderEntry* c : *l0) fn(c, s1);
  }
}

btBroadphasePair* PhysicsWorld::Impl::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  Partner(p0, p1);
  ForEachColliderPair(p0, p1, [this](PhysicsColliderEntry* c, PhysicsColliderEntry* d) {
    int found = FindRecord(c, d);
    uint32_t index = found >= 0 ? static_cast<uint32_t>(found) : CreateRecord(c, d);
    records[index].in_broadphase = true;
    records[index].fresh = true;
  });
  return nullptr;
}

void* PhysicsWorld::Impl::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) {
  Unpartner(p0, p1);
  ForEachColliderPair(p0, p1, [this](PhysicsColliderEntry* c, PhysicsColliderEntry* d) {
    int found = FindRecord(c, d);
    if (found >= 0) records[static_cast<size_t>(found)].in_broadphase = false;
  });
  return nullptr;
}

int PhysicsWorld::Impl::FindRecord(const PhysicsColliderEntry* c, const PhysicsColliderEntry* d) const {
  const auto& list = c->records.size() <= d->records.size() ? c->records : d->records;
  for (uint32_t index : list) {
    const PhysicsPairRecord& r = records[index];
    if ((r.a == c && r.b == d) || (r.a == d && r.b == c)) return static_cast<int>(index);
  }
  return -1;
}

uint32_t PhysicsWorld::Impl::CreateRecord(PhysicsColliderEntry* c, PhysicsColliderEntry* d) {
  uint32_t index;
  if (!free_records.empty()) {
    index = free_records.back();
    free_records.pop_back();
  } else {
    index = static_cast<uint32_t>(records.size());
    records.emplace_back();
  }
  PhysicsPairRecord& r = records[index];
  // The trigger reports first; of two triggers, the one that moves; else the older one.
  bool c_first = c->trigger != d->trigger ? c->trigger : (c->moving != d->moving ? c->moving : c->serial < d->serial);
  uint32_t generation = r.generation + 1;
  r = PhysicsPairRecord{};
  r.generation = generation;
  r.a = c_first ? c : d;
  r.b = c_first ? d : c;
  r.serial = next_serial++;
  r.live = true;
  r.fresh = true;
  r.slot_a = static_cast<uint32_t>(r.a->records.size());
  r.slot_b = static_cast<uint32_t>(r.b->records.size());
  r.a->records.push_back(index);
  r.b->records.push_back(index);
  return index;
}

// Takes the record out of one collider's list in one move: the list's last record fills its slot.
void PhysicsWorld::Impl::UnlistRecord(PhysicsColliderEntry* e, uint32_t slot) {
  uint32_t moved = e->records.back();
  e->records[slot] = moved;
  e->records.pop_back();
  PhysicsPairRecord& m = records[moved];
  (m.a == e ? m.slot_a : m.slot_b) = slot;
}

void PhysicsWorld::Impl::FreeRecord(uint32_t index) {
  PhysicsPairRecord& r = records[index];
  UnlistRecord(r.a, r.slot_a);
  UnlistRecord(r.b, r.slot_b);
  r.live = false;
  r.a = r.b = nullptr;
  free_records.push_back(index);
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhysicsStep(float dt) { impl_->Step(dt); }

Vec3 PhysicsWorld::gravity() const { return ToZl(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 g) {
  impl_->world.setGravity(ToBt(g));
  impl_->stirred = true;
  for (auto& b : impl_->bodies) impl_->MarkBodyDirty(b.get());
}

int PhysicsWorld::joinsPerStep() const { return impl_->joins_per_step; }
void PhysicsWorld::SetJoinsPerStep(int n) { impl_->joins_per_step = std::max(n, 0); }

PhysicsWorld::Counts PhysicsWorld::counts() const {
  Counts c;
  c.simulatedSteps = impl_->simulated_steps;
  c.joins = impl_->joins;
  c.waiting = impl_->waiting_count;
  c.joinedInTurn = impl_->joined_in_turn;
  for (const auto& b : impl_->bodies) c.bodies += b->in_world ? 1 : 0;
  for (const auto& e : impl_->colliders) c.colliders += e->present ? 1 : 0;
  for (const auto& r : impl_->records) {
    c.triggerPairs += r.live ? 1 : 0;
    c.overlaps += r.live && r.reported ? 1 : 0;
  }
  return c;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return impl_->world; }

}  // namespace zl
