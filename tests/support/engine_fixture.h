#pragma once
// A running engine for component tests, with helpers to pump frames.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/engine.h"

struct EngineTest : ::testing::Test {
  zl::Engine engine;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }
  // Runs frames until `done` holds, for work that finishes on another thread; fails the
  // test if it never does.
  void FramesUntil(const std::function<bool()>& done, int max_frames = 20000) {
    for (int i = 0; i < max_frames && !done(); ++i) {
      engine.Frame(1.0f / 60.0f);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(done()) << "still waiting after " << max_frames << " frames";
  }
};
