#pragma once
// Keeps a camera's picture at a fixed aspect ratio (9:16 by the scene data) by shrinking its
// viewport: bars left and right on wider screens, above and below on narrower ones.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/mesh.h"

class AcpectKeeper : public zl::Component {
  ZL_COMPONENT(AcpectKeeper)
 public:
  void OnStart() override;
  void OnUpdate() override;

  // The viewport that keeps `aspect` (width, height) on a screen of the given pixels.
  static zl::Rect ViewportFor(zl::Vec2 aspect, int screen_width, int screen_height);

 private:
  zl::Vec2 aspect_;
  zl::Ref<zl::Camera> camera_;
  bool reported_ = false;  // a missing camera or a zero aspect height is told once
};
