#pragma once
// Keeps the visible width of an orthographic camera on screens narrower than `maxAspect`
// (the game is laid out for 9:16); on wider screens the size stays and more width shows.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/scene/mesh.h"

class OrthographicResize : public zl::Component {
  ZL_COMPONENT(OrthographicResize)
 public:
  zl::Ref<zl::Camera> target_camera;
  float aspect = 0;  // the effective aspect of the last CalcSize
  float maxAspect = 0.55f;

  void OnStart() override;
  void OnLateUpdate() override;
  float CalcSize();

 private:
  zl::Ref<zl::Node> size;  // its local scale's z is the reference length
  bool reported_ = false;
};
