#pragma once
// The lawn mower: while the pointer is held it advances a fixed distance every physics step
// along its facing, which turns a tenth of the remaining angle per step toward the drag
// direction; its blades spin one turn per second of play.
#include <functional>

#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class PlayerAction : public zl::Component {
  ZL_COMPONENT(PlayerAction)
 public:
  using UpdateFunc = std::function<void()>;

  void Init();
  void SelfUpdate();
  void TapCheck();
  void LawnMowerRotate();
  void UpdateIdle();
  void UpdateMove();

  // The facing `fraction` of the way from `facing` to `toward` by angle about the vertical
  // axis; both are read in the ground plane and the result is a level unit vector.
  static zl::Vec3 TurnOnGround(zl::Vec3 facing, zl::Vec3 toward, float fraction);

  zl::Vec3 move() const { return move_; }
  bool IsMoving() const { return moving_; }
  zl::Node* lawn_mower_edges() const { return lawn_mower_edges_.get(); }
  float move_speed() const { return move_speed_; }

 private:
  zl::Ref<zl::Node> lawn_mower_edges_;
  float move_speed_ = 0;
  zl::Vec3 move_;
  zl::Vec2 start_tap_pos_;
  zl::Vec2 current_tap_pos_;
  bool istap_ = false;
  UpdateFunc update_func_ = zl::kDoNothing;
  bool isinit_ = false;
  bool press_on_ui_ = false;  // the pointer went down on a button and is still held
  bool moving_ = false;
};
