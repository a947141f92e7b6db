#pragma once
// The player's hole: a drag works like a virtual stick anchored where the pointer went down
// (DragStick), the first drag starts the part, fallen objects fill the gauge and each full
// gauge grows the hole, and a label above it shows the countdown with an alarm for the last
// five seconds.
// It has no clock of its own: the Hole stage's controller drives it every physics step.
#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "ui/DragStick.h"

namespace zl {
class Image;
class Rigidbody;
class Animator;
}  // namespace zl

class HoleAction : public zl::Component, public DragStick {
  ZL_COMPONENT(HoleAction)
 public:
  void SetCallBack(zl::Callback<float> fnc) { callback_ = std::move(fnc); }
  void SetCallBackEraseUpgrade(zl::Callback<> callback) { callback_erase_upgrade_ = std::move(callback); }
  // The floor's rectangle in world x and z: the hole's centre stops at its edges, however
  // fast it goes (set by the stage that builds the floor).
  void SetFloorEdges(zl::Vec2 min, zl::Vec2 max);
  void Init();
  void ClearAll();
  void SelfUpdate();
  void SetParameter(int32_t size, int32_t speed);
  void TimeCount(float time);
  void StartAddSize();
  void AddSize();
  void AddGauge(float add);

  // The countdown text for `time` seconds: "0:15", "1:05", and "0:00" at or below zero.
  static std::string FormatTime(float time);

  float move_speed_ = 0;
  float level_scale_ = 0;
  bool isstart_ = false;

  // Read-only views for the stage, the summary and tests.
  float current_scale() const { return current_scale_; }
  float target_scale() const { return target_scale_; }
  bool is_addscale() const { return is_addscale_; }
  float current_evo_num() const { return current_evo_num_; }
  float evo_max_num() const { return evo_max_num_; }

 private:
  // The first drag of 0.1 pixels starts the part; the hole heads the drag's way at its speed.
  void Steer(zl::Vec2 drag) override;

  zl::Callback<float> callback_;
  zl::Callback<> callback_erase_upgrade_;
  float add_scale_ = 0;
  float growth_speed_ = 0;
  zl::Ref<zl::Node> scale_;
  float current_scale_ = 1;
  float target_scale_ = 0;
  bool is_addscale_ = false;
  float evo_max_num_ = 1;
  float evo_point_ = 0;
  zl::Ref<zl::Image> imgGauge_;
  zl::Ref<zl::Node> tmpTime_;
  float current_evo_num_ = 0;
  zl::Ref<zl::Rigidbody> rigidbody_;
  zl::Ref<zl::Animator> animator_;
  bool isinit_ = false;
  bool has_floor_ = false;
  zl::Vec2 floor_min_, floor_max_;

  // `velocity`, less what would carry the centre past the floor's edges in the next step.
  zl::Vec3 StoppedAtFloorEdges(zl::Vec3 velocity) const;
};
