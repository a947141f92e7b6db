#pragma once
// A spacer as tall (or wide) as the screen's unsafe band on one side, in the root canvas's
// reference units, so that a layout keeps that band empty. Recomputes when the screen's pixel
// size changes, and on its first frame.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/enums.h"

namespace zl {
class CanvasScaler;
}

namespace Lib {

class SafeSpace : public zl::Component {
  ZL_COMPONENT(SafeSpace)
 public:
  enum class SafeAreaType : int32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

  // The band's size in pixels (width, height); zero for a value that names no side.
  static zl::Vec2 GetSize(SafeAreaType type);
  // GetSize as fractions of the screen.
  static zl::Vec2 GetSizeScale(SafeAreaType type);
  // GetSizeScale times the scaler's reference resolution (the screen's pixels without one).
  static zl::Vec2 GetSizeScaledByCanvasScale(const zl::CanvasScaler* canvasScaler, SafeAreaType type);

  // Sizes the node's rectangle to the band when the screen's size has changed.
  void OnUpdate() override;

 private:
  bool CheckUpdateScreenSize();
  SafeAreaType safeAreaType = SafeAreaType::Top;
  int32_t pre_w = 0;
  int32_t pre_h = 0;
};

}  // namespace Lib

template <>
struct zl::FieldCodec<Lib::SafeSpace::SafeAreaType>
    : zl::NamedEnumCodec<Lib::SafeSpace::SafeAreaType, zl::FieldCodec<Lib::SafeSpace::SafeAreaType>> {
  static constexpr zl::NamedEnumEntry<Lib::SafeSpace::SafeAreaType> names[] = {
      {"Top", Lib::SafeSpace::SafeAreaType::Top},
      {"Bottom", Lib::SafeSpace::SafeAreaType::Bottom},
      {"Left", Lib::SafeSpace::SafeAreaType::Left},
      {"Right", Lib::SafeSpace::SafeAreaType::Right}};
};
