/*
 * Asks the current event system afresh on each call. The one memory is the caller's latch, which a
 * call with the pointer up clears.
 */
#include "ui/UIPointerUtil.h"

#include "platform/core/engine.h"
#include "platform/ui/button.h"

namespace UI {

std::vector<zl::RaycastResult> UIPointerUtil::GetPointerOverUIObjects() {
  std::vector<zl::RaycastResult> results;
  zl::EventSystem* es = zl::EventSystem::current();
  if (!es) return results;
  zl::PointerEventData data(es);
  data.position = zl::Input::pointerPosition();
  es->RaycastAll(data, results);
  return results;
}

bool UIPointerUtil::IsPointerOverUIObject() { return !GetPointerOverUIObjects().empty(); }

bool UIPointerUtil::IsPointerOverButton() {
  zl::EventSystem* es = zl::EventSystem::current();
  zl::Button* button = es ? es->ButtonAt(zl::Input::pointerPosition()) : nullptr;
  return button && button->IsInteractable();
}

bool UIPointerUtil::PressBelongsToUI(bool held, bool& latched) {
  if (!held) return latched = false;
  // The test repeats while the press is held and unlatched, so a caller that has taken a press as
  // its own must stop asking.
  if (!latched) latched = IsPointerOverButton();
  return latched;
}

}  // namespace UI
