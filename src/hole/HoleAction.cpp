/*
 * Turns drags into a velocity and gauge points into growth, one physics step at a time. Init must
 * run first: it finds the child nodes and hands AddGauge to the collision volume. Each SelfUpdate
 * checks the drag, moves the growth on, then gives the body a velocity that respects the floor's
 * edges. AddGauge and StartAddSize only set a target scale, which AddSize approaches over the
 * following steps.
 */
#include "hole/HoleAction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hole/HoleCollision.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/ui/graphic.h"
#include "ui/LabelText.h"

ZL_REGISTER(HoleAction) {
  t.Field("move_speed_", &HoleAction::move_speed_);
  t.Field("add_scale_", &HoleAction::add_scale_);
  t.Field("growth_speed_", &HoleAction::growth_speed_);
  t.Field("evo_max_num_", &HoleAction::evo_max_num_);
  t.Field("evo_point_", &HoleAction::evo_point_);
}

void HoleAction::Init() {
  if (isinit_) return;
  isinit_ = true;
  zl::Node* scale = node()->Find("Scale");
  current_scale_ = scale ? scale->localScale().x : 1;
  if (zl::Node* c = node()->Find("Scale/HoleCollision")) {
    if (auto* collision = c->GetComponent<HoleCollision>()) {
      collision->SetCallBack_Gauge(zl::BindWeak(this, &HoleAction::AddGauge));
      collision->SetEvoPoint(evo_point_);
    }
  }
  scale_ = scale;
  zl::Node* gauge = node()->Find("Scale/Canvas/ImgGauge");
  imgGauge_ = gauge ? gauge->GetComponent<zl::Image>() : nullptr;
  tmpTime_ = node()->Find("Scale/TimeCanvas/TMP_Time");
  Idle();
  rigidbody_ = GetComponent<zl::Rigidbody>();
  animator_ = GetComponent<zl::Animator>();
}

// Adds to the present values, so a second call would add the levels again: a speed of 5 at level 3
// becomes 7, then 9. Level 1 changes nothing. Init reads current_scale_ from the node, so a size
// set before Init is picked up there.
void HoleAction::SetParameter(int32_t size, int32_t speed) {
  if (zl::Node* scale = node()->Find("Scale")) {
    zl::Vec3 s = scale->localScale();
    scale->SetLocalScale({s.x + size - 1, s.y, s.z + size - 1});
  }
  move_speed_ = move_speed_ + speed - 1;
}

void HoleAction::SetFloorEdges(zl::Vec2 min, zl::Vec2 max) {
  has_floor_ = true;
  floor_min_ = min;
  floor_max_ = max;
}

void HoleAction::SelfUpdate() {
  TapCheck();
  AddSize();
  update_func_();
  if (rigidbody_) rigidbody_->SetVelocity(StoppedAtFloorEdges({move_.x, 0, move_.z}));
}

zl::Vec3 HoleAction::StoppedAtFloorEdges(zl::Vec3 v) const {
  if (!has_floor_) return v;
  const float dt = zl::Time::fixedDeltaTime();
  const zl::Vec3 p = node()->position();
  // The speed that ends the step exactly on the edge, when the full speed would cross it.
  auto stop = [dt](float at, float speed, float lo, float hi) {
    // At 9.9 with the edge at 10, a speed of 10 and a step of 0.02, next is 10.1, so the speed
    // drops to 0.1 / 0.02 = 5. A centre already past the edge is brought back: from 10.1 at rest
    // it gets -5.
    float next = at + speed * dt;
    if (next > hi) return std::min(speed, (hi - at) / dt);
    if (next < lo) return std::max(speed, (lo - at) / dt);
    return speed;
  };
  return {stop(p.x, v.x, floor_min_.x, floor_max_.x), v.y, stop(p.z, v.z, floor_min_.y, floor_max_.y)};
}

void HoleAction::Steer(zl::Vec2 d) {
  if (d.Length() >= 0.1f && !isstart_) {
    isstart_ = true;
    callback_erase_upgrade_();
    // ClearAll returns to the size taken here, so growth gained later in the part is dropped at
    // its end.
    level_scale_ = scale_ ? scale_->localScale().x : current_scale_;
  }
  move_ = DragDirection(d) * move_speed_;
}

void HoleAction::AddGauge(float add) {
  current_evo_num_ += add;
  if (current_evo_num_ >= evo_max_num_) {
    // The surplus carries over: at 9 of 10, adding 3 leaves 2 and a fill of 0.2.
    current_evo_num_ -= evo_max_num_;
    target_scale_ = current_scale_ + add_scale_;
    is_addscale_ = true;
  }
  if (imgGauge_) imgGauge_->fillAmount = current_evo_num_ / evo_max_num_;
}

void HoleAction::StartAddSize() {
  is_addscale_ = true;
  target_scale_ = current_scale_ + add_scale_;
}

void HoleAction::AddSize() {
  if (!is_addscale_) return;
  current_scale_ += growth_speed_;
  callback_(growth_speed_);
  // Cuts the last step to the target: from 1 to 2 in steps of 0.3 the scale goes 1.3, 1.6, 1.9 and
  // then 2, not 2.2.
  if (current_scale_ >= target_scale_) {
    current_scale_ = target_scale_;
    is_addscale_ = false;
  }
  if (scale_) scale_->SetLocalScale({current_scale_, 1, current_scale_});
}

std::string HoleAction::FormatTime(float time) {
  if (time <= 0) return "0:00";
  // Both parts round down, so 65.9 shows "1:05" and 0.5 already shows "0:00".
  int minutes = static_cast<int>(std::floor(time / 60.0f));
  int seconds = static_cast<int>(std::floor(std::fmod(time, 60.0f)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", minutes, seconds);
  return buf;
}

void HoleAction::TimeCount(float time) {
  if (animator_) {
    // The alarm plays only while 0 < time <= 5. At zero it stays off: the step before (which
    // took the count below zero) switched it off, its state may be left already, and starting
    // it again would carry it into every later part. The full count after a reset is calm.
    if (time <= 0 || time > 5) {
      animator_->SetBool("EmergencyTime", false);
    } else if (animator_->GetCurrentStateName(0) != "EmergencyTime") {
      animator_->SetBool("EmergencyTime", true);
    }
  }
  SetLabelText(tmpTime_.get(), FormatTime(time));
}

// Relies on level_scale_, which starts at 0 and is set by Steer on the first drag.
void HoleAction::ClearAll() {
  ReleaseStick();
  // Lets the next drag count as a first one again, with its callback and a fresh level_scale_.
  isstart_ = false;
  // Growth still under way must end here, or the next AddSize would carry on from the restored
  // size.
  is_addscale_ = false;
  if (rigidbody_) rigidbody_->SetVelocity(zl::Vec3::Zero());
  if (zl::Node* scale = node()->Find("Scale")) {
    scale->SetLocalScale({level_scale_, 1, level_scale_});
    current_scale_ = scale->localScale().x;
  }
  target_scale_ = 0;
  current_evo_num_ = 0;
  if (imgGauge_) imgGauge_->fillAmount = 0 / evo_max_num_;
}
