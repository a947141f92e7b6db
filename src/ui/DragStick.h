#pragma once
// The drag that steers the hole and the mower, like a virtual stick: a press on the play field
// (not on a button) anchors it where the pointer went down, and while the pointer is held the
// stick points from the anchor toward the pointer; letting go stops it, and the next press
// sets a new anchor. A press that began on a button belongs to the button until released.
//
// Each physics step its owner calls TapCheck, then the handler of the current pointer state
// (`update_func_`: UpdateIdle until the pointer is down, then UpdateMove until it is up).
// While held, UpdateMove hands the owner the drag through Steer, which sets `move_`.
#include <functional>

#include "platform/core/callback.h"
#include "platform/core/math.h"

class DragStick {
 public:
  using UpdateFunc = std::function<void()>;

  // `istap_` becomes whether the primary pointer went down in this step or is held.
  void TapCheck();
  // Idle: a press on the play field anchors the stick and the handler becomes UpdateMove.
  void UpdateIdle();
  // Move: without the pointer the handler becomes UpdateIdle and `move_` zero; with it,
  // Steer gets the drag from the anchor to the pointer.
  void UpdateMove();

  zl::Vec3 move() const { return move_; }
  bool istap() const { return istap_; }
  bool IsMoving() const { return moving_; }  // the Move handler holds the pointer state

  // The direction on the ground of a drag (dx, dy): (dx, 0, dy) of length 1, or zero for a
  // drag too short to point anywhere.
  static zl::Vec3 DragDirection(zl::Vec2 drag);

 protected:
  virtual ~DragStick() = default;
  // The pointer is held `drag` pixels from the anchor (current_tap_pos_ − start_tap_pos_).
  virtual void Steer(zl::Vec2 drag) = 0;
  // The Idle handler, as after a set-up.
  void Idle();
  // The stick let go and still: no press, no move, the Idle handler.
  void ReleaseStick();

  zl::Vec3 move_;
  zl::Vec2 start_tap_pos_;    // where the pointer went down for the current drag
  zl::Vec2 current_tap_pos_;  // where it is in the current drag
  bool istap_ = false;
  UpdateFunc update_func_ = zl::kDoNothing;

 private:
  bool press_on_ui_ = false;  // the pointer went down on a button and is still held
  bool moving_ = false;
};
