#include "Lib/AcpectKeeper.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(AcpectKeeper) {
  t.Field("aspect_", &AcpectKeeper::aspect_);
  t.Field("camera_", &AcpectKeeper::camera_);
}

void AcpectKeeper::OnStart() { camera_ = GetComponent<zl::Camera>(); }

zl::Rect AcpectKeeper::ViewportFor(zl::Vec2 aspect, int screen_width, int screen_height) {
  float target = aspect.x / aspect.y;
  float screen = static_cast<float>(screen_width) / static_cast<float>(screen_height);
  float ratio = target / screen;
  zl::Rect r(0, 0, 1, 1);
  if (ratio < 1) {
    r.width = ratio;
    r.x = 0.5f - r.width * 0.5f;
  } else {
    r.height = 1 / ratio;
    r.y = 0.5f - r.height * 0.5f;
  }
  return r;
}

void AcpectKeeper::OnUpdate() {
  zl::Camera* camera = camera_.get();
  if (!camera || aspect_.y == 0) {
    // Scene data without a camera here, or with an aspect of zero height, would give no
    // picture at all; the camera keeps the viewport it has.
    if (!reported_)
      zl::Log::Error("AcpectKeeper on \"" + node()->Path() +
                     "\": " + (camera ? "aspect_ has a height of 0" : "no Camera on its node"));
    reported_ = true;
    return;
  }
  zl::Rect r = ViewportFor(aspect_, zl::Screen::width(), zl::Screen::height());
  if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height)) camera->rect = r;
}
