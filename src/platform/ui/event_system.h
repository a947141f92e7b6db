#pragma once
// The UI event system: each frame (before the components' updates) it hit-tests the pointer
// against the graphics of the screen-space canvases, top-most first, and turns a press and a
// release on the same button into a click. A hit goes to the nearest enabled Button on the
// hit graphic's node or above it; a graphic with no button above it swallows the press.
// World-space canvases are shown but take no pointer hits.
//
// The scene holds one EventSystem component; the first enabled one is the current one.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace zl {

class Button;
class EventSystem;
class Graphic;

struct PointerEventData {
  explicit PointerEventData(EventSystem* event_system = nullptr) : eventSystem(event_system) {}
  EventSystem* eventSystem;
  Vec2 position;  // screen pixels from the bottom left
};

struct RaycastResult {
  Ref<Graphic> graphic;
  Ref<Node> node;
  int32_t sortingOrder = 0;  // of the graphic's canvas
  int depth = 0;             // draw position inside its canvas; higher is in front
  Vec2 screenPosition;
};

class EventSystem : public Component {
  ZL_COMPONENT(EventSystem)
 public:
  // The current event system of the running engine, or null.
  static EventSystem* current();

  // Every raycast-target graphic under `data.position`, top-most first; appended to `out`.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const;
  // The button that a press at `position` goes to, or null.
  Button* ButtonAt(Vec2 position) const;
  bool IsPointerOverGameObject() const;
  Button* pressedButton() const { return pressed_.get(); }

  // One frame of pointer handling; the UI system calls it at the start of each frame.
  void Process();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<Button> pressed_;
  bool was_held_ = false;
};

}  // namespace zl
