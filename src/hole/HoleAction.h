#pragma once
// The player's hole: a drag works like a virtual stick anchored where the pointer went down,
// the first drag starts the part, fallen objects fill the gauge and each full gauge grows the
// hole, and a label above it shows the countdown with an alarm for the last five seconds.
// It has no clock of its own: the Hole stage's controller drives it every physics step.
#include <functional>

#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace zl {
class Image;
class Rigidbody;
class Animator;
}  // namespace zl

class HoleAction : public zl::Component {
  ZL_COMPONENT(HoleAction)
 public:
  using UpdateFunc = std::function<void()>;

  void SetCallBack(zl::Callback<float> fnc) { callback_ = std::move(fnc); }
  void SetCallBackEraseUpgrade(zl::Callback<> callback) { callback_erase_upgrade_ = std::move(callback); }
  void Init();
  void ClearAll();
  void SelfUpdate();
  void TapCheck();
  void SetParameter(int32_t size, int32_t speed);
  void TimeCount(float time);
  void StartAddSize();
  void AddSize();
  void AddGauge(float add);
  void UpdateIdle();
  void UpdateMove();

  // The countdown text for `time` seconds: "0:15", "1:05", and "0:00" at or below zero.
  static std::string FormatTime(float time);

  float move_speed_ = 0;
  float level_scale_ = 0;
  bool isstart_ = false;

  // Read-only views for the stage, the summary and tests.
  zl::Vec3 move() const { return move_; }
  float current_scale() const { return current_scale_; }
  float target_scale() const { return target_scale_; }
  bool is_addscale() const { return is_addscale_; }
  float current_evo_num() const { return current_evo_num_; }
  float evo_max_num() const { return evo_max_num_; }
  bool istap() const { return istap_; }
  bool IsMoving() const;  // the Move handler holds the pointer state

 private:
  zl::Callback<float> callback_;
  zl::Callback<> callback_erase_upgrade_;
  zl::Vec3 move_;
  zl::Vec2 start_tap_pos_;
  zl::Vec2 current_tap_pos_;
  bool istap_ = false;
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
  UpdateFunc update_func_ = zl::kDoNothing;
  zl::Ref<zl::Rigidbody> rigidbody_;
  zl::Ref<zl::Animator> animator_;
  bool isinit_ = false;
  bool press_on_ui_ = false;  // the pointer went down on a button and is still held
  enum class Handler { None, Idle, Move } handler_ = Handler::None;
};
