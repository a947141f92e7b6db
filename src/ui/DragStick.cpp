/*
 * Turns a held pointer into a drag from where it was first taken up, by swapping update_func_
 * between an idle and a moving step; TapCheck must run before that step, since both read istap_.
 */
#include "ui/DragStick.h"

#include "platform/core/engine.h"
#include "ui/UIPointerUtil.h"

void DragStick::TapCheck() { istap_ = zl::Input::GetPointerDown() || zl::Input::GetPointer(); }

void DragStick::UpdateIdle() {
  if (UI::UIPointerUtil::PressBelongsToUI(istap_, press_on_ui_) || !istap_) return;
  update_func_ = [this] { UpdateMove(); };
  moving_ = true;
  start_tap_pos_ = zl::Input::pointerPosition();
}

void DragStick::UpdateMove() {
  if (!istap_) {
    Idle();
    move_ = zl::Vec3::Zero();
    return;
  }
  current_tap_pos_ = zl::Input::pointerPosition();
  Steer(current_tap_pos_ - start_tap_pos_);
}

zl::Vec3 DragStick::DragDirection(zl::Vec2 drag) {
  zl::Vec3 dir{drag.x, 0, drag.y};
  // Drags of (3, 4) and (30, 40) both give (0.6, 0, 0.8): length does not count.
  float len = dir.Length();
  return len > 0.00001f ? dir / len : zl::Vec3::Zero();
}

void DragStick::Idle() {
  update_func_ = [this] { UpdateIdle(); };
  moving_ = false;
}

void DragStick::ReleaseStick() {
  istap_ = false;
  move_ = zl::Vec3::Zero();
  Idle();
}
