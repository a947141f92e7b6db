#pragma once
// One offscreen window (and OpenGL context) for every rendering test of the program:
// contexts are slow to make.
#include <memory>

#include "platform/window/window.h"

namespace testing_support {

inline std::shared_ptr<zl::GlWindow> SharedGlWindow() {
  static std::shared_ptr<zl::GlWindow> window = [] {
    zl::WindowOptions o;
    o.title = "test";
    o.width = o.height = 64;
    o.resizable = false;
    o.offscreen = true;
    return zl::GlWindow::Open(o);
  }();
  return window;
}

}  // namespace testing_support
