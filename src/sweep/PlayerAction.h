#pragma once
// The lawn mower: while the pointer is held it advances a fixed distance every physics step
// along its facing, which turns a tenth of the remaining angle per step toward the drag
// direction (the drag works like the hole's virtual stick, DragStick); its blades spin one
// turn per second of play.
#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "ui/DragStick.h"

class PlayerAction : public zl::Component, public DragStick {
  ZL_COMPONENT(PlayerAction)
 public:
  void Init();
  void SelfUpdate();
  // Called in every step the player drives the mower (the Sweep view hides its hint).
  void SetCallBackDrive(zl::Callback<> callback) { callback_drive_ = std::move(callback); }
  void LawnMowerRotate();

  // The facing `fraction` of the way from `facing` to `toward` by angle about the vertical
  // axis; both are read in the ground plane and the result is a level unit vector.
  static zl::Vec3 TurnOnGround(zl::Vec3 facing, zl::Vec3 toward, float fraction);

  zl::Node* lawn_mower_edges() const { return lawn_mower_edges_.get(); }
  float move_speed() const { return move_speed_; }

 private:
  // The facing turns toward the drag's direction and the mower advances along it.
  void Steer(zl::Vec2 drag) override;

  zl::Callback<> callback_drive_ = zl::kDoNothing;
  zl::Ref<zl::Node> lawn_mower_edges_;
  float move_speed_ = 0;
  bool isinit_ = false;
};
