#include "sweep/PlayerAction.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"
#include "ui/UIPointerUtil.h"

ZL_REGISTER(PlayerAction) { t.Field("move_speed_", &PlayerAction::move_speed_); }

zl::Vec3 PlayerAction::TurnOnGround(zl::Vec3 facing, zl::Vec3 toward, float fraction) {
  // Angles are measured in the ground plane and the turn is about the vertical axis, so a
  // drag straight behind the mower swings it round (to its right) instead of tipping it over.
  float from = std::atan2(facing.x, facing.z);
  float to = std::atan2(toward.x, toward.z);
  float delta = std::remainder(to - from, 2 * zl::kPi);
  if (std::fabs(std::fabs(delta) - zl::kPi) < 1e-5f) delta = zl::kPi;
  float heading = from + delta * fraction;
  return {std::sin(heading), 0, std::cos(heading)};
}

void PlayerAction::Init() {
  if (isinit_) return;
  isinit_ = true;
  lawn_mower_edges_ = node()->Find("LawnMower/CenterParts/Edges");
  update_func_ = [this] { UpdateIdle(); };
}

void PlayerAction::SelfUpdate() {
  TapCheck();
  LawnMowerRotate();
  update_func_();
}

void PlayerAction::TapCheck() { istap_ = zl::Input::GetPointerDown() || zl::Input::GetPointer(); }

void PlayerAction::LawnMowerRotate() {
  if (lawn_mower_edges_)
    lawn_mower_edges_->Rotate(zl::Vec3::Up(), 360.0f * zl::Time::fixedDeltaTime(), zl::Space::Self);
}

void PlayerAction::UpdateIdle() {
  if (UI::UIPointerUtil::PressBelongsToUI(istap_, press_on_ui_) || !istap_) return;
  update_func_ = [this] { UpdateMove(); };
  moving_ = true;
  start_tap_pos_ = zl::Input::pointerPosition();
}

void PlayerAction::UpdateMove() {
  if (!istap_) {
    update_func_ = [this] { UpdateIdle(); };
    moving_ = false;
    move_ = zl::Vec3::Zero();
    return;
  }
  current_tap_pos_ = zl::Input::pointerPosition();
  zl::Vec2 d = current_tap_pos_ - start_tap_pos_;
  zl::Vec3 dir{d.x, 0, d.y};
  float len = dir.Length();
  move_ = len > 0.00001f ? dir / len : zl::Vec3::Zero();
  // Without a drag direction the facing stays as it was.
  if (move_.SqrLength() > 0) {
    node()->SetForward(TurnOnGround(node()->forward(), move_, 0.1f));
  }
  node()->SetPosition(node()->position() + node()->forward() * move_speed_);
}
