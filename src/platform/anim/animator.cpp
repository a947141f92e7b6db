/*
 * Plays an animator controller on a node: each layer has a current state that runs its clip and
 * changes by transitions. Advance drives it once per update, and for each layer it takes at most
 * one transition, moves the time on, writes the pose and then fires the events passed. The
 * parameters set from outside are the input to the transitions. values_ runs parallel to the
 * controller's parameters and runs_ to its layers, so both are rebuilt whenever the controller
 * changes.
 */
#include "platform/anim/animator.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace zl {

ZL_REGISTER(Animator) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
}

// A missing name clears the controller. A load failure is passed to the context, so that it is
// reported as part of the data being read.
void FieldCodec<AnimatorControllerPtr>::Read(const Json& j, AnimatorControllerPtr& v, const LoadContext& ctx) {
  std::optional<std::string> name = ReadJsonOptionalString(j, ctx, "a controller name");
  if (!name) {
    v = nullptr;
    return;
  }
  try {
    v = AnimatorController::Load(*name);
  } catch (const SceneDataError& e) {
    ctx.Fail(e.what());
  }
}

namespace {
const char* TypeName(AnimParamType t) {
  switch (t) {
    case AnimParamType::Bool:
      return "bool";
    case AnimParamType::Int:
      return "int";
    case AnimParamType::Trigger:
      return "trigger";
  }
  return "?";
}

// A negative clip index marks a state without a clip, which counts as length 0.
float ClipLength(const AnimatorController& c, const AnimState& s) { return s.clip >= 0 ? c.clips[s.clip].length : 0; }
}  // namespace

// ---- Parameters ----

void Animator::SetController(AnimatorControllerPtr c) {
  controller = std::move(c);
  EnsureInitialised();
}

// The controller field is public and can be assigned directly, so the entry points call this to
// notice a change. running_ is the controller that the values and runs were built for. reported_
// is emptied because its keys are addresses inside the old controller.
void Animator::EnsureInitialised() {
  if (running_ == controller) return;
  running_ = controller;
  values_.clear();
  reported_.clear();
  if (controller)
    for (const auto& p : controller->parameters) values_.push_back(p.default_value);
  Restart();
}

// Puts each layer back in its default state at time 0 and leaves the parameter values alone.
void Animator::Restart() {
  runs_.clear();
  if (!running_) return;
  for (const auto& layer : running_->layers) runs_.push_back(LayerRun{layer.default_state, 0, true});
}

// Finds a parameter's index for the setters and getters. A missing controller, an unknown name or
// a wrong type is logged and gives -1; setters then do nothing and getters answer false or 0.
int Animator::Param(std::string_view name, AnimParamType type, const char* use) const {
  const_cast<Animator*>(this)->EnsureInitialised();
  std::string where = "Animator on \"" + node()->Path() + "\": ";
  if (!running_) {
    Log::Error(where + use + " \"" + std::string(name) + "\" without a controller");
    return -1;
  }
  int i = running_->FindParameter(name);
  if (i < 0) {
    Log::Error(where + "controller \"" + running_->name + "\" has no parameter \"" + std::string(name) + "\"");
    return -1;
  }
  if (running_->parameters[i].type != type) {
    Log::Error(where + "parameter \"" + std::string(name) + "\" is a " + TypeName(running_->parameters[i].type) +
               ", not a " + TypeName(type));
    return -1;
  }
  return i;
}

void Animator::SetBool(std::string_view name, bool value) {
  // Bools and triggers are kept as 0 or 1 in the same integer list as the ints, so Holds can read
  // all of them alike.
  if (int i = Param(name, AnimParamType::Bool, "SetBool"); i >= 0) values_[i] = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
  int i = Param(name, AnimParamType::Bool, "GetBool");
  return i >= 0 && values_[i] != 0;
}
void Animator::SetInteger(std::string_view name, int32_t value) {
  if (int i = Param(name, AnimParamType::Int, "SetInteger"); i >= 0) values_[i] = value;
}
int32_t Animator::GetInteger(std::string_view name) const {
  int i = Param(name, AnimParamType::Int, "GetInteger");
  return i >= 0 ? values_[i] : 0;
}
void Animator::SetTrigger(std::string_view name) {
  if (int i = Param(name, AnimParamType::Trigger, "SetTrigger"); i >= 0) values_[i] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Param(name, AnimParamType::Trigger, "ResetTrigger"); i >= 0) values_[i] = 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  int i = Param(name, AnimParamType::Trigger, "IsTriggerSet");
  return i >= 0 && values_[i] != 0;
}

// ---- States ----

std::string Animator::GetCurrentStateName(int layer) const {
  const_cast<Animator*>(this)->EnsureInitialised();
  if (!running_ || layer < 0 || layer >= static_cast<int>(runs_.size())) return {};
  return running_->layers[layer].states[runs_[layer].state].name;
}

float Animator::GetCurrentStateTime(int layer) const {
  const_cast<Animator*>(this)->EnsureInitialised();
  if (layer < 0 || layer >= static_cast<int>(runs_.size())) return 0;
  return runs_[layer].time;
}

// Counts on past 1 for as long as the state runs: 3 seconds into a 2 second clip gives 1.5,
// looping or not.
float Animator::GetNormalizedTime(int layer) const {
  const_cast<Animator*>(this)->EnsureInitialised();
  if (layer < 0 || layer >= static_cast<int>(runs_.size())) return 0;
  const LayerRun& run = runs_[layer];
  float length = ClipLength(*running_, running_->layers[layer].states[run.state]);
  return length > 0 ? run.time / length : 1;  // a state without length has played out at once
}

bool Animator::Holds(const AnimCondition& c) const {
  int32_t v = values_[c.param];
  switch (c.op) {
    case AnimCondition::Op::IsTrue:
      return v != 0;
    case AnimCondition::Op::IsFalse:
      return v == 0;
    case AnimCondition::Op::Equals:
      return v == c.value;
    case AnimCondition::Op::NotEquals:
      return v != c.value;
    case AnimCondition::Op::Greater:
      return v > c.value;
    case AnimCondition::Op::Less:
      return v < c.value;
    // Only looks at the trigger. Take clears it, so a trigger tested by a transition that is not
    // chosen stays set.
    case AnimCondition::Op::Trigger:
      return v != 0;
  }
  return false;
}

// Transitions from any state come before the current state's own, and within each list the first
// ready one wins, so their order is their priority. All conditions must hold; a transition with
// neither conditions nor an exit time is ready at once.
const AnimTransition* Animator::Choose(const AnimLayer& layer, const LayerRun& run) const {
  auto ready = [&](const AnimTransition& t) {
    for (const auto& c : t.conditions)
      if (!Holds(c)) return false;
    if (t.has_exit_time) {
      float length = ClipLength(*running_, layer.states[run.state]);
      float played = length > 0 ? run.time / length : 1;
      // The exit time is a share of the clip: 0.9 on a 2 second clip is reached at 1.8 seconds.
      if (played < t.exit_time) return false;
    }
    return true;
  };
  // Without can_self, a transition to the state already playing is passed over; otherwise a
  // lasting condition would restart that state on each update.
  for (const auto& t : layer.any_state)
    if ((t.can_self || t.to != run.state) && ready(t)) return &t;
  for (const auto& t : layer.states[run.state].transitions)
    if (ready(t)) return &t;
  return nullptr;
}

// Uses up the triggers the transition tested, so each starts one change only. Layers handled later
// in the same Advance already see them cleared.
void Animator::Take(const AnimTransition& t, LayerRun& run) {
  for (const auto& c : t.conditions)
    if (c.op == AnimCondition::Op::Trigger) values_[c.param] = 0;
  run = LayerRun{t.to, 0, true};
}

// ---- Playing ----

void Animator::ReportOnce(const void* what, const std::string& message) {
  if (reported_.insert(what).second) Log::Error("Animator on \"" + node()->Path() + "\": " + message);
}

void Animator::ApplyPose(const AnimClip& clip, float clip_time) {
  for (const auto& curve : clip.curves) {
    Node* target = curve.path.empty() || curve.path == "." ? node() : node()->Find(curve.path);
    if (!target) {
      ReportOnce(&curve, "clip \"" + clip.name + "\" animates a missing node \"" + curve.path + "\"");
      continue;
    }
    auto v = curve.Sample(clip_time);
    switch (curve.property) {
      case AnimProperty::Scale: {
        Vec3 s = target->localScale();
        // A curve with two components leaves the node's own z as it is.
        target->SetLocalScale({v[0], v[1], curve.components >= 3 ? v[2] : s.z});
        break;
      }
      case AnimProperty::Position:
        // Nodes with a RectTransform are moved by their anchored position, which takes only x and
        // y.
        if (auto* rt = target->GetComponent<RectTransform>()) {
          rt->anchoredPosition = {v[0], v[1]};
        } else {
          Vec3 p = target->localPosition();
          target->SetLocalPosition({v[0], v[1], curve.components >= 3 ? v[2] : p.z});
        }
        break;
      case AnimProperty::Color:
        if (auto* g = target->GetComponent<Graphic>())
          g->color = {v[0], v[1], v[2], v[3]};
        else
          ReportOnce(&curve, "clip \"" + clip.name + "\" colours \"" + curve.path + "\", which has no graphic");
        break;
      case AnimProperty::Fill:
        if (auto* img = target->GetComponent<Image>())
          img->fillAmount = v[0];
        else
          ReportOnce(&curve, "clip \"" + clip.name + "\" fills \"" + curve.path + "\", which has no image");
        break;
      case AnimProperty::Active:
        // The curve's number becomes a switch: 0.5 and above means active.
        target->SetActive(v[0] >= 0.5f);
        break;
    }
  }
}

// Fires the events later than from and up to and including to, so that consecutive steps neither
// miss nor repeat one. Returns false when a receiver has ended or replaced this playback, and the
// caller must then stop.
bool Animator::FireEvents(const AnimClip& clip, float from, float to) {
  if (clip.events.empty() || !(to > from)) return true;
  Ref<Animator> self(this);
  AnimatorControllerPtr playing = running_;
  auto fire = [&](const AnimEvent& ev) {
    // The receivers are gathered before any is called, because a call may add or remove
    // components. The references are tested again below for receivers that have gone in the
    // meantime.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : node()->components())
      if (c->Type().FindMethod(ev.method)) receivers.emplace_back(c.get());
    if (receivers.empty()) {
      ReportOnce(&ev, "event \"" + ev.method + "\" of clip \"" + clip.name + "\" has no receiver");
      return;
    }
    for (auto& r : receivers) {
      Component* c = r.get();
      if (!c) continue;
      const MethodInfo* m = c->Type().FindMethod(ev.method);
      if (m->arg != ev.arg.kind) {
        ReportOnce(&ev, "event \"" + ev.method + "\" of clip \"" + clip.name +
                            "\" gives the wrong kind of argument for " + c->Type().name);
        continue;
      }
      m->call(*c, ev.arg);
    }
  };
  // self is tested first, because a receiver may have destroyed this animator and its members must
  // not be touched then.
  auto still_playing = [&] { return self && IsActiveAndEnabled() && running_ == playing; };
  const float len = clip.length;
  if (!clip.loop || len <= 0) {
    for (const auto& ev : clip.events) {
      if (ev.time > from && ev.time <= to) {
        fire(ev);
        if (!still_playing()) return false;
      }
    }
    return true;
  }
  // A looping clip passes its events once per round.
  long first = static_cast<long>(std::floor(std::max(from, 0.0f) / len));
  // In a 2 second clip, a step from 1.9 to 2.6 covers rounds 0 and 1, and an event at 0.5 fires in
  // round 1 as 2.5. Raising a from of -1 to 0 keeps round -1 out, where an event at 1.5 would
  // count as -0.5 and fire too early.
  long last = static_cast<long>(std::floor(to / len));
  if (last - first > 1000) first = last - 1000;  // a huge step fires the recent rounds only
  for (long k = first; k <= last; ++k)
    for (const auto& ev : clip.events) {
      float at = ev.time + static_cast<float>(k) * len;
      if (at > from && at <= to) {
        fire(ev);
        if (!still_playing()) return false;
      }
    }
  return true;
}

void Animator::Advance(float dt) {
  EnsureInitialised();
  if (!running_) return;
  for (size_t li = 0; li < runs_.size(); ++li) {
    const AnimLayer& layer = running_->layers[li];
    // Chosen before time moves on, so a new state already gets this step's dt and shows its pose
    // in the same update.
    if (const AnimTransition* t = Choose(layer, runs_[li])) Take(*t, runs_[li]);
    LayerRun& run = runs_[li];
    const AnimState& state = layer.states[run.state];
    // On a state's first step the range starts below 0, so that an event at time 0 fires too.
    float from = run.entered ? -1.0f : run.time;
    run.time += dt * speed * state.speed;
    run.entered = false;
    // The time has already moved on here, so a state without a clip still reports its running
    // time.
    if (state.clip < 0) continue;
    const AnimClip& clip = running_->clips[state.clip];
    // A looping clip wraps, so 4.5 seconds in a 2 second clip samples 0.5; any other clip holds
    // its last pose. run.time itself is not wrapped, since the events and exit times need the full
    // time.
    float clip_time = clip.loop && clip.length > 0 ? std::fmod(run.time, clip.length) : std::min(run.time, clip.length);
    ApplyPose(clip, clip_time);
    // After false, the runs and even this object may be gone, so the remaining layers are not
    // touched.
    if (!FireEvents(clip, from, run.time)) return;
  }
}

void Animator::OnEnable() {
  EnsureInitialised();
  // EnsureInitialised restarts only for a new controller; this call also starts over when the same
  // one is enabled again.
  Restart();
}

void Animator::OnUpdate() { Advance(Time::deltaTime()); }

}  // namespace zl
