/*
 * Sets a camera's orthographicSize in late update from a reference length and the screen's aspect.
 * CalcSize caps the aspect, and OnLateUpdate writes the result only when it is finite and has
 * noticeably moved.
 */
#include "Lib/OrthographicResize.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(OrthographicResize) {
  t.Field("size", &OrthographicResize::size);
  t.Field("target_camera", &OrthographicResize::target_camera);
  t.Field("maxAspect", &OrthographicResize::maxAspect);
}

void OrthographicResize::OnStart() {
  if (!target_camera) target_camera = GetComponent<zl::Camera>();
}

float OrthographicResize::CalcSize() {
  aspect = static_cast<float>(zl::Screen::width()) / static_cast<float>(zl::Screen::height());
  if (aspect > maxAspect) aspect = maxAspect;
  float z = size ? size->localScale().z : 0;
  // With z at 10, an aspect of 0.5 gives 10 * 0.5625 / 0.5 = 11.25; at the cap of 0.55 it is about
  // 10.23.
  return z * 0.5625f / aspect;
}

void OrthographicResize::OnLateUpdate() {
  if (!target_camera) target_camera = GetComponent<zl::Camera>();
  zl::Camera* camera = target_camera.get();
  if (!camera) return;
  if (!size) {
    // Without its reference node the size would come out as 0 and the camera would show
    // nothing; it keeps its size instead.
    if (!reported_) zl::Log::Error("OrthographicResize on \"" + node()->Path() + "\": the size node is not set");
    reported_ = true;
    return;
  }
  float s = CalcSize();
  // A screen of zero width makes the division infinite or NaN, which must not reach the camera.
  if (std::isfinite(s) && std::fabs(camera->orthographicSize - s) > 0.0001f) camera->orthographicSize = s;
}
