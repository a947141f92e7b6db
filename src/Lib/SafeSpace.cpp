/*
 * Sizes a UI rectangle to the band between the safe area and one screen edge. A change of screen
 * size starts the work in OnUpdate, which takes the band from pixels to screen fractions and then
 * to the canvas's reference units. With a height of 2400 and a safe area ending at 2300, the top
 * band is 100 pixels, or 80 units at a reference height of 1920.
 */
#include "Lib/SafeSpace.h"

#include "Lib/RectTransformUtil.h"
#include "platform/core/engine.h"
#include "platform/scene/fields.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"

ZL_REGISTER(Lib::SafeSpace) { t.Field("safeAreaType", &Lib::SafeSpace::safeAreaType); }

namespace Lib {

zl::Vec2 SafeSpace::GetSize(SafeAreaType type) {
  zl::Rect a = zl::Screen::safeArea();
  float w = static_cast<float>(zl::Screen::width()), h = static_cast<float>(zl::Screen::height());
  switch (type) {
    case SafeAreaType::Top:
      return {a.width, h - a.yMax()};
    case SafeAreaType::Bottom:
      return {a.width, a.y};
    case SafeAreaType::Left:
      return {a.x, a.height};
    case SafeAreaType::Right:
      return {w - a.xMax(), a.height};
  }
  return {0, 0};
}

zl::Vec2 SafeSpace::GetSizeScale(SafeAreaType type) {
  zl::Vec2 s = GetSize(type);
  return {s.x / static_cast<float>(zl::Screen::width()), s.y / static_cast<float>(zl::Screen::height())};
}

zl::Vec2 SafeSpace::GetSizeScaledByCanvasScale(const zl::CanvasScaler* scaler, SafeAreaType type) {
  zl::Vec2 f = GetSizeScale(type);
  // Multiplying the fractions by the screen size again gives back plain pixels.
  if (!scaler) return {f.x * static_cast<float>(zl::Screen::width()), f.y * static_cast<float>(zl::Screen::height())};
  return {f.x * scaler->referenceResolution.x, f.y * scaler->referenceResolution.y};
}

// Records the size as it compares, so a second call in the same frame answers false.
bool SafeSpace::CheckUpdateScreenSize() {
  if (pre_w == zl::Screen::width() && pre_h == zl::Screen::height()) return false;
  pre_w = zl::Screen::width();
  pre_h = zl::Screen::height();
  return true;
}

void SafeSpace::OnUpdate() {
  if (!CheckUpdateScreenSize()) return;
  auto* rt = GetComponent<zl::RectTransform>();
  if (!rt) return;
  zl::Canvas* root = RectTransformUtil::GetRootCanvas(rt);
  if (!root) return;
  auto* scaler = root->GetComponent<zl::CanvasScaler>();
  if (!scaler) return;
  rt->sizeDelta = GetSizeScaledByCanvasScale(scaler, safeAreaType);
}

}  // namespace Lib
