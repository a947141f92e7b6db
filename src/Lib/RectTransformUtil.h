#pragma once
// Finds the root canvas of a UI node, and that canvas's scaler.
namespace zl {
class Canvas;
class CanvasScaler;
class RectTransform;
}  // namespace zl

namespace Lib {

class RectTransformUtil {
 public:
  // The outermost canvas around the nearest canvas on the node or above it; null (with an
  // error in the log) when the node is in no canvas.
  static zl::Canvas* GetRootCanvas(const zl::RectTransform* rt);
  // The scaler on that root canvas's node; null when there is no root canvas or no scaler.
  static zl::CanvasScaler* GetRootCanvasScaler(const zl::RectTransform* rt);
};

}  // namespace Lib
