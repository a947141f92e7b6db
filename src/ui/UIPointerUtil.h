#pragma once
// Whether the pointer is over any UI element of the screen-space canvases.
#include <vector>

#include "platform/ui/event_system.h"

namespace UI {

class UIPointerUtil {
 public:
  // False when there is no current event system.
  static bool IsPointerOverUIObject();
  // The hits under the pointer, top-most first; empty when there is no current event system.
  static std::vector<zl::RaycastResult> GetPointerOverUIObjects();
  // True when a press at the pointer would go to an interactable button.
  static bool IsPointerOverButton();
  // For a stick-like control: true while the current press began over a button, so that it
  // belongs to the UI until released however much the finger wobbles. `latched` is the
  // caller's memory of the press; `held` whether the pointer is down in this step.
  static bool PressBelongsToUI(bool held, bool& latched);
};

}  // namespace UI
