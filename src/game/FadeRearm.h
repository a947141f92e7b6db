#pragma once
// Sets the fade type of the Fade on its node again whenever the panel is hidden, so that the
// panel fades at the end of every part, not only the first time.
#include <cstdint>

#include "platform/core/component.h"

class FadeRearm : public zl::Component {
  ZL_COMPONENT(FadeRearm)
 public:
  void OnDisable() override;
  int32_t mode = 3;  // the Fade's FADE_TYPE to restore
};
