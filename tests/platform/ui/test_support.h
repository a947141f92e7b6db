#pragma once
// Small helpers for building UI trees in code and driving the pointer in tests.
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"

namespace zl::test {

// A pointer that a test moves and presses by hand.
struct HandPointer : PointerSource {
  PointerState state;
  PointerState Read(double) override { return state; }
  void Press(Vec2 at) { state = {true, at}; }
  void Move(Vec2 to) { state.position = to; }
  void Release() { state.held = false; }
};

// A screen-space canvas with a 1080 x 1920 scaler following the width.
inline Canvas* MakeCanvas(const char* name, int32_t sorting_order = 0, Node* parent = nullptr) {
  Node* n = Node::Create(name, parent);
  auto* c = n->AddComponent<Canvas>();
  c->sortingOrder = sorting_order;
  n->AddComponent<CanvasScaler>();
  return c;
}

// A node with a RectTransform: anchors, pivot, position and size in canvas units.
inline RectTransform* MakeRect(const char* name, Node* parent, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot,
                               Vec2 anchored, Vec2 size) {
  Node* n = Node::Create(name, parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->anchorMin = anchor_min;
  rt->anchorMax = anchor_max;
  rt->pivot = pivot;
  rt->anchoredPosition = anchored;
  rt->sizeDelta = size;
  return rt;
}

// A rectangle of `size` whose bottom-left corner sits at `bottom_left` of its parent.
inline RectTransform* MakeBox(const char* name, Node* parent, Vec2 bottom_left, Vec2 size) {
  return MakeRect(name, parent, {0, 0}, {0, 0}, {0, 0}, bottom_left, size);
}

}  // namespace zl::test
