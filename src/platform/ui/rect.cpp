/*
 * Works out where a UI node lies by climbing to its root canvas, or past the topmost node to the
 * screen, and then laying out one level at a time on the way back down. Each step starts from a
 * copy of the parent's layout, so the canvas and pixel scale found at the top reach every node
 * below. Points go through to_canvas first and only then to pixels or the world. Nothing is
 * cached, so each ComputeUiLayout call repeats the climb.
 */
#include "platform/ui/rect.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"
#include "platform/ui/canvas.h"

namespace zl {

ZL_REGISTER(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

bool UiLayout::worldSpace() const { return canvas && canvas->renderMode == Canvas::RenderMode::WorldSpace; }

// A negative scale swaps the two mapped corners, hence min and abs: x from -50 to 50 with scale -1
// and offset 200 maps to 250 and 150, giving x 150, width 100.
Rect UiLayout::CanvasRect() const {
  Vec2 a = to_canvas.Apply({rect.x, rect.y});
  Vec2 b = to_canvas.Apply({rect.xMax(), rect.yMax()});
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Vec2 UiLayout::ToScreen(Vec2 local) const { return to_canvas.Apply(local) * pixels_per_unit; }

Vec3 UiLayout::ToWorld(Vec2 local) const {
  Vec2 p = to_canvas.Apply(local);
  if (!worldSpace()) return {p.x * pixels_per_unit, p.y * pixels_per_unit, 0};
  return canvas->node()->TransformPoint({p.x, p.y, 0});
}

Rect UiLayout::ScreenRect() const {
  if (worldSpace()) return {};
  Rect r = CanvasRect();
  float s = pixels_per_unit;
  return Rect(r.x * s, r.y * s, r.width * s, r.height * s);
}

std::array<Vec3, 4> UiLayout::Corners() const {
  return {ToWorld({rect.x, rect.y}), ToWorld({rect.x, rect.yMax()}), ToWorld({rect.xMax(), rect.yMax()}),
          ToWorld({rect.xMax(), rect.y})};
}

namespace {

UiLayout ScreenLayout() {
  UiLayout l;
  l.rect = Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  return l;
}

UiLayout ChildLayout(const UiLayout& parent, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 anchored,
                     Vec2 size_delta, Vec3 scale) {
  const Rect& p = parent.rect;
  Vec2 size{(anchor_max.x - anchor_min.x) * p.width + size_delta.x,
            (anchor_max.y - anchor_min.y) * p.height + size_delta.y};
  Vec2 anchor_ref{anchor_min.x + (anchor_max.x - anchor_min.x) * pivot.x,
                  anchor_min.y + (anchor_max.y - anchor_min.y) * pivot.y};
  // For a parent with x -400 and width 800, anchors and pivot at 0.5 and anchored.x 10, the origin
  // is -400 + 400 + 10 = 10.
  Vec2 origin{p.x + anchor_ref.x * p.width + anchored.x, p.y + anchor_ref.y * p.height + anchored.y};
  UiLayout l = parent;
  l.rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
  // The child's own scale is applied first, about its pivot, so it never moves its origin.
  l.to_canvas = parent.to_canvas * Affine2{origin, {scale.x, scale.y}};
  return l;
}

}  // namespace

UiLayout ComputeUiLayout(const Node* node) {
  if (!node) return ScreenLayout();
  // A canvas that is not a root falls through and is laid out like any other child.
  if (const Canvas* c = node->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->RootLayout();
  return ChildUiLayout(node->parent() ? ComputeUiLayout(node->parent()) : ScreenLayout(), node);
}

UiLayout ChildUiLayout(const UiLayout& parent, const Node* node) {
  if (const auto* rt = node->GetComponent<RectTransform>())
    return ChildLayout(parent, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta,
                       node->localScale());
  return ChildLayout(parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, node->localScale());
}

}  // namespace zl
