#pragma once
// The engine: the running scene, the frame loop with its fixed physics step, game time,
// routines, delayed calls and destruction, pointer input and the screen.
//
// One frame, in order:
//   components not yet started start
//   zero or more fixed physics steps (0.02 s of game time each, from an accumulator):
//     pointer sampled, OnPhysicsStep of every component, then the systems' physics step
//     (the physics world advances and reports trigger events)
//   pointer sampled, systems' frame start (UI events), OnUpdate of every component
//   routines whose wait is over, delayed method calls that are due
//   OnLateUpdate of every component
//   due delayed destructions, then every destruction asked for in this frame
//   systems' frame end (rendering)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace zl {

class Component;
struct MethodInfo;

// A service that the frame loop drives (physics world, UI event system, renderer).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnPhysicsStep(float dt) {}
  virtual void OnFrameStart() {}
  virtual void OnFrameEnd() {}
};

struct PointerState {
  bool held = false;
  Vec2 position;  // screen pixels from the bottom left
};

// Where the pointer comes from: the window, a replay timeline or the bot.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  virtual PointerState Read(double game_time) = 0;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, AutoRotation };

// An object template: a node tree held outside the scene, copied by Instantiate.
class Template {
 public:
  Template() = default;
  Template(const Node* root, std::string name) : root_(root), name_(std::move(name)) {}
  const Node* root() const { return root_; }
  const std::string& name() const { return name_; }
  explicit operator bool() const { return root_ != nullptr; }

 private:
  const Node* root_ = nullptr;
  std::string name_;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Current();
  static Engine* CurrentOrNull();

  // One frame of `real_dt` seconds (scaled by timeScale into game time).
  void Frame(float real_dt);
  // The program paused (the player left it) or plays on: OnApplicationPause on every enabled
  // component of an active node, at once.
  void NotifyApplicationPause(bool paused);
  // Frames of `frame_dt` until `seconds` of game time have passed.
  void RunFor(double seconds, float frame_dt = 1.0f / 60.0f);

  // Time.
  double time() const { return in_physics_step_ ? fixed_time_ : time_; }
  double frameTime() const { return time_; }
  float deltaTime() const { return in_physics_step_ ? fixed_dt_ : delta_time_; }
  float fixedDeltaTime() const { return fixed_dt_; }
  void SetFixedDeltaTime(float dt) { fixed_dt_ = dt; }
  float timeScale() const { return time_scale_; }
  void SetTimeScale(float s) { time_scale_ = s; }
  int64_t frameCount() const { return frame_count_; }
  int64_t physicsStepCount() const { return physics_steps_; }
  bool inPhysicsStep() const { return in_physics_step_; }
  int targetFrameRate() const { return target_frame_rate_; }
  void SetTargetFrameRate(int fps) { target_frame_rate_ = fps; }
  ScreenOrientation orientation() const { return orientation_; }
  void SetOrientation(ScreenOrientation o) { orientation_ = o; }

  // Screen, in pixels; the safe area is free of notches and system bars.
  int screenWidth() const { return screen_w_; }
  int screenHeight() const { return screen_h_; }
  Rect safeArea() const { return safe_area_; }
  void SetScreen(int width, int height);  // also resets the safe area to the whole screen
  void SetSafeArea(Rect r) { safe_area_ = r; }

  // Pointer input; "down" is true in the step (or frame) in which the button went down.
  void SetPointerSource(PointerSource* source) { pointer_source_ = source; }
  bool pointerDown() const { return in_physics_step_ ? step_pointer_.down : frame_pointer_.down; }
  bool pointerHeld() const { return in_physics_step_ ? step_pointer_.held : frame_pointer_.held; }
  Vec2 pointerPosition() const { return in_physics_step_ ? step_pointer_.position : frame_pointer_.position; }

  // Scene.
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  // Takes ownership of a detached tree and makes it a root of the running scene.
  Node* AdoptRoot(std::unique_ptr<Node> node);
  // The first node with this name that is active in the world, depth first over the roots.
  Node* FindActive(std::string_view name) const;
  void KeepAcrossSceneLoads(Node* node);
  // Destroys every root that is not kept across scene loads.
  void UnloadScene();
  // Per-engine state of a room above the core (the scene's template library), made on first
  // use and destroyed with the world, before the systems.
  template <class T>
  T& Attachment() {
    std::shared_ptr<void>& slot = attachments_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // Destruction: at the end of the frame, or `delay` seconds of game time later.
  void Destroy(Object* object, float delay = 0);
  void DestroyImmediate(Object* object);

  // Systems.
  template <class T>
  T* GetSystem() const {
    auto it = systems_by_type_.find(typeid(T));
    return it == systems_by_type_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    systems_by_type_[typeid(T)] = system.get();
    systems_.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T& GetOrAddSystem() {
    if (T* s = GetSystem<T>()) return *s;
    return AddSystem<T>();
  }
  // Profiling, for benchmarks: while on, the seconds of real time each system spends in its
  // hooks add up, per system type.
  void SetProfiling(bool on) { profiling_ = on; }
  template <class T>
  double SystemSeconds() const {
    auto it = system_seconds_.find(typeid(T));
    return it == system_seconds_.end() ? 0 : it->second;
  }
  void ResetProfile() { system_seconds_.clear(); }

  // Used by components and routines.
  void StartRoutine(Component* owner, Routine routine);
  void StopRoutines(const Component* owner);
  void Invoke(Component* target, const MethodInfo* method, float delay);
  void Suspend(std::coroutine_handle<> h, double until_game_time, std::function<bool()> until);
  void SuspendNextFrame(std::coroutine_handle<> h);

 private:
  friend class Node;
  friend class Component;
  struct PointerFrame {
    bool held = false, down = false;
    Vec2 position;
  };
  struct RunningRoutine {
    Ref<Component> owner;
    std::coroutine_handle<> root;
    std::coroutine_handle<> waiting;  // the innermost suspended coroutine
    double until_time = 0;
    std::function<bool()> until;
    bool next_frame = false;
    int64_t frame_started = 0;
    bool running = false;
    bool stop_requested = false;
    bool finished = false;
  };
  struct PendingInvoke {
    Ref<Component> target;
    const MethodInfo* method;
    double due;
  };
  struct PendingDestroy {
    std::shared_ptr<Object::Handle> target;
    double due;
  };

  void AddRoot(std::unique_ptr<Node> node);
  std::unique_ptr<Node> TakeRoot(Node* node);
  void RegisterLive(Component* c);
  void UnregisterLive(Component* c);
  void QueueStart(Component* c);
  void RunPendingStarts();
  void SamplePointer(PointerFrame& into, PointerState& previous, double t);
  void RunRoutines();
  void RunInvokes();
  void ProcessDestroys();
  void DestroyNow(Object* object);
  // Ends the routines of components whose tree is being destroyed.
  void StopRoutinesOfDying();
  void Stop(RunningRoutine& r);
  void ResumeRoutine(RunningRoutine& r, std::coroutine_handle<> h);
  template <class Fn>
  void ForEachHooked(FrameHook hook, Fn&& fn);
  template <class Fn>
  void ForEachSystem(Fn&& fn);
  // The first active node for which `stop_at` is true, walking the whole active tree.
  template <class Fn>
  Node* FindActiveNode(Fn&& stop_at) const;

  double time_ = 0, fixed_time_ = 0, accumulator_ = 0;
  float delta_time_ = 0, fixed_dt_ = 0.02f, time_scale_ = 1;
  int64_t frame_count_ = 0, physics_steps_ = 0;
  bool in_physics_step_ = false;
  int target_frame_rate_ = -1;
  ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
  int screen_w_ = 1080, screen_h_ = 1920;
  Rect safe_area_{0, 0, 1080, 1920};

  PointerSource* pointer_source_ = nullptr;
  PointerFrame step_pointer_, frame_pointer_;
  PointerState last_step_state_, last_frame_state_;

  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Node*> kept_;
  // Created components by the frame hooks they override, in order of creation.
  std::vector<Component*> hooked_[kFrameHookCount];
  bool hooked_has_holes_ = false;
  std::vector<Ref<Component>> pending_start_;
  std::vector<std::unique_ptr<RunningRoutine>> routines_;
  RunningRoutine* current_routine_ = nullptr;
  std::vector<PendingInvoke> invokes_;
  std::vector<PendingDestroy> delayed_destroys_;
  std::vector<std::shared_ptr<Object::Handle>> destroy_queue_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> attachments_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, EngineSystem*> systems_by_type_;
  bool profiling_ = false;
  std::unordered_map<std::type_index, double> system_seconds_;
};

// Shorthands on the running engine, for game code.
Node* FindActiveNode(std::string_view name);
void Destroy(Object* object, float delay = 0);
void DestroyImmediate(Object* object);
void KeepAcrossSceneLoads(Node* node);
// A copy of the template (or of a node) below `parent`, with the editor-set values of the
// original; references inside the copied tree point into the copy.
Node* Instantiate(const Template& original, Node* parent);
Node* Instantiate(const Node* original, Node* parent);

struct Time {
  static float deltaTime() { return Engine::Current().deltaTime(); }
  static float fixedDeltaTime() { return Engine::Current().fixedDeltaTime(); }
  static double time() { return Engine::Current().time(); }
  static int64_t frameCount() { return Engine::Current().frameCount(); }
};

struct Screen {
  static int width() { return Engine::Current().screenWidth(); }
  static int height() { return Engine::Current().screenHeight(); }
  static Rect safeArea() { return Engine::Current().safeArea(); }
  static void SetOrientation(ScreenOrientation o) { Engine::Current().SetOrientation(o); }
};

struct Application {
  static void SetTargetFrameRate(int fps) { Engine::Current().SetTargetFrameRate(fps); }
};

struct Input {
  static bool GetPointerDown() { return Engine::Current().pointerDown(); }
  static bool GetPointer() { return Engine::Current().pointerHeld(); }
  static Vec2 pointerPosition() { return Engine::Current().pointerPosition(); }
};

}  // namespace zl
