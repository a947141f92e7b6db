#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {

// Colliders of the running game that should take part in the world: enabled, on active nodes.
std::vector<zl::Collider*> ActiveColliders(const GameWorld& game) {
  std::vector<zl::Collider*> all;
  for (const auto& root : game.engine.roots()) root->GetComponentsInChildren<zl::Collider>(all, false);
  std::erase_if(all, [](zl::Collider* c) { return !c->IsActiveAndEnabled(); });
  return all;
}

int NotInWorld(const std::vector<zl::Collider*>& colliders) {
  int n = 0;
  for (zl::Collider* c : colliders) n += c->IsInWorld() ? 0 : 1;
  return n;
}

// Steps until nothing waits to join (at most `limit` steps) and returns how many steps that
// took; no step lets more than the budget join in turn.
int StepsUntilAllJoined(GameWorld& game, int limit) {
  zl::PhysicsWorld& physics = zl::PhysicsWorld::Current();
  int steps = 0;
  while (physics.counts().waiting > 0 && steps < limit) {
    int64_t before = physics.counts().joinedInTurn;
    game.Steps(1);
    ++steps;
    EXPECT_LE(physics.counts().joinedInTurn - before, physics.joinsPerStep()) << "step " << steps;
  }
  EXPECT_EQ(physics.counts().waiting, 0);
  return steps;
}

}  // namespace

// The regular stages join as they did before colliders waited their turn, or within a few
// steps: the main scene's lawn (about a thousand tufts) is whole long before a Sweep part.
TEST(StageJoining, TheMainSceneIsWholeInTheWorldWithinAFewStepsOfItsBuild) {
  GameWorld game(true);  // booted: both stages are built
  int steps = StepsUntilAllJoined(game, 50);
  EXPECT_LE(steps, 1016 / zl::PhysicsWorld::Current().joinsPerStep() + 2);  // its lawn, a turn a step
  std::vector<zl::Collider*> colliders = ActiveColliders(game);
  EXPECT_GT(colliders.size(), 2000u);
  EXPECT_EQ(NotInWorld(colliders), 0);
}

// The stress stage's 12,000 tufts and objects join a budget a step, from its build on, and
// so do the 2,000 objects its Hole reset lays out again; they join asleep where they lie. A
// step in which many colliders joined at once or left lets fewer in.
TEST(StageJoining, TheStressStageJoinsInTurnAtItsBuildAndAtItsReset) {
  GameWorld game(true, "scenes/Stress.json");
  zl::PhysicsWorld& physics = zl::PhysicsWorld::Current();
  int budget = physics.joinsPerStep();
  // Its tufts and objects, less one turn: in that step its floor joined at once, which left
  // the turn an eighth of the budget.
  ASSERT_EQ(physics.counts().waiting, 9992 + 2000 - budget / 8);
  StepsUntilAllJoined(game, 12600 / budget + 2);
  EXPECT_EQ(NotInWorld(ActiveColliders(game)), 0);

  game.Drag(0, -200, 1.0);  // a second of the Hole part: the hole opens the floor under it
  game.hole()->Init();      // the reset after a Hole part: a new set of objects
  game.Steps(1);
  ASSERT_EQ(physics.counts().waiting, 2000 - budget / 8);  // the old set left as it came
  StepsUntilAllJoined(game, 2000 / budget + 2);
  std::vector<zl::Collider*> colliders = ActiveColliders(game);
  EXPECT_EQ(NotInWorld(colliders), 0);
  int bodies = 0, awake = 0;
  for (zl::Collider* c : colliders)
    if (zl::Rigidbody* rb = c->attachedRigidbody(); rb && !rb->isKinematic() && rb->node()->CompareTag("FallObject")) {
      ++bodies;
      awake += rb->IsSleeping() ? 0 : 1;
    }
  EXPECT_EQ(bodies, 2000);
  EXPECT_LT(awake, 40);  // only those near the hole, whose floor it opened (19 when written)
}
