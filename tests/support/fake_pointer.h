#pragma once
// A pointer that tests move by hand.
#include "platform/core/engine.h"

namespace testing_support {

struct FakePointer : zl::PointerSource {
  zl::PointerState state;
  zl::PointerState Read(double) override { return state; }
  void Down(zl::Vec2 p) {
    state.held = true;
    state.position = p;
  }
  void MoveTo(zl::Vec2 p) { state.position = p; }
  void Up() { state.held = false; }
};

}  // namespace testing_support
