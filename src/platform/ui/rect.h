#pragma once
// UI rectangles. A RectTransform places its node's rectangle inside the parent's rectangle:
//
//   size   = (anchorMax - anchorMin) * parent size + sizeDelta
//   pivot point = parent min + lerp(anchorMin, anchorMax, pivot) * parent size + anchoredPosition
//   rect   = the size placed so that `pivot` (0..1 inside the rect) sits on the pivot point
//
// Units are canvas units: a screen-space canvas is the screen divided by its scale factor
// (CanvasScaler); a world-space canvas is the size of its own RectTransform, in the local
// units of its node, placed in the world by the node's transform. The node's local scale
// (x, y) scales its rectangle and everything below it about the pivot; the node's local
// position and rotation do not move UI rectangles. A node without a RectTransform below a
// canvas covers its parent's rectangle. Coordinates grow right and up; screen pixels count
// from the bottom left, as the pointer does.
#include <array>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace zl {

class Canvas;

// A scale then an offset, per axis: how a UI node's own space maps into its canvas.
struct Affine2 {
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};
  Vec2 Apply(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
  // This mapping applied after `inner`.
  Affine2 operator*(const Affine2& inner) const {
    return {Apply(inner.offset), {scale.x * inner.scale.x, scale.y * inner.scale.y}};
  }
};

// Where a UI node is: its rectangle in its own space and the way to the screen or the world.
struct UiLayout {
  Rect rect;                       // own space; the origin is the pivot point
  Affine2 to_canvas;               // own space -> root canvas space
  const Canvas* canvas = nullptr;  // the root canvas; null for a node outside every canvas
  float pixels_per_unit = 1;       // screen pixels per canvas unit (screen-space canvases)

  bool worldSpace() const;
  Rect CanvasRect() const;          // the rectangle in root canvas space
  Vec2 ToScreen(Vec2 local) const;  // screen pixels; meaningless on a world-space canvas
  Vec3 ToWorld(Vec2 local) const;   // world position on a world-space canvas
  Rect ScreenRect() const;          // empty on a world-space canvas
  // Corners bottom-left, top-left, top-right, bottom-right: world positions on a world-space
  // canvas, screen pixels (z = 0) on a screen-space one.
  std::array<Vec3, 4> Corners() const;
};

// The layout of any node: with or without a RectTransform, inside a canvas or not (outside
// every canvas the parent of the topmost node is the screen, in pixels).
UiLayout ComputeUiLayout(const Node* node);
// The layout of `node` inside its parent's layout `parent` (one step of ComputeUiLayout, for
// walking a tree top-down).
UiLayout ChildUiLayout(const UiLayout& parent, const Node* node);

class RectTransform : public Component {
  ZL_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  UiLayout Layout() const { return ComputeUiLayout(node()); }
  Rect rect() const { return Layout().rect; }
  Rect ScreenRect() const { return Layout().ScreenRect(); }
  std::array<Vec3, 4> GetWorldCorners() const { return Layout().Corners(); }
  // Anchors at the parent's corners and no offsets: covers the parent exactly.
  void Stretch();
};

}  // namespace zl
