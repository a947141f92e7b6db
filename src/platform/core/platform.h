#pragma once
// Which platform the engine is built for: a desktop, or the browser (WebAssembly), which has
// no threads and one OpenGL context per canvas. Larger differences live in files of their
// own, which the build picks by their names: `*_desktop.cpp` or `*_web.cpp`.
#include <future>

namespace zl {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInBrowser = true;
#else
inline constexpr bool kInBrowser = false;
#endif

// How work set aside runs: on a thread of its own, or in the browser when its result is
// first asked for.
inline constexpr std::launch kAsideLaunch = kInBrowser ? std::launch::deferred : std::launch::async;

}  // namespace zl
