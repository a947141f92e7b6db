#pragma once
// Widens a perspective camera's vertical field of view on screens narrower than 9:16 (and
// narrows it between 9:16 and 0.7), so that the game's framing stays across phone shapes.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/scene/mesh.h"

class PerspectiveResize : public zl::Component {
  ZL_COMPONENT(PerspectiveResize)
 public:
  float fov = 60;  // the design vertical field of view, degrees
  zl::Ref<zl::Camera> target_camera;
  float aspect = 0;  // the screen aspect seen by the last CalcFov

  void OnStart() override;
  void OnLateUpdate() override;
  float CalcFov();
};
