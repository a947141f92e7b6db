/*
 * Resolves a UI node to its root canvas through the nearest canvas around it; the scaler lookup
 * builds on the same call and so logs the same error.
 */
#include "Lib/RectTransformUtil.h"

#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"

namespace Lib {

zl::Canvas* RectTransformUtil::GetRootCanvas(const zl::RectTransform* rt) {
  // A null rt ends in the same error as a node outside any canvas.
  zl::Canvas* canvas = rt ? rt->node()->GetComponentInParent<zl::Canvas>() : nullptr;
  if (!canvas) {
    zl::Log::Error("RectTransformUtil.GetRootCanvas: Canvas not found");
    return nullptr;
  }
  return canvas->rootCanvas();
}

zl::CanvasScaler* RectTransformUtil::GetRootCanvasScaler(const zl::RectTransform* rt) {
  zl::Canvas* root = GetRootCanvas(rt);
  return root ? root->GetComponent<zl::CanvasScaler>() : nullptr;
}

}  // namespace Lib
