// The hole on the real Hole stage stays on its floor: a replay drives it into every wall and
// corner, small and large, slow and fast; its centre never leaves the floor, and it still gets
// right up to every wall, so whatever lies against one is within its reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/io/pointer_script.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
struct Push {
  const char* toward;
  float dx, dy;  // where the pointer leans from its anchor, in reference pixels
};
const Push kPushes[] = {{"left", -200, 0},       {"far", 0, 200},           {"right", 200, 0},
                        {"near", 0, -200},       {"near left", -200, -200}, {"far left", -200, 200},
                        {"far right", 200, 200}, {"near right", 200, -200}};
constexpr double kPushSeconds = 4;

// A replay: press at the anchor, then lean toward each wall in turn.
std::string PushScript(double t0) {
  std::ostringstream out;
  double t = t0 + 0.05;
  out << t << " down 540 700\n";
  for (const Push& p : kPushes) {
    out << t + 0.02 << " move " << 540 + p.dx << " " << 700 + p.dy << "\n";
    out << t + kPushSeconds << " move " << 540 + p.dx << " " << 700 + p.dy << "\n";
    t += kPushSeconds;
  }
  out << t + 0.02 << " up\n";
  return out.str();
}

struct Levels {
  int size, speed;
};
}  // namespace

class HoleOnItsFloor : public ::testing::TestWithParam<Levels> {};

TEST_P(HoleOnItsFloor, WallsAndCornersStopItsCentre) {
  GameWorld w(false);
  w.store.SetInt("SizeLevel", GetParam().size);
  w.store.SetInt("SpeedLevel", GetParam().speed);
  w.store.SetInt("TimerLevel", 30);  // long enough for every wall in one part
  w.Frames(5);
  zl::Node* ground = w.Find("GameHole/GameView/Stages/HoleFloor/Ground");
  ASSERT_TRUE(ground);
  const zl::Vec3 c = ground->position(), half = ground->lossyScale() * 0.5f;  // the sand, 12 x 20
  std::string error;
  auto drag = zl::ScriptedPointer::Parse(PushScript(w.engine.time()), "walls", error);
  ASSERT_TRUE(drag) << error;
  w.engine.SetPointerSource(&*drag);
  zl::Node* hole = w.hole()->hole_clone();
  zl::Vec3 lo = hole->position(), hi = lo;
  const int frames_per_push = static_cast<int>(kPushSeconds * 60);
  for (int frame = 0; frame < frames_per_push * static_cast<int>(std::size(kPushes)); ++frame) {
    w.engine.Frame(1.0f / 60);
    zl::Vec3 p = hole->position();
    ASSERT_TRUE(std::abs(p.x - c.x) <= half.x && std::abs(p.z - c.z) <= half.z)
        << "the hole's centre at (" << p.x << ", " << p.z << ") while pushing "
        << kPushes[frame / frames_per_push].toward;
    lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
  }
  const float reach = 0.5f;  // the smallest hole's radius
  EXPECT_LT(lo.x, c.x - half.x + reach);
  EXPECT_GT(hi.x, c.x + half.x - reach);
  EXPECT_LT(lo.z, c.z - half.z + reach);
  EXPECT_GT(hi.z, c.z + half.z - reach);
}

// The smallest hole, the largest (as wide as the floor), and one far faster than the walls
// under the floor can hold back.
INSTANTIATE_TEST_SUITE_P(SizesAndSpeeds, HoleOnItsFloor,
                         ::testing::Values(Levels{1, 1}, Levels{12, 1}, Levels{1, 30}, Levels{12, 30}));
