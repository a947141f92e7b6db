#pragma once
// Components: the behaviour attached to nodes, with the engine's life hooks.
//
// Life of a component, as the engine drives it:
//   OnCreate      once, the first time its node is active in the world
//   OnEnable      each time it becomes enabled on an active node
//   OnStart       once, before its first physics step or frame update
//   OnPhysicsStep every fixed physics step, before the physics world advances
//   OnUpdate      every frame
//   OnLateUpdate  every frame, after every OnUpdate and after the routines
//   OnDisable     each time it stops being enabled on an active node
//   OnDestroy     once, when it or its node is destroyed (only if it was created)
//   OnTriggerEnter / OnTriggerLeave  when a collider starts or stops overlapping a trigger
//   OnApplicationPause  when the player leaves the game (focus lost, window or page hidden)
//                 and when play goes on; the program may end while paused, so save then
//
// Every component type declares ZL_COMPONENT(Type) in its class and ZL_REGISTER(Type) in
// its source file; the registration names the fields that scene data may set and the
// methods that can be called by name (delayed calls, animation events). See registry.h.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/node.h"
#include "platform/core/object.h"

namespace zl {

class Collider;
class Routine;
struct TypeInfo;
struct MethodArg;
template <class C>
class TypeBuilder;

// The per-step and per-frame hooks; the engine calls each only on components that override it.
enum FrameHook : unsigned { kHookPhysicsStep = 0, kHookUpdate = 1, kHookLateUpdate = 2, kFrameHookCount = 3 };
// In FrameHooks(), beside the frame hooks: the type overrides OnStart. A component with neither
// needs no start: it is started as it is enabled (a stage's thousands of floor tiles and meshes).
constexpr unsigned kStartHookBit = 1u << kFrameHookCount;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;
  virtual const TypeInfo& Type() const = 0;
  // Bit (1 << FrameHook) for each frame hook this type overrides, and kStartHookBit when it
  // overrides OnStart; ZL_COMPONENT supplies it.
  virtual unsigned FrameHooks() const = 0;

  Node* node() const { return node_; }
  const std::string& name() const { return node_->name(); }
  template <class T>
  T* GetComponent() const {
    return node_->GetComponent<T>();
  }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled on a node that is active in the world.
  bool IsActiveAndEnabled() const { return in_enabled_state_; }

  // Starts a routine on this component; it runs at once up to its first wait. It stops
  // when the component is destroyed or its node becomes inactive.
  void StartRoutine(Routine routine);
  void StopAllRoutines();
  // Calls the registered method `method` of this component after `delay` seconds of game time.
  void Invoke(std::string_view method, float delay);
  // Calls a registered method by name at once; false when the type has no such method.
  bool CallMethod(std::string_view method, const MethodArg& arg);

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerLeave(Collider* other) {}
  virtual void OnApplicationPause(bool paused) {}

 private:
  friend class Node;
  friend class Engine;
  void Activate();    // its node became active in the world
  void Deactivate();  // its node stopped being active in the world
  void Enter();       // becomes enabled on an active node
  void Leave();

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool in_enabled_state_ = false;
  int hook_slots_[kFrameHookCount] = {-1, -1, -1};  // slots in the engine's lists of hooked components
};

// Which of the hooks a member pointer type names outside Component: those a class overrides.
template <class PhysicsStep, class Update, class LateUpdate, class Start>
constexpr unsigned OverriddenFrameHooks() {
  using Plain = void (Component::*)();
  return (std::is_same_v<PhysicsStep, Plain> ? 0u : 1u << kHookPhysicsStep) |
         (std::is_same_v<Update, Plain> ? 0u : 1u << kHookUpdate) |
         (std::is_same_v<LateUpdate, Plain> ? 0u : 1u << kHookLateUpdate) |
         (std::is_same_v<Start, Plain> ? 0u : kStartHookBit);
}

}  // namespace zl

// Declares the type hooks of a component class; pair it with ZL_REGISTER in the source file.
#define ZL_COMPONENT(T)                                                                                                \
 public:                                                                                                               \
  static ::zl::TypeInfo& StaticType();                                                                                 \
  const ::zl::TypeInfo& Type() const override { return StaticType(); }                                                 \
  unsigned FrameHooks() const override {                                                                               \
    return ::zl::OverriddenFrameHooks<decltype(&T::OnPhysicsStep), decltype(&T::OnUpdate), decltype(&T::OnLateUpdate), \
                                      decltype(&T::OnStart)>();                                                        \
  }                                                                                                                    \
  static void Describe(::zl::TypeBuilder<T>& t);
