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
};

}  // namespace UI
