#pragma once
// Turns its node to face the same way as the main camera, every frame.
#include "platform/core/component.h"

class Billboard : public zl::Component {
  ZL_COMPONENT(Billboard)
 public:
  void OnUpdate() override;
};
