#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/physics.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
template <class Fn>
void ForEachNode(zl::Node* n, Fn&& fn) {
  fn(n);
  for (const auto& ch : n->children()) ForEachNode(ch.get(), fn);
}
}  // namespace

// The stress stage as the generator describes it: 2,000 objects laid out at rest and asleep,
// which stay put and asleep while nothing touches them (away from the hole, which opens the
// floor pieces it stands on), and a 50 x 50 lawn of tufts (four a lawn area, none on the two
// flower beds) that the mower, on the road below it, has not touched yet.
TEST(StressStage, ItsObjectsJoinAsleepAndStayPutAndItsLawnIsFull) {
  GameWorld game(true, "scenes/Stress.json");
  game.Steps(1);  // everything joins the world
  std::vector<zl::Node*> objects;
  ForEachNode(game.Find("GameHole/GameView/Stages"), [&](zl::Node* n) {
    if (n->CompareTag("FallObject")) objects.push_back(n);
  });
  ASSERT_EQ(objects.size(), 2000u);
  std::vector<zl::Vec3> laid_out;
  for (zl::Node* n : objects) laid_out.push_back(n->position());
  zl::Vec3 hole = game.Find("GameHole/GameView/Stages/Hole")->position();
  game.Steps(150);  // three seconds without a drag
  int awake = 0, moved = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    awake += objects[i]->GetComponent<zl::Rigidbody>()->IsSleeping() ? 0 : 1;
    bool near_hole = (laid_out[i] - hole).Length() < 6;
    moved += !near_hole && (objects[i]->position() - laid_out[i]).Length() > 1e-4f ? 1 : 0;
  }
  EXPECT_EQ(awake, 0);
  EXPECT_EQ(moved, 0);
  int tufts = 0;
  ForEachNode(game.Find("GameSweep/GameView/Stages"), [&](zl::Node* n) { tufts += n->CompareTag("Grass") ? 1 : 0; });
  EXPECT_EQ(tufts, 50 * 50 * 4 - 2 * 4);
}
