/*
 * Derives a camera's vertical field of view from the screen's aspect in late update, scaling the
 * sine of half the design angle. The camera is looked up again whenever the reference is empty.
 */
#include "Lib/PerspectiveResize.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

ZL_REGISTER(PerspectiveResize) {
  t.Field("fov", &PerspectiveResize::fov);
  t.Field("target_camera", &PerspectiveResize::target_camera);
}

void PerspectiveResize::OnStart() {
  if (!target_camera) target_camera = GetComponent<zl::Camera>();
}

float PerspectiveResize::CalcFov() {
  constexpr float kPi = 3.1415927f;
  float a = static_cast<float>(zl::Screen::width()) / static_cast<float>(zl::Screen::height());
  aspect = a;
  if (a > 0.7f) return fov;
  // The negated test also catches NaN, which 0 / 0 gives and which fails every ordered comparison.
  if (!(a >= 0)) return fov;  // a screen without pixels
  float half = fov * 0.5f;
  float radians = half * kPi / 180.0f;
  // With fov 60 and an aspect of 0.5: 1.125 * sin(30) = 0.5625, whose arcsine doubled is about
  // 68.5 degrees.
  float s = (0.5625f / a) * std::sin(radians);
  // On screens so narrow that the sine would pass 1 the view opens to its widest, 180.
  s = std::min(s, 1.0f);
  float wide = 2.0f * std::asin(s);
  return wide * 180.0f / kPi;
}

void PerspectiveResize::OnLateUpdate() {
  if (!target_camera) target_camera = GetComponent<zl::Camera>();
  zl::Camera* camera = target_camera.get();
  if (!camera) return;
  float v = CalcFov();
  if (camera->fieldOfView != v) camera->fieldOfView = v;
}
