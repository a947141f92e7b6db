/*
 * Moves a component through its life as its node and its enabled flag change. Activate creates it
 * once, and Enter and Leave pair OnEnable with OnDisable through in_enabled_state_. Starts,
 * routines and delayed calls are handed to the current engine.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace zl {

// Only a created component was registered with the engine, and it may be freed when no engine is
// left.
Component::~Component() {
  if (created_)
    if (Engine* e = Engine::CurrentOrNull()) e->UnregisterLive(this);
}

void Component::Activate() {
  if (!node_->active_in_hierarchy_) return;
  if (!created_) {
    created_ = true;
    Engine::Current().RegisterLive(this);
    OnCreate();
    // OnCreate may have switched the node off.
    if (!node_->active_in_hierarchy_) return;
  }
  if (enabled_) Enter();
}

void Component::Deactivate() {
  if (in_enabled_state_) Leave();
  if (Engine* e = Engine::CurrentOrNull()) e->StopRoutines(this);
}

void Component::Enter() {
  if (in_enabled_state_) return;
  in_enabled_state_ = true;
  OnEnable();
  // OnEnable may have disabled the component again; started_ stays false, so the next Enter queues
  // the start.
  if (started_ || !in_enabled_state_) return;
  if (FrameHooks() == 0)
    started_ = true;  // nothing waits for its start
  else
    Engine::Current().QueueStart(this);
}

void Component::Leave() {
  if (!in_enabled_state_) return;
  in_enabled_state_ = false;
  OnDisable();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation only the flag changes; Activate reads it later.
  if (!node_ || !node_->active_in_hierarchy_ || !created_) return;
  if (enabled)
    Enter();
  else
    Leave();
}

void Component::StartRoutine(Routine routine) { Engine::Current().StartRoutine(this, std::move(routine)); }

void Component::StopAllRoutines() { Engine::Current().StopRoutines(this); }

void Component::Invoke(std::string_view method, float delay) {
  const MethodInfo* m = Type().FindMethod(method);
  if (!m) {
    Log::Error("Invoke: " + Type().name + " has no method \"" + std::string(method) + "\"");
    return;
  }
  Engine::Current().Invoke(this, m, delay);
}

bool Component::CallMethod(std::string_view method, const MethodArg& arg) {
  const MethodInfo* m = Type().FindMethod(method);
  if (!m) return false;
  m->call(*this, arg);
  return true;
}

}  // namespace zl
