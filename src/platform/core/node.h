#pragma once
// Scene nodes: a name, a tag, an own active flag, a transform, children and components.
// World transforms are derived from the parent chain and cached until something moves.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace zl {

class Component;
class Engine;
class Node;

enum class Space { Self, World };

// Hears when a node's world transform goes stale: the node or one of its parents moved,
// turned, was scaled or changed parent. It is told once per change after each time the
// node's world matrix was read (LocalToWorld, position, ...), so a listener that reads the
// matrix whenever it is told hears every change. A node has a few at most (the physics world,
// the renderer), each added once.
class TransformListener {
 public:
  virtual void OnTransformChanged(Node* node) = 0;
  TransformListener* nextListener() const { return next_listener_; }

 protected:
  ~TransformListener() = default;

 private:
  friend class Node;
  TransformListener* next_listener_ = nullptr;  // the node's next one
};

class Node final : public Object {
 public:
  // A new node below `parent`, or a new root of the running scene when `parent` is null.
  static Node* Create(std::string name, Node* parent = nullptr);
  // A node outside every scene (template storage); it never becomes active in the world.
  static std::unique_ptr<Node> CreateDetached(std::string name);
  ~Node() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  // Transform, local to the parent.
  Vec3 localPosition() const { return local_position_; }
  void SetLocalPosition(Vec3 p);
  Quat localRotation() const { return local_rotation_; }
  void SetLocalRotation(Quat r);
  Vec3 localEulerAngles() const { return local_rotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  Vec3 localScale() const { return local_scale_; }
  void SetLocalScale(Vec3 s);

  // Transform in world space.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  // Turns the node so that its forward vector points along `direction`.
  void SetForward(Vec3 direction);
  Vec3 lossyScale() const;
  void LookAt(Vec3 world_target, Vec3 world_up = Vec3::Up());
  void Rotate(Vec3 euler_degrees, Space space = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const { return LocalToWorld().InverseAffine(); }
  Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocal().MultiplyPoint(world); }
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  // The first listener; the others follow through nextListener().
  TransformListener* transformListeners() const { return transform_listeners_; }
  // A listener that is not the node's yet; it hears the first change after the matrix is read.
  void AddTransformListener(TransformListener* listener);
  void RemoveTransformListener(TransformListener* listener);

  // Hierarchy.
  Node* parent() const { return parent_; }
  // Moves the node below `parent` (or to the scene's roots when null).
  void SetParent(Node* parent, bool keep_world_transform = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Node* GetChild(int index) const;
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  int GetSiblingIndex() const;
  // Slash-separated path of child names below this node ("Center/Rot/Zoom"); inactive
  // nodes are found too. Null when any step is missing.
  Node* Find(std::string_view path) const;
  // Takes ownership of a detached node and makes it the last child of this one.
  Node* AdoptChild(std::unique_ptr<Node> child);
  // Room for this many children and components (a copy of a tree knows how many it brings).
  void Reserve(size_t children, size_t components);
  // Names from the root down to this node, joined by "/".
  std::string Path() const;
  bool IsWorldNode() const;

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this node first; inactive nodes only when asked.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = true) const {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& ch : children_) ch->GetComponentsInChildren<T>(out, include_inactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);

 private:
  friend class Engine;
  friend class Component;
  explicit Node(std::string name) : name_(std::move(name)) {}
  void RefreshActive();
  void MarkTransformDirty();
  std::unique_ptr<Node> DetachFromOwner();
  void AttachTo(Node* parent, std::unique_ptr<Node> self);

  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool world_root_ = false;  // a root of the running scene or of the kept-alive set
  Vec3 local_position_;
  Quat local_rotation_;
  Vec3 local_scale_ = Vec3::One();
  mutable Mat4 world_;
  mutable bool world_dirty_ = true;
  TransformListener* transform_listeners_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace zl
