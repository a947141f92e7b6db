/*
 * Checks that the engine adds up the time spent in a system's hooks per system type, only while
 * profiling is on, and that a reset clears the sums. One system burns a known minimum of time per
 * call, and an idle one serves for comparison.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/engine.h"

using namespace zl;

namespace {

// Spends at least a microsecond in each hook it is given.
struct BusySystem : EngineSystem {
  int calls = 0;
  void Spin() {
    ++calls;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(1)) {
    }
  }
  void OnPhysicsStep(float) override { Spin(); }
  void OnFrameEnd() override { Spin(); }
};
struct IdleSystem : EngineSystem {};

TEST(EngineProfileTest, SystemsTimeAddsUpPerTypeOnlyWhileProfiling) {
  Engine engine;
  auto& busy = engine.AddSystem<BusySystem>();
  engine.AddSystem<IdleSystem>();
  engine.Frame(0.02f);
  EXPECT_EQ(engine.SystemSeconds<BusySystem>(), 0);
  engine.SetProfiling(true);
  // The unprofiled frame above has already called the hooks.
  busy.calls = 0;
  engine.Frame(0.04f);  // two physics steps and the frame's end
  EXPECT_EQ(busy.calls, 3);
  // Three calls of at least a microsecond each.
  EXPECT_GE(engine.SystemSeconds<BusySystem>(), 3e-6);
  EXPECT_LT(engine.SystemSeconds<IdleSystem>(), engine.SystemSeconds<BusySystem>());
  engine.ResetProfile();
  EXPECT_EQ(engine.SystemSeconds<BusySystem>(), 0);
  engine.SetProfiling(false);
  engine.Frame(0.02f);
  EXPECT_EQ(engine.SystemSeconds<BusySystem>(), 0);
}

}  // namespace
