/*
 * Drives the game: Frame advances the clock, runs as many fixed physics steps as the time allows,
 * then updates, routines, delayed calls, late updates and destruction, in that order. Components
 * enter per-hook lists when they are created, and leave null holes there when they die, so a pass
 * in progress keeps its indexes. Starts, routines and delayed calls hold weak references to their
 * components, and each is checked before use. Work queued by a hook is taken in batches, so hooks
 * may queue more while a batch runs.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace zl {
namespace {
// Live engines, the running one last.
std::vector<Engine*>& Engines() {
  static std::vector<Engine*> engines;
  return engines;
}
constexpr float kMaxFrameDelta = 0.25f;  // a stalled frame never asks for more physics than this
}  // namespace

Engine::Engine() { Engines().push_back(this); }

// The second entry makes Current() return this engine while hooks run; the removal at the end
// takes out both entries. With engines A and B, ending A makes the list A, B, A and then B.
Engine::~Engine() {
  // Shutting down talks to this engine even when another one was made after it.
  Engines().push_back(this);
  // Routines first (they point at components), then the world, then the attachments (the
  // templates).
  for (auto& r : routines_)
    if (r->root) r->root.destroy();
  routines_.clear();
  while (!roots_.empty()) DestroyNow(roots_.back().get());
  attachments_.clear();
  systems_by_type_.clear();
  while (!systems_.empty()) systems_.pop_back();
  auto& engines = Engines();
  engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

// Needs a live engine. Code that may run without one, such as a component's destructor, asks
// CurrentOrNull instead.
Engine& Engine::Current() {
  assert(!Engines().empty() && "no engine is running");
  return *Engines().back();
}
Engine* Engine::CurrentOrNull() { return Engines().empty() ? nullptr : Engines().back(); }

// Resets the safe area to the whole screen, so a narrower one has to be set again after each call.
void Engine::SetScreen(int width, int height) {
  screen_w_ = width;
  screen_h_ = height;
  safe_area_ = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
}

template <class Fn>
void Engine::ForEachHooked(FrameHook hook, Fn&& fn) {
  // By index: a hook may create components.
  auto& list = hooked_[hook];
  // The size is read again on each turn, and null entries are components that died. A component
  // created during the pass is in the list but not yet started, so it is passed over until
  // RunPendingStarts has reached it.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c && c->started_ && c->in_enabled_state_) fn(c);
  }
}

template <class Fn>
void Engine::ForEachSystem(Fn&& fn) {
  // By index: a hook may add a system.
  for (size_t i = 0; i < systems_.size(); ++i) {
    EngineSystem& s = *systems_[i];
    if (!profiling_) {
      fn(s);
      continue;
    }
    auto start = std::chrono::steady_clock::now();
    fn(s);
    // Times add up under the system's dynamic type, so two systems of one type share a total.
    system_seconds_[typeid(s)] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

void Engine::Frame(float real_dt) {
  ++frame_count_;
  // The clamp comes before the scale: a stall of 1 s at time scale 2 advances the game by 0.5 s.
  delta_time_ = std::min(real_dt, kMaxFrameDelta) * time_scale_;
  time_ += delta_time_;
  RunPendingStarts();

  // Time too short for a whole step is carried over. With a fixed step of 0.02 s, a frame of 0.05
  // s runs two steps and leaves 0.01 s for the next frame; a frame of 0.01 s may run none. The
  // small tolerance keeps rounding from delaying a step by a frame.
  accumulator_ += delta_time_;
  while (accumulator_ >= static_cast<double>(fixed_dt_) - 1e-9) {
    accumulator_ -= fixed_dt_;
    fixed_time_ += fixed_dt_;
    in_physics_step_ = true;
    // Steps and frames each compare against their own previous state, so a press that a step has
    // seen as down still counts as down in the frame's own sample.
    SamplePointer(step_pointer_, last_step_state_, fixed_time_);
    RunPendingStarts();
    ForEachHooked(kHookPhysicsStep, [](Component* c) { c->OnPhysicsStep(); });
    ForEachSystem([this](EngineSystem& s) { s.OnPhysicsStep(fixed_dt_); });
    ++physics_steps_;
    in_physics_step_ = false;
  }

  SamplePointer(frame_pointer_, last_frame_state_, time_);
  ForEachSystem([](EngineSystem& s) { s.OnFrameStart(); });
  // Catches components enabled during the physics steps or by a system's OnFrameStart, so that
  // OnStart comes before their first OnUpdate.
  RunPendingStarts();
  ForEachHooked(kHookUpdate, [](Component* c) { c->OnUpdate(); });
  RunRoutines();
  RunInvokes();
  ForEachHooked(kHookLateUpdate, [](Component* c) { c->OnLateUpdate(); });
  ProcessDestroys();
  ForEachSystem([](EngineSystem& s) { s.OnFrameEnd(); });
}

void Engine::RunFor(double seconds, float frame_dt) {
  if (time_scale_ <= 0) {  // game time stands still: the wait would never end
    Log::Error("RunFor: the time scale is " + std::to_string(time_scale_) + "; no game time can pass");
    return;
  }
  // The end is in game time, and the last frame is shortened to meet it: at scale 1, 0.25 s in
  // frames of 0.1 s runs 0.1, 0.1 and 0.05.
  double end = time_ + seconds;
  while (time_ < end - 1e-9) {
    double left = end - time_;
    Frame(static_cast<float>(std::min<double>(frame_dt, left)));
  }
}

void Engine::SamplePointer(PointerFrame& into, PointerState& previous, double t) {
  PointerState s = pointer_source_ ? pointer_source_->Read(t) : PointerState{};
  into.down = s.held && !previous.held;
  into.held = s.held;
  into.position = s.position;
  previous = s;
}

// Returns the first active node that stop_at accepts, or null. Children are pushed last to first
// so that the first is popped next: root A with children B and C, then root D, are visited as A,
// B, C, D. An inactive node is skipped together with everything below it.
template <class Fn>
Node* Engine::FindActiveNode(Fn&& stop_at) const {
  // Depth first, in the order of the roots and of their children.
  std::vector<Node*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->activeInHierarchy()) continue;
    if (stop_at(*n)) return n;
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

void Engine::NotifyApplicationPause(bool paused) {
  // Collected first: a handler may change the tree.
  std::vector<Ref<Component>> targets;
  // The visitor refuses every node, which turns the search into a walk over the whole active tree.
  // Each target is checked again before its call, since an earlier handler may have destroyed or
  // disabled it.
  FindActiveNode([&](const Node& n) {
    for (const auto& c : n.components())
      if (c->IsActiveAndEnabled()) targets.emplace_back(c.get());
    return false;
  });
  for (auto& c : targets)
    if (c && c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
}

Node* Engine::FindActive(std::string_view name) const {
  return FindActiveNode([&](const Node& n) { return n.name() == name; });
}

void Engine::KeepAcrossSceneLoads(Node* node) {
  if (!node) return;
  while (node->parent()) node = node->parent();  // the whole tree survives with its root
  if (std::find(kept_.begin(), kept_.end(), node) == kept_.end()) kept_.push_back(node);
}

void Engine::UnloadScene() {
  // Listed first, because destroying a root changes roots_.
  std::vector<Node*> doomed;
  for (auto& r : roots_)
    if (std::find(kept_.begin(), kept_.end(), r.get()) == kept_.end()) doomed.push_back(r.get());
  for (Node* n : doomed) DestroyNow(n);
}

// Only links the node in as a root; AdoptRoot also refreshes its transform and active state.
void Engine::AddRoot(std::unique_ptr<Node> node) {
  node->parent_ = nullptr;
  node->world_root_ = true;
  roots_.push_back(std::move(node));
}

Node* Engine::AdoptRoot(std::unique_ptr<Node> node) {
  Node* raw = node.get();
  AddRoot(std::move(node));
  raw->MarkTransformDirty();
  raw->RefreshActive();
  return raw;
}

// Hands ownership to the caller and forgets that the node was kept; returns null when the node is
// not a root.
std::unique_ptr<Node> Engine::TakeRoot(Node* node) {
  // From the back: the engine's end destroys the roots last to first, in linear time.
  auto rit = std::find_if(roots_.rbegin(), roots_.rend(), [node](const auto& r) { return r.get() == node; });
  if (rit == roots_.rend()) return nullptr;
  // A reverse iterator's base is one element further on, hence the step: for B in A, B, C,
  // rit.base() is C and next(rit).base() is B.
  auto it = std::next(rit).base();
  std::unique_ptr<Node> out = std::move(*it);
  roots_.erase(it);
  kept_.erase(std::remove(kept_.begin(), kept_.end(), node), kept_.end());
  return out;
}

// Records the component's index in each list it joins, so that UnregisterLive finds it without a
// search. The start bit lies above the frame hooks, so a type that overrides only OnStart joins no
// list.
void Engine::RegisterLive(Component* c) {
  unsigned hooks = c->FrameHooks();
  for (unsigned h = 0; h < kFrameHookCount; ++h) {
    if (!(hooks & (1u << h))) continue;
    c->hook_slots_[h] = static_cast<int>(hooked_[h].size());
    hooked_[h].push_back(c);
  }
}

void Engine::UnregisterLive(Component* c) {
  for (unsigned h = 0; h < kFrameHookCount; ++h) {
    int& slot = c->hook_slots_[h];
    auto& list = hooked_[h];
    if (slot >= 0 && static_cast<size_t>(slot) < list.size() && list[static_cast<size_t>(slot)] == c) {
      // Nulled rather than erased, since a pass over this list may be under way and erasing would
      // shift the later components. ProcessDestroys closes the holes.
      list[static_cast<size_t>(slot)] = nullptr;
      hooked_has_holes_ = true;
    }
    slot = -1;
  }
}

void Engine::QueueStart(Component* c) { pending_start_.push_back(Ref<Component>(c)); }

// Repeats until the queue is empty, because OnStart may enable further components. One that is
// disabled by now is dropped, and Enter queues it again later. One that was disabled and enabled
// again may be queued twice; started_ lets only the first entry through, and is set before OnStart
// for that reason.
void Engine::RunPendingStarts() {
  while (!pending_start_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pending_start_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      if (c && !c->started_ && c->in_enabled_state_) {
        c->started_ = true;
        c->OnStart();
      }
    }
  }
}

// ---- Routines ----

void Engine::StartRoutine(Component* owner, Routine routine) {
  auto h = routine.Release();
  if (!h) return;
  // Held by pointer, so the reference given to ResumeRoutine stays valid when the routine starts
  // others and routines_ grows.
  auto r = std::make_unique<RunningRoutine>();
  r->owner = owner;
  r->root = h;
  RunningRoutine* raw = r.get();
  routines_.push_back(std::move(r));
  ResumeRoutine(*raw, h);
}

// Runs a routine from h, which may be a nested coroutine, up to its next wait; completion is
// judged by the root. The previous current routine is restored afterwards because one routine may
// start another. The old wait is cleared before resuming, since Suspend writes the new one during
// the resume.
void Engine::ResumeRoutine(RunningRoutine& r, std::coroutine_handle<> h) {
  RunningRoutine* previous = current_routine_;
  current_routine_ = &r;
  r.waiting = {};
  r.until = nullptr;
  r.next_frame = false;
  r.running = true;
  h.resume();
  r.running = false;
  current_routine_ = previous;
  auto root = Routine::Handle::from_address(r.root.address());
  if (root.done()) {
    // An exception that ended the routine is logged here and goes no further, so the frame
    // continues.
    if (root.promise().error) {
      try {
        std::rethrow_exception(root.promise().error);
      } catch (const std::exception& e) {
        Log::Error(std::string("a routine failed: ") + e.what());
      } catch (...) {
        Log::Error("a routine failed");
      }
    }
    r.finished = true;
  }
  // The coroutine is suspended or done at this point, so a stop requested while it ran can now
  // destroy its frame.
  if (r.finished || r.stop_requested) {
    r.finished = true;
    r.root.destroy();
    r.root = {};
  }
}

void Engine::Suspend(std::coroutine_handle<> h, double until_time, std::function<bool()> until) {
  if (!current_routine_) {
    Log::Error("a routine waited outside the engine's routine runner; it will not resume");
    return;
  }
  current_routine_->waiting = h;
  current_routine_->until_time = until_time;
  current_routine_->until = std::move(until);
  // Timed waits need a later frame than this one. Without the stamp, a zero wait begun in OnUpdate
  // would end in the same frame's RunRoutines.
  current_routine_->frame_started = frame_count_;
}

void Engine::SuspendNextFrame(std::coroutine_handle<> h) {
  Suspend(h, 0, nullptr);
  if (current_routine_) current_routine_->next_frame = true;
}

// Finished entries stay in routines_ until RunRoutines sweeps them, so stopping from inside a
// routine does not disturb that loop.
void Engine::StopRoutines(const Component* owner) {
  for (auto& r : routines_)
    if (!r->finished && r->owner.get() == owner) Stop(*r);
}

void Engine::Stop(RunningRoutine& r) {
  if (r.running) {
    r.stop_requested = true;  // it is on the stack: end it when it suspends
  } else {
    r.finished = true;
    r.root.destroy();
    r.root = {};
  }
}

void Engine::RunRoutines() {
  // By index: a resumed routine may start others, which are appended and looked at in this same
  // pass.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RunningRoutine& r = *routines_[i];
    if (r.finished) continue;
    if (!r.owner) {  // its component is gone
      r.finished = true;
      r.root.destroy();
      r.root = {};
      continue;
    }
    if (!r.waiting) continue;
    bool ready;
    // A predicate is polled without the frame check, so it can end a wait in the frame that began
    // it. The other waits need a later frame, and a timed one also needs its time to have come.
    if (r.until)
      ready = r.until();
    else if (r.next_frame)
      ready = frame_count_ > r.frame_started;
    else
      ready = time_ >= r.until_time - 1e-9 && frame_count_ > r.frame_started;
    if (ready) ResumeRoutine(r, r.waiting);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return r->finished; }),
                  routines_.end());
}

void ResumeAwaitingRoutine(std::coroutine_handle<> caller) { caller.resume(); }

void SuspendCurrentRoutine(std::coroutine_handle<> h, double until_game_time, std::function<bool()> until) {
  Engine::Current().Suspend(h, until_game_time, std::move(until));
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) {
  Engine& e = Engine::Current();
  // Waits are measured on the frame clock, also when they begin inside a physics step.
  e.Suspend(h, e.frameTime() + seconds, nullptr);
}

void NextFrame::await_suspend(std::coroutine_handle<> h) { Engine::Current().SuspendNextFrame(h); }

void WaitUntil::await_suspend(std::coroutine_handle<> h) { Engine::Current().Suspend(h, 0, predicate); }

// ---- Delayed calls ----

void Engine::Invoke(Component* target, const MethodInfo* method, float delay) {
  invokes_.push_back(PendingInvoke{Ref<Component>(target), method, time_ + delay});
}

// Takes the due calls out before making any, so a method may Invoke again; that new call waits for
// the next frame even with no delay. Calls due together run in the order they were requested, not
// by due time: one asked for with 0.3 s before another with 0.1 s goes first. A target that has
// died is skipped.
void Engine::RunInvokes() {
  std::vector<PendingInvoke> due;
  auto it = std::stable_partition(invokes_.begin(), invokes_.end(),
                                  [this](const PendingInvoke& p) { return time_ < p.due - 1e-9; });
  due.assign(std::make_move_iterator(it), std::make_move_iterator(invokes_.end()));
  invokes_.erase(it, invokes_.end());
  for (auto& p : due)
    if (Component* c = p.target.get()) p.method->call(*c, MethodArg::None());
}

// ---- Destruction ----

void Engine::Destroy(Object* object, float delay) {
  if (!object) return;
  // A delayed request keeps only the handle and leaves the object unmarked, so an earlier Destroy
  // still works and the late entry then finds nothing.
  if (delay > 0) {
    delayed_destroys_.push_back(PendingDestroy{object->handle(), time_ + delay});
    return;
  }
  // Keeps an object from entering the queue twice.
  if (object->destroy_pending_) return;
  object->destroy_pending_ = true;
  destroy_queue_.push_back(object->handle());
}

void Engine::DestroyImmediate(Object* object) {
  if (object) DestroyNow(object);
}

void Engine::ProcessDestroys() {
  // Delayed requests that are due join the queue first, so they are carried out in this same call.
  // The queue is then emptied in batches, as OnDisable and OnDestroy may ask for more.
  for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
    if (time_ >= it->due - 1e-9) {
      if (Object* o = it->target->ptr) Destroy(o);
      it = delayed_destroys_.erase(it);
    } else {
      ++it;
    }
  }
  while (!destroy_queue_.empty()) {
    std::vector<std::shared_ptr<Object::Handle>> batch;
    batch.swap(destroy_queue_);
    for (auto& h : batch)
      if (Object* o = h->ptr) DestroyNow(o);
  }
  // The frame's hook passes are over, so the lists can be packed and the slots renumbered: a,
  // null, b becomes a, b, and b's slot goes from 2 to 1.
  if (hooked_has_holes_) {
    for (unsigned h = 0; h < kFrameHookCount; ++h) {
      auto& list = hooked_[h];
      list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
      for (size_t i = 0; i < list.size(); ++i) list[i]->hook_slots_[h] = static_cast<int>(i);
    }
    hooked_has_holes_ = false;
  }
}

void Engine::DestroyNow(Object* object) {
  if (object->dying_) return;  // a hook of its tree's destruction asked again: it goes with the tree
  if (auto* c = dynamic_cast<Component*>(object)) {
    Node* n = c->node_;
    if (c->in_enabled_state_) c->Leave();
    StopRoutines(c);
    if (c->created_) c->OnDestroy();
    auto& list = n->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
      // Moved out before the erase, so the destructor runs when the list no longer holds the
      // component.
      std::unique_ptr<Component> doomed = std::move(*it);
      list.erase(it);
    }
    return;
  }
  auto* node = dynamic_cast<Node*>(object);
  if (!node) return;
  // Hooks for the whole tree first, then the memory. Everything in the tree is marked dying,
  // so that a hook that destroys part of it leaves that part to this destruction.
  std::vector<Node*> order{node};
  // The list grows while it is walked, which puts each parent ahead of its children.
  for (size_t i = 0; i < order.size(); ++i)
    for (auto& ch : order[i]->children_) order.push_back(ch.get());
  std::vector<Component*> comps;
  comps.reserve(order.size() * 3);
  for (Node* n : order) {
    n->dying_ = true;
    for (auto& c : n->components_) {
      c->dying_ = true;
      comps.push_back(c.get());
    }
  }
  // Every OnDisable comes before the first OnDestroy, and nothing is freed until both rounds end,
  // so a hook can still reach the other components of the tree.
  for (Component* c : comps)
    if (c->in_enabled_state_) c->Leave();
  StopRoutinesOfDying();
  for (Component* c : comps)
    if (c->created_) c->OnDestroy();
  // A detached tree (template storage) is owned by its creator, which frees it.
  std::unique_ptr<Node> owned = node->DetachFromOwner();
}

// One pass over the routines serves the whole tree, instead of one pass for each component.
void Engine::StopRoutinesOfDying() {
  for (auto& r : routines_) {
    const Component* owner = r->finished ? nullptr : r->owner.get();
    if (owner && owner->dying_) Stop(*r);
  }
}

// ---- Shorthands ----

Node* FindActiveNode(std::string_view name) { return Engine::Current().FindActive(name); }
// These shorthands act on the current engine, so one must be running.
void Destroy(Object* object, float delay) { Engine::Current().Destroy(object, delay); }
void DestroyImmediate(Object* object) { Engine::Current().DestroyImmediate(object); }
void KeepAcrossSceneLoads(Node* node) { Engine::Current().KeepAcrossSceneLoads(node); }

}  // namespace zl
