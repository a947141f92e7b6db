/*
 * Keeps the node tree consistent: who owns a node, whether it is active, and where it is in the
 * world. A parent owns its children, roots are handed to the engine, and parent_ is a plain
 * pointer back up. Transform setters only mark the subtree stale; LocalToWorld rebuilds matrices
 * when they are read. Active state flows down from parent to child through RefreshActive, which
 * runs the component hooks. Moves therefore link the node first, settle its transform next and
 * refresh its active state last.
 */
#include "platform/core/node.h"

#include <algorithm>
#include <cassert>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace zl {

Node* Node::Create(std::string name, Node* parent) {
  std::unique_ptr<Node> node(new Node(std::move(name)));
  Node* raw = node.get();
  if (parent) {
    raw->AttachTo(parent, std::move(node));
  } else {
    Engine::Current().AddRoot(std::move(node));
  }
  // The node has no components or children yet, so this only sets the cached flag, which
  // AddComponent later consults.
  raw->RefreshActive();
  return raw;
}

std::unique_ptr<Node> Node::CreateDetached(std::string name) {
  return std::unique_ptr<Node>(new Node(std::move(name)));
}

Node::~Node() {
  // Children and components go first so that their references to this node stay valid.
  children_.clear();
  // Left to themselves, the members would be destroyed in reverse order of declaration, components
  // before children.
  components_.clear();
}

void Node::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  RefreshActive();
}

bool Node::IsWorldNode() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->world_root_;
}

void Node::RefreshActive() {
  // Reads the parent's cached flag, so a parent must be refreshed before its children. An active
  // node below an inactive parent comes out false.
  bool now = active_self_ && (parent_ ? parent_->active_in_hierarchy_ : world_root_);
  // Descendants depend on this node only through this flag, so an unchanged value means the
  // subtree needs no visit.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Hooks may change the hierarchy under us: read sizes and state again at every step.
  for (size_t i = 0; i < components_.size(); ++i) {
    // A hook switched this node back; that nested call has already passed the newer state on, so
    // this outdated pass must stop.
    if (active_in_hierarchy_ != now) return;
    Component* c = components_[i].get();
    if (now)
      c->Activate();
    else
      c->Deactivate();
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (active_in_hierarchy_ != now) return;
    children_[i]->RefreshActive();
  }
}

void Node::MarkTransformDirty() {
  // A stale node has only stale descendants, because LocalToWorld refreshes the parents before it
  // clears a node's flag. The whole subtree can be skipped, and repeated moves between two reads
  // cost almost nothing.
  if (world_dirty_) return;
  // Set before the listeners are told, so that one reading the matrix in its callback gets a fresh
  // one.
  world_dirty_ = true;
  for (TransformListener* l = transform_listeners_; l;) {
    TransformListener* next = l->next_listener_;  // a listener may leave while it is told
    l->OnTransformChanged(this);
    l = next;
  }
  for (auto& c : children_) c->MarkTransformDirty();
}

// Pushes onto the front, so the newest listener is told first. The link lives in the listener
// itself, so it can be in one node's list at a time; adding it to a second would cut the first
// list.
void Node::AddTransformListener(TransformListener* listener) {
  listener->next_listener_ = transform_listeners_;
  transform_listeners_ = listener;
}

void Node::RemoveTransformListener(TransformListener* listener) {
  // Walks the links rather than the listeners, so the head is unhooked the same way as any other
  // entry. A listener that is not in the list changes nothing.
  for (TransformListener** at = &transform_listeners_; *at; at = &(*at)->next_listener_)
    if (*at == listener) {
      *at = listener->next_listener_;
      listener->next_listener_ = nullptr;
      return;
    }
}

void Node::SetLocalPosition(Vec3 p) {
  local_position_ = p;
  MarkTransformDirty();
}
void Node::SetLocalRotation(Quat r) {
  // Quat::Inverse relies on unit length, and SetRotation applies it to products of these
  // rotations.
  local_rotation_ = r.Normalized();
  MarkTransformDirty();
}
void Node::SetLocalScale(Vec3 s) {
  local_scale_ = s;
  MarkTransformDirty();
}

const Mat4& Node::LocalToWorld() const {
  if (world_dirty_) {
    Mat4 local = Mat4::TRS(local_position_, local_rotation_, local_scale_);
    // The recursion climbs only as far as the nearest ancestor with a fresh matrix. The local
    // matrix stands on the right because points pass through it first.
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    world_dirty_ = false;
  }
  return world_;
}

Vec3 Node::position() const {
  const Mat4& m = LocalToWorld();
  return {m.m[12], m.m[13], m.m[14]};
}

// A world point is taken into the parent's space: below an unturned, unscaled parent at (10, 0,
// 0), world (12, 0, 0) is stored as (2, 0, 0).
void Node::SetPosition(Vec3 world) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world); }

Quat Node::rotation() const {
  Quat r = local_rotation_;
  // Each ancestor multiplies from the left, giving root * ... * parent * own. Working from
  // quaternions keeps scale out of the result.
  for (const Node* p = parent_; p; p = p->parent_) r = p->local_rotation_ * r;
  return r;
}

// The parent's inverse cancels what it will add again: with a parent yaw of 90 and a wanted yaw of
// 120, 30 is stored.
void Node::SetRotation(Quat world) { SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world); }

void Node::SetForward(Vec3 direction) {
  // A direction this short gives no usable heading, so the present rotation stays.
  if (direction.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(direction, Vec3::Up()));
}

Vec3 Node::lossyScale() const {
  Vec3 s = local_scale_;
  // Multiplies axis by axis and ignores rotation, so it is inexact when a turned node sits below
  // an unevenly scaled one.
  for (const Node* p = parent_; p; p = p->parent_) s = Scale(s, p->local_scale_);
  return s;
}

void Node::LookAt(Vec3 world_target, Vec3 world_up) {
  Vec3 d = world_target - position();
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, world_up));
}

void Node::Rotate(Vec3 euler_degrees, Space space) {
  Quat q = Quat::Euler(euler_degrees);
  // Multiplying on the right turns about the node's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(local_rotation_ * q);
  else
    SetRotation(q * rotation());
}

void Node::Rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::AngleAxis(degrees, axis);
  if (space == Space::Self)
    SetLocalRotation(local_rotation_ * q);
  else
    SetRotation(q * rotation());
}

Node* Node::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

int Node::GetSiblingIndex() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Takes the first child with a matching name and never backtracks: if two children are called "A"
// and only the second has a "B", "A/B" is null. An empty path gives this node.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty steps are skipped, so "/A//B/" means the same as "A/B".
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (const auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

Node* Node::AdoptChild(std::unique_ptr<Node> child) {
  Node* raw = child.get();
  raw->AttachTo(this, std::move(child));
  // A matrix read while the node was detached was built without these parents.
  raw->MarkTransformDirty();
  raw->RefreshActive();
  return raw;
}

void Node::Reserve(size_t children, size_t components) {
  children_.reserve(children);
  components_.reserve(components);
}

std::string Node::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before activation, so that hooks can reach their node.
  raw->node_ = this;
  components_.push_back(std::move(component));
  if (active_in_hierarchy_) raw->Activate();
  return raw;
}

std::unique_ptr<Node> Node::DetachFromOwner() {
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    assert(it != siblings.end());
    // Ownership is taken out before the erase, which would otherwise act on a slot still holding
    // this node and destroy it.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
  }
  if (world_root_) {
    world_root_ = false;
    return Engine::Current().TakeRoot(this);
  }
  return nullptr;  // a detached tree owned by its creator
}

// Only links the two nodes; callers must then mark the transform stale and refresh the active
// state.
void Node::AttachTo(Node* parent, std::unique_ptr<Node> self) {
  parent_ = parent;
  parent->children_.push_back(std::move(self));
}

void Node::SetParent(Node* parent, bool keep_world_transform) {
  if (parent == parent_ && (parent || world_root_)) return;
  // The walk starts at the new parent itself, so making a node its own parent is refused as well.
  for (Node* p = parent; p; p = p->parent_)
    if (p == this) return;  // cannot move below its own descendant
  // Read before detaching, while the old parents still count.
  Vec3 world_pos = position();
  Quat world_rot = rotation();
  Vec3 world_scale = lossyScale();
  std::unique_ptr<Node> self = DetachFromOwner();
  if (!self) return;
  if (parent) {
    AttachTo(parent, std::move(self));
  } else {
    Engine::Current().AddRoot(std::move(self));
  }
  if (keep_world_transform) {
    SetPosition(world_pos);
    SetRotation(world_rot);
    Vec3 ps = parent ? parent->lossyScale() : Vec3::One();
    // Undoes the new parent's scale: a world scale of 6 below a parent of 2 becomes 3. An axis the
    // parent flattens to about zero keeps the world value instead of dividing by it.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    SetLocalScale({div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)});
  } else {
    MarkTransformDirty();
  }
  // Comes last so that hooks see the final place. Moving between two active parents leaves the
  // flag unchanged and runs no hooks here.
  RefreshActive();
}

}  // namespace zl
