/*
 * Converts the safe area from pixels to anchor fractions of the whole screen.
 * CheckUpdateScreenSize gates the work, so the anchors are written only when the pixel size
 * differs from the remembered one.
 */
#include "Lib/SimpleSafeArea.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "platform/ui/rect.h"

ZL_REGISTER(SimpleSafeArea) {}

zl::Rect SimpleSafeArea::GetSafeArea() {
  zl::Rect r = zl::Screen::safeArea();
  return zl::Rect(r.x, r.y, r.width, r.height);
}

bool SimpleSafeArea::CheckUpdateScreenSize() {
  if (pre_w == zl::Screen::width() && pre_h == zl::Screen::height()) return false;
  pre_w = zl::Screen::width();
  pre_h = zl::Screen::height();
  return true;
}

void SimpleSafeArea::OnUpdate() {
  if (!CheckUpdateScreenSize()) return;
  auto* rt = GetComponent<zl::RectTransform>();
  if (!rt) {
    zl::Log::Error("SimpleSafeArea on \"" + node()->Path() + "\": the node has no RectTransform");
    return;
  }
  zl::Rect area = GetSafeArea();
  float w = static_cast<float>(zl::Screen::width()), h = static_cast<float>(zl::Screen::height());
  // On a 1000 by 2000 screen, an area at y 50 with height 1850 gives vertical anchors of 0.025 and
  // 0.95.
  rt->anchorMin = zl::Vec2(area.x / w, area.y / h);
  rt->anchorMax = zl::Vec2((area.x + area.width) / w, (area.y + area.height) / h);
}
