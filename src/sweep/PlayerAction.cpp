#include "sweep/PlayerAction.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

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
  Idle();
}

void PlayerAction::SelfUpdate() {
  TapCheck();
  LawnMowerRotate();
  update_func_();
}

void PlayerAction::LawnMowerRotate() {
  if (lawn_mower_edges_)
    lawn_mower_edges_->Rotate(zl::Vec3::Up(), 360.0f * zl::Time::fixedDeltaTime(), zl::Space::Self);
}

void PlayerAction::Steer(zl::Vec2 d) {
  callback_drive_();
  move_ = DragDirection(d);
  // Without a drag direction the facing stays as it was.
  if (move_.SqrLength() > 0) {
    node()->SetForward(TurnOnGround(node()->forward(), move_, 0.1f));
  }
  node()->SetPosition(node()->position() + node()->forward() * move_speed_);
}
