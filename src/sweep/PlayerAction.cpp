#include "sweep/PlayerAction.h"

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

ZL_REGISTER(PlayerAction) { t.Field("move_speed_", &PlayerAction::move_speed_); }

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
  if (lawn_mower_edges_) lawn_mower_edges_->Rotate(zl::Vec3::Up(), 360.0f * zl::Time::fixedDeltaTime(), zl::Space::Self);
}

void PlayerAction::UpdateIdle() {
  if (!istap_) return;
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
    zl::Vec3 facing = zl::Slerp(node()->forward(), {move_.x, 0, move_.z}, 0.1f);
    node()->SetForward(facing);
  }
  node()->SetPosition(node()->position() + node()->forward() * move_speed_);
}
