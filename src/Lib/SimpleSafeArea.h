#pragma once
// Stretches its UI rectangle over the screen's safe area (free of notches and system bars)
// by setting its anchors to the safe area's fractions of the screen. Recomputes when the
// screen's pixel size changes, and on its first frame.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

class SimpleSafeArea : public zl::Component {
  ZL_COMPONENT(SimpleSafeArea)
 public:
  static zl::Rect GetSafeArea();
  void OnUpdate() override;

 private:
  bool CheckUpdateScreenSize();
  int32_t pre_w = 0;
  int32_t pre_h = 0;
};
