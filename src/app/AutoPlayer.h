#pragma once
// The built-in player of --autoplay: before each Hole part it buys the cheapest upgrade it can
// afford through the shop's buttons, then drags the hole toward the nearest object that fits
// into it, and in the Sweep part steers the mower toward the nearest uncut grass. It only
// moves the pointer, like a person would.
#include <string>

#include "platform/core/engine.h"

class App;
class StageController;

class AutoPlayer : public zl::PointerSource {
 public:
  zl::PointerState Read(double game_time) override;

 private:
  enum class Phase { Idle, Shopping, Pressing, Steering };
  StageController* Controller(const char* root) const;
  bool ChooseTarget(StageController& hole, zl::Vec3& target) const;
  bool ChooseGrass(StageController& sweep, zl::Vec3& target) const;
  zl::PointerState Steer(double t, zl::Vec3 from, zl::Vec3 to);

  mutable zl::Ref<App> app_;  // looked up once: a lookup walks the whole tree
  std::string last_mode_;
  bool shopped_ = false;  // this Hole part's shopping is over
  double press_until_ = 0;
  zl::Vec2 press_at_;
  double retarget_at_ = 0;
  zl::Vec3 target_;
  bool have_target_ = false;
  bool released_ = false;     // one released sample between a press and a drag
  double drag_started_ = -1;  // when the pointer went down at the anchor of this drag
};
