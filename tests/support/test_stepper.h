#pragma once
// Runs a function every physics step, as a stage controller drives its hole or mower.
#include <functional>

#include "platform/core/component.h"

class TestStepper : public zl::Component {
  ZL_COMPONENT(TestStepper)
 public:
  std::function<void()> step;
  void OnPhysicsStep() override {
    if (step) step();
  }
};
