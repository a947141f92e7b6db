#pragma once
// Physics on Bullet: rigid bodies, box, cylinder and convex mesh colliders, triggers.
//
// A collider takes part in the world while it is enabled on an active node. It belongs to the
// nearest enabled Rigidbody on its node or above it (found when it joins); without one it is
// static, yet it still follows its node when game code moves the node. A trigger never
// collides: it reports the colliders that overlap its volume through OnTriggerEnter /
// OnTriggerLeave, delivered to the components of both nodes (the trigger's node first, then
// the other's). A pair of two triggers reports too. A body whose colliders are all triggers
// falls through everything.
//
// Two static colliders (no body) that have never moved do not meet: thousands of tufts, floor
// pieces and houses cost nothing until something that moves comes near. A static collider
// that game code moves (the mower's blades) meets everything from its first move on.
//
// One physics step (PhysicsWorld::OnPhysicsStep, after every component's OnPhysicsStep):
//   1. nodes that game code moved carry their colliders along; a kinematic body follows its
//      node, a dynamic body whose node was moved is put where the node is (velocity kept)
//   2. what changed since the last step joins the world: new colliders and bodies, switched
//      trigger flags, new sizes and body settings. Colliders that nothing can meet yet, the
//      static triggers (a lawn's tufts) and the bodies laid out at rest (startAsleep), join
//      oldest first, with their state at the step they join: at most joinsPerStep() a step,
//      less the colliders that joined at once or left since the last step (an eighth at least)
//   3. Bullet advances exactly one step of dt, unless every body sleeps and nothing woke one
//      (then only the broadphase ends the pairs of what moved apart)
//   4. dynamic bodies write their poses back to their nodes
//   5. trigger overlaps are derived from the volumes (an overlap test, margins included) and
//      the enter and leave events are delivered: in one step, every leave before any enter
//
// Overlaps belong to pairs of colliders, not to their Bullet objects: switching a flag keeps
// the overlaps a collider has. A floor piece that a trigger made a trigger stays in the
// trigger's overlap and reports its leave when the trigger moves on.
//
// A collider that stops taking part (disabled, its node deactivated or destroyed, the
// component destroyed) ends its overlaps at once: their leave events are delivered before the
// call that disabled it returns, so that whoever changed a floor piece on enter can restore
// it. A component hears trigger events only while it is active and enabled.
#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/scene/fields.h"
#include "platform/scene/mesh.h"

class btDiscreteDynamicsWorld;

namespace zl {

class Collider;
class Rigidbody;
struct PhysicsColliderEntry;
struct PhysicsBodyEntry;

// The physics world of the running engine. Colliders and bodies add it when they first
// become enabled; game code rarely needs it directly.
class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  static PhysicsWorld& Current() { return Engine::Current().GetOrAddSystem<PhysicsWorld>(); }

  void OnPhysicsStep(float dt) override;

  Vec3 gravity() const;
  void SetGravity(Vec3 g);

  struct Counts {
    int bodies = 0;              // rigid bodies in the world
    int colliders = 0;           // colliders taking part
    int triggerPairs = 0;        // pairs of colliders near a trigger, overlapping or not
    int overlaps = 0;            // of those, the ones reported as overlapping
    int64_t simulatedSteps = 0;  // steps in which Bullet advanced (not while every body slept)
    int64_t joins = 0;           // colliders that joined the world or came back with a new flag, ever
    int waiting = 0;             // colliders waiting for their turn to join
    int64_t joinedInTurn = 0;    // of those, the ones that joined in their turn, ever
  };
  Counts counts() const;

  // A stage of thousands of tufts and objects laid out at rest would join in one long step:
  // they join this many a step instead (a count, so that a run repeats exactly). 0: at once.
  static constexpr int kDefaultJoinsPerStep = 128;
  int joinsPerStep() const;
  void SetJoinsPerStep(int n);
  // The Bullet world underneath, for benchmarks that compare against it.
  btDiscreteDynamicsWorld& bullet();

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  std::unique_ptr<Impl> impl_;
};

// Axes a body may not move along or turn about; combine with |. Scene data gives an integer
// or a list of names: ["FreezePositionY", "FreezeRotation"].
enum RigidbodyConstraints : int32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1 << 0,
  kFreezePositionY = 1 << 1,
  kFreezePositionZ = 1 << 2,
  kFreezeRotationX = 1 << 3,
  kFreezeRotationY = 1 << 4,
  kFreezeRotationZ = 1 << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

template <>
struct FieldCodec<RigidbodyConstraints> {
  static void Read(const Json& j, RigidbodyConstraints& v, const LoadContext& ctx);
  static void Copy(const RigidbodyConstraints& s, RigidbodyConstraints& d, const CloneContext&) { d = s; }
};

// A simulated body: dynamic (gravity, contacts, velocity) or kinematic (follows its node and
// pushes dynamic bodies). Its solid colliders are those on its node and below it that have no
// Rigidbody of their own.
class Rigidbody final : public Component {
  ZL_COMPONENT(Rigidbody)
 public:
  float mass() const { return mass_; }
  void SetMass(float mass);
  bool isKinematic() const { return is_kinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return use_gravity_; }
  void SetUseGravity(bool use);
  // Velocity lost per second: each step multiplies it by 1 / (1 + drag * dt).
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angular_drag_; }
  void SetAngularDrag(float drag);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);
  // Joins the world asleep, as an object laid out at rest on static colliders: thousands of
  // them cost nothing until a moving body touches them or a static collider near them
  // changes (a floor piece opens). Bodies joining or leaving near it do not wake it.
  bool startAsleep() const { return start_asleep_; }
  void SetStartAsleep(bool asleep);

  // World units per second; frozen axes read and stay 0. Setting a velocity wakes the body.
  // A kinematic body reports the velocity of its last move and ignores a set one.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  // Radians per second about each world axis.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  void WakeUp();
  bool IsSleeping() const;

 protected:
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend struct PhysicsWorld::Impl;
  void Changed();
  void Wake();  // while in the world

  float mass_ = 1;
  bool is_kinematic_ = false;
  bool use_gravity_ = true;
  float drag_ = 0;
  float angular_drag_ = 0.05f;
  RigidbodyConstraints constraints_ = kFreezeNone;
  bool start_asleep_ = false;
  bool joined_ = false;               // has been in a world: only its first joining may be asleep
  Vec3 velocity_, angular_velocity_;  // kept while the body is out of the world
  PhysicsBodyEntry* entry_ = nullptr;
};

// What a collider's volume is, in its node's space before the node's world scale.
struct ColliderShape {
  enum class Kind { None, Box, Cylinder, ConvexHull };
  Kind kind = Kind::None;
  Vec3 center;              // offset of the volume from the node's origin
  Vec3 size = Vec3::One();  // edge lengths of a box; of a cylinder (about y), diameters and height
  MeshPtr mesh;             // the points of a convex hull
};

class Collider : public Component {
  ZL_COMPONENT(Collider)
 public:
  bool isTrigger() const { return is_trigger_; }
  // Takes effect at the next physics step; the collider keeps the overlaps it has.
  void SetTrigger(bool trigger);
  // The body this collider belongs to; null while it is static or out of the world.
  Rigidbody* attachedRigidbody() const;
  // Taking part in the world (enabled on an active node, with a usable volume).
  bool IsInWorld() const;

 protected:
  void OnEnable() final;
  void OnDisable() final;
  // The volume; Kind::None keeps the collider out of the world (with a logged error).
  virtual ColliderShape Shape() const = 0;
  // Subclasses call this when their volume changed.
  void ShapeChanged();

 private:
  friend struct PhysicsWorld::Impl;
  bool is_trigger_ = false;
  PhysicsColliderEntry* entry_ = nullptr;
};

class BoxCollider : public Collider {
  ZL_COMPONENT(BoxCollider)
 public:
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 c);
  Vec3 size() const { return size_; }
  void SetSize(Vec3 s);

 protected:
  ColliderShape Shape() const override;

 private:
  Vec3 center_;
  Vec3 size_ = Vec3::One();
};

// The convex hull of a mesh: the one named in "mesh" (a primitive), else the node's
// MeshFilter mesh, scaled by the node's world scale. The hull carries a 0.01 collision margin
// (Bullet's 0.04 would let small objects float visibly). The box and cylinder primitives are
// what they look like: an exact box or cylinder, far cheaper to collide than their hulls.
class MeshCollider : public Collider {
  ZL_COMPONENT(MeshCollider)
 public:
  const MeshPtr& mesh() const { return mesh_; }
  void SetMesh(MeshPtr mesh);

 protected:
  ColliderShape Shape() const override;

 private:
  MeshPtr mesh_;
};

}  // namespace zl
