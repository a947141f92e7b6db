#pragma once
// One offscreen window (and OpenGL context) for every rendering test of the program:
// contexts are slow to make.
#include <memory>

#include "platform/window/window.h"

namespace testing_support {

inline std::shared_ptr<zl::GlWindow> SharedGlWindow() {
  static std::shared_ptr<zl::GlWindow> window = zl::GlWindow::Open(zl::WindowOptions{"test", 64, 64, false, true});
  return window;
}

}  // namespace testing_support
