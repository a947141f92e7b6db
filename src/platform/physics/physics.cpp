// The physics components: what scene data sets on them and how they reach the world.
#include "platform/physics/physics.h"

#include <string>
#include <utility>

#include "platform/physics/world.h"

namespace zl {
namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 ToZl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

const std::pair<const char*, int32_t> kConstraintNames[] = {
    {"None", kFreezeNone},
    {"FreezePositionX", kFreezePositionX},
    {"FreezePositionY", kFreezePositionY},
    {"FreezePositionZ", kFreezePositionZ},
    {"FreezeRotationX", kFreezeRotationX},
    {"FreezeRotationY", kFreezeRotationY},
    {"FreezeRotationZ", kFreezeRotationZ},
    {"FreezePosition", kFreezePosition},
    {"FreezeRotation", kFreezeRotation},
    {"FreezeAll", kFreezeAll},
};

}  // namespace

void FieldCodec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& v, const LoadContext& ctx) {
  if (JsonIsInteger(j)) {
    int64_t bits = ReadJsonInteger(j, ctx);
    // The six axis bits fill 0 to 63, so this range admits any combination of them and no other
    // bit.
    if (bits < 0 || bits > kFreezeAll) ctx.Fail("constraints must be between 0 and " + std::to_string(kFreezeAll));
    v = static_cast<RigidbodyConstraints>(bits);
    return;
  }
  size_t n = ReadJsonArray(j, ctx, "an integer or a list of names");
  int32_t bits = 0;
  for (size_t i = 0; i < n; ++i) {
    std::string name = ReadJsonString(JsonElement(j, i), ctx, "a constraint name");
    bool known = false;
    // This n is a name from the table and hides the element count n that bounds the outer loop.
    for (const auto& [n, b] : kConstraintNames)
      if (name == n) {
        // Names combine by OR, so repeats do no harm: ["FreezePositionY", "FreezeRotation"] gives
        // 2 | 56 = 58, and an empty list gives kFreezeNone.
        bits |= b;
        known = true;
      }
    if (!known)
      ctx.Fail("unknown constraint \"" + name +
               "\" (FreezePositionX/Y/Z, FreezeRotationX/Y/Z, FreezePosition, FreezeRotation, FreezeAll)");
  }
  v = static_cast<RigidbodyConstraints>(bits);
}

// ---- Rigidbody ----

ZL_REGISTER(Rigidbody) {
  t.Field("mass", &Rigidbody::mass_);
  t.Field("isKinematic", &Rigidbody::is_kinematic_);
  t.Field("useGravity", &Rigidbody::use_gravity_);
  t.Field("drag", &Rigidbody::drag_);
  t.Field("angularDrag", &Rigidbody::angular_drag_);
  t.Field("constraints", &Rigidbody::constraints_);
  t.Field("startAsleep", &Rigidbody::start_asleep_);
  t.Method("WakeUp", &Rigidbody::WakeUp);
}

void Rigidbody::OnEnable() { PhysicsWorld::Current().impl_->AddBody(this); }

// RemoveBody copies the body's velocities back into this component before clearing entry_, and
// AddBody hands them to the next body, so disabling and enabling keeps the motion.
void Rigidbody::OnDisable() {
  if (entry_) entry_->world->RemoveBody(entry_);
}

// Only marks the body; ApplyPending rebuilds it in the next step, so several changes before that
// cost one rebuild. Without an entry the members simply wait for AddBody.
void Rigidbody::Changed() {
  if (entry_) entry_->world->MarkBodyDirty(entry_);
}

void Rigidbody::SetMass(float mass) {
  mass_ = mass;
  Changed();
}
void Rigidbody::SetKinematic(bool kinematic) {
  if (is_kinematic_ == kinematic) return;
  is_kinematic_ = kinematic;
  Changed();
}
void Rigidbody::SetUseGravity(bool use) {
  if (use_gravity_ == use) return;
  use_gravity_ = use;
  Changed();
}
void Rigidbody::SetDrag(float drag) {
  drag_ = drag;
  Changed();
}
void Rigidbody::SetAngularDrag(float drag) {
  angular_drag_ = drag;
  Changed();
}
void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  constraints_ = constraints;
  Changed();
}
void Rigidbody::SetStartAsleep(bool asleep) {
  if (start_asleep_ == asleep) return;
  start_asleep_ = asleep;
  if (!joined_) Changed();  // it may be waiting to join, and may no longer wait
}

namespace {
// Zeroes the frozen components. x_bit is the x axis's flag and the next two bits are y and z: with
// kFreezeRotationX (8), y is tested with 16 and z with 32.
Vec3 Unfrozen(Vec3 v, int32_t constraints, int32_t x_bit) {
  if (constraints & x_bit) v.x = 0;
  if (constraints & (x_bit << 1)) v.y = 0;
  if (constraints & (x_bit << 2)) v.z = 0;
  return v;
}
}  // namespace

Vec3 Rigidbody::velocity() const { return entry_ ? ToZl(entry_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(Vec3 v) {
  v = Unfrozen(v, constraints_, kFreezePositionX);
  if (!entry_) {
    velocity_ = v;
    return;
  }
  btRigidBody* body = entry_->body.get();
  // Tested after the entry, so a disabled kinematic body still stores the velocity it is given.
  if (is_kinematic_) return;
  body->setLinearVelocity(ToBt(v));
  // Tested after Unfrozen: (0, 3, 0) with FreezePositionY becomes zero and wakes nothing.
  if (v.SqrLength() > 0) Wake();
}

Vec3 Rigidbody::angularVelocity() const {
  return entry_ ? ToZl(entry_->body->getAngularVelocity()) : angular_velocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  w = Unfrozen(w, constraints_, kFreezeRotationX);
  if (!entry_) {
    angular_velocity_ = w;
    return;
  }
  btRigidBody* body = entry_->body.get();
  if (is_kinematic_) return;
  body->setAngularVelocity(ToBt(w));
  if (w.SqrLength() > 0) Wake();
}

void Rigidbody::WakeUp() {
  if (entry_) Wake();
}

// Needs a non-null entry_. Setting stirred matters as much as activating the body: without it Step
// skips Bullet's simulation when everything else sleeps.
void Rigidbody::Wake() {
  entry_->body->activate(true);
  entry_->world->stirred = true;
  if (start_asleep_ && !joined_ && !entry_->woken) {  // set moving before it joined: it joins awake, at once
    // This makes LaidOut false, so ApplyPending attaches the waiting colliders outside the
    // per-step limit. It visits only dirty bodies, hence the call to Changed.
    entry_->woken = true;
    Changed();
  }
}

// A body laid out at rest that waits to join sleeps already: it joins asleep.
bool Rigidbody::IsSleeping() const {
  if (!entry_) return false;
  return entry_->in_world ? !entry_->body->isActive() : entry_->waiting_parts > 0;
}

// ---- Colliders ----

ZL_REGISTER(Collider) { t.Field("isTrigger", &Collider::is_trigger_); }

void Collider::OnEnable() { PhysicsWorld::Current().impl_->AddCollider(this); }

// RemoveCollider clears entry_ before it delivers the leave events, so handlers run inside this
// call and find the collider already out of the world.
void Collider::OnDisable() {
  if (entry_) entry_->world->RemoveCollider(entry_);
}

// The world works with its own copy of the flag, which Attach refreshes, so isTrigger() can differ
// from what the world uses until then.
void Collider::SetTrigger(bool trigger) {
  if (is_trigger_ == trigger) return;
  is_trigger_ = trigger;
  if (entry_) entry_->world->MarkColliderDirty(entry_);
}

void Collider::ShapeChanged() {
  if (entry_) entry_->world->MarkColliderDirty(entry_);
}

Rigidbody* Collider::attachedRigidbody() const {
  return entry_ && entry_->present && entry_->body ? entry_->body->rigidbody : nullptr;
}

bool Collider::IsInWorld() const { return entry_ && entry_->present; }

ZL_REGISTER(BoxCollider) {
  t.Base<Collider>();
  t.Field("center", &BoxCollider::center_);
  t.Field("size", &BoxCollider::size_);
}

void BoxCollider::SetCenter(Vec3 c) {
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(Vec3 s) {
  size_ = s;
  ShapeChanged();
}

// The size goes out unscaled and may be negative or zero: BuildShape takes absolute halves and
// FitShape scales them, raising each to at least 0.0005. At scale 1, (2, -4, 0) ends as half
// extents (1, 2, 0.0005).
ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center_;
  s.size = size_;
  return s;
}

ZL_REGISTER(MeshCollider) {
  t.Base<Collider>();
  t.Field("mesh", &MeshCollider::mesh_);
}

void MeshCollider::SetMesh(MeshPtr mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  // The mesh is passed on for a cylinder too, because BuildShape falls back to its hull when the
  // node's scale makes the cross-section elliptic.
  s.mesh = mesh_;
  if (!s.mesh)
    if (auto* filter = GetComponent<MeshFilter>()) s.mesh = filter->mesh();
  if (!s.mesh) return s;
  // Compares pointers, not vertices: a separate mesh with the same points becomes a hull. The size
  // stays at its default of one unit, so the node's scale alone sizes a box or cylinder.
  if (s.mesh == Mesh::Primitive("box"))
    s.kind = ColliderShape::Kind::Box;
  else if (s.mesh == Mesh::Primitive("cylinder"))
    s.kind = ColliderShape::Kind::Cylinder;
  else
    s.kind = ColliderShape::Kind::ConvexHull;
  return s;
}

}  // namespace zl
