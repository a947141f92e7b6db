// The built-in player and the mower on the real Sweep stage.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/AutoPlayer.h"
#include "platform/io/pointer_script.h"
#include "platform/physics/physics.h"
#include "support/game_world.h"
#include "sweep/EdgeCollision.h"

using testing_support::GameWorld;

namespace {
std::vector<zl::Node*> Tufts(zl::Node* n) {
  std::vector<zl::Node*> out;
  std::vector<zl::Node*> stack{n};
  while (!stack.empty()) {
    zl::Node* c = stack.back();
    stack.pop_back();
    for (const auto& ch : c->children()) {
      if (ch->CompareTag("Grass") && !ch->IsDestroyPending())
        out.push_back(ch.get());
      else
        stack.push_back(ch.get());
    }
  }
  return out;
}

// Starts a Sweep part with `energy` on the booted game.
void StartSweep(GameWorld& w, float energy) {
  w.store.SetFloat("Energy", energy);
  w.app()->ChangeMode("Sweep");
  w.Steps(1);
}
}  // namespace

// The last tufts of a lawn sit in its corners and beside its flower beds; the built-in
// player finds and mows every one of them.
TEST(AutoplayLawn, MowsTheLastTuftsInCornersAndBesideFlowerBeds) {
  GameWorld w;
  StartSweep(w, 400);
  StageController* s = w.sweep();
  zl::Node* lawn = w.Find("GameSweep/GameView/Stages/LawnFloor");
  ASSERT_NE(lawn, nullptr);
  // Keep the tufts farthest from the middle (the corners) and those nearest the beds.
  zl::Vec3 beds = (lawn->GetChild(94)->position() + lawn->GetChild(95)->position()) * 0.5f;
  zl::Vec3 middle = lawn->position();
  std::vector<zl::Node*> all = Tufts(s->node());
  auto keep = [&](zl::Node* t) {
    zl::Vec3 p = t->position();
    bool corner = std::fabs(p.x - middle.x) > 21 && std::fabs(p.z - middle.z) > 21;
    bool by_bed = zl::Distance(p, beds) < 4.5f;
    return corner || by_bed;
  };
  auto* blades = s->player_clone()->Find("LawnMower/CenterParts/Edges/EdgeCollision")->GetComponent<EdgeCollision>();
  int kept = 0;
  for (zl::Node* t : all) {
    if (keep(t))
      ++kept;
    else
      blades->OnTriggerEnter(t->GetComponent<zl::Collider>());
  }
  w.Steps(1);
  ASSERT_GE(kept, 12);
  ASSERT_EQ(static_cast<int>(Tufts(s->node()).size()), kept);
  AutoPlayer bot;
  w.engine.SetPointerSource(&bot);
  ASSERT_TRUE(w.RunUntil([&] { return Tufts(s->node()).empty() || s->finish(); }, 80));
  EXPECT_TRUE(Tufts(s->node()).empty()) << Tufts(s->node()).size() << " of " << kept << " tufts left";
}

// A replay that drives ahead and then drags straight behind the mower: it swings round on
// the ground and goes on cutting grass.
TEST(AutoplayLawn, AReplayDraggingStraightBehindKeepsTheMowerCutting) {
  GameWorld w;
  StartSweep(w, 100);
  StageController* s = w.sweep();
  zl::Node* mower = s->player_clone();
  zl::Vec3 middle = w.Find("GameSweep/GameView/Stages/LawnFloor")->position();
  mower->SetPosition({middle.x, mower->position().y, middle.z});  // facing up the lawn
  std::string error;
  double t = w.engine.time();
  std::ostringstream text;
  text << t + 0.1 << " down 540 700\n"
       << t + 0.2 << " move 540 900\n"
       << t + 1.5 << " move 540 900\n"  // ahead
       << t + 1.52 << " move 540 500\n"
       << t + 12 << " move 540 500\n"  // straight behind
       << t + 12.1 << " up\n";
  auto replay = zl::ScriptedPointer::Parse(text.str(), "behind", error);
  ASSERT_TRUE(replay) << error;
  w.engine.SetPointerSource(&*replay);
  float top = 0, lowest = 0;
  int cut_before = 0;
  while (w.engine.time() < t + 12.2) {
    w.Steps(1);
    top = std::max(top, mower->position().y);
    lowest = std::min(lowest, mower->position().y);
    if (w.engine.time() < t + 1.52) cut_before = static_cast<int>(Tufts(s->node()).size());
  }
  EXPECT_EQ(top, 0.0f);
  EXPECT_EQ(lowest, 0.0f);
  int after = static_cast<int>(Tufts(s->node()).size());
  EXPECT_GT(cut_before - after, 15) << "tufts cut after the drag turned behind";
}
