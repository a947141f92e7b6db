#pragma once
// The Animator plays an animation controller (anim/controller.h) on its node in game time:
// every frame each layer first takes at most one transition whose conditions hold, then its
// state's clip advances, the clip's values are written to the nodes it addresses, and the
// events the clip passed call their methods. Scene data names the controller:
//   {"type": "Animator", "controller": "Fade"}       -> assets/animations/Fade.json
// When the Animator is enabled again each layer restarts in its default state; parameter
// values stay as they were set. Unknown parameters and missing animated nodes are reported
// in the log, never fatal.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/controller.h"
#include "platform/core/component.h"
#include "platform/scene/fields.h"

namespace zl {

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

template <>
struct FieldCodec<AnimatorControllerPtr> {  // the controller's name
  static void Read(const Json& j, AnimatorControllerPtr& v, const LoadContext& ctx);
  static void Copy(const AnimatorControllerPtr& s, AnimatorControllerPtr& d, const CloneContext&) { d = s; }
};

class Animator : public Component {
  ZL_COMPONENT(Animator)
 public:
  AnimatorControllerPtr controller;
  float speed = 1;

  // Replaces the controller; parameters take their defaults, layers their default states.
  void SetController(AnimatorControllerPtr c);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int32_t value);
  int32_t GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  int layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }
  // The state layer `layer` is in; empty for a layer that does not exist.
  std::string GetCurrentStateName(int layer) const;
  bool IsInState(int layer, std::string_view state) const { return GetCurrentStateName(layer) == state; }
  // Seconds of the current state so far (times its speed), and the same in clip lengths.
  float GetCurrentStateTime(int layer) const;
  float GetNormalizedTime(int layer) const;

  // One step of `dt` seconds; the engine calls it every frame with the game-time delta.
  void Advance(float dt);

  void OnEnable() override;
  void OnUpdate() override;

 private:
  struct LayerRun {
    int state = 0;
    float time = 0;
    bool entered = true;  // events at time 0 still to fire
  };
  int Param(std::string_view name, AnimParamType type, const char* use) const;
  void EnsureInitialised();
  void Restart();
  bool Holds(const AnimCondition& c) const;
  const AnimTransition* Choose(const AnimLayer& layer, const LayerRun& run) const;
  void Take(const AnimTransition& t, LayerRun& run);
  void ApplyPose(const AnimClip& clip, float clip_time);
  // False when an event disabled or replaced this animator.
  bool FireEvents(const AnimClip& clip, float from, float to);
  void ReportOnce(const void* what, const std::string& message);

  AnimatorControllerPtr running_;  // the controller the values below belong to
  std::vector<int32_t> values_;
  std::vector<LayerRun> runs_;
  std::set<const void*> reported_;
};

}  // namespace zl
