#include "ui/UIPointerUtil.h"

#include "platform/core/engine.h"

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

}  // namespace UI
