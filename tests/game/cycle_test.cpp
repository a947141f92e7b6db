#include <gtest/gtest.h>

#include <sstream>

#include "hole/HoleAction.h"
#include "platform/io/pointer_script.h"
#include "platform/ui/button.h"
#include "platform/ui/rect.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
struct Leg {
  float dx, dy;  // where the pointer leans from its anchor, in reference pixels
  double seconds;
};

// A replay, in the format a tester writes by hand: press at the anchor at `t0`, then lean
// the pointer leg by leg (the pointer glides between events, so each leg repeats its position
// at its end to hold the direction).
std::string DragScript(double t0, const std::vector<Leg>& legs) {
  std::ostringstream out;
  double t = t0 + 0.05;
  out << t << " down 540 700\n" << t + 0.08 << " move 540 700\n";
  t += 0.1;
  for (const Leg& l : legs) {
    out << t << " move " << 540 + l.dx << " " << 700 + l.dy << "\n";
    out << t + l.seconds - 0.04 << " move " << 540 + l.dx << " " << 700 + l.dy << "\n";
    t += l.seconds;
  }
  out << t << " up\n";
  return out.str();
}

// Legs that take the hole through `waypoints` (world x, z) at `speed` units per second.
std::vector<Leg> Through(zl::Vec3 from, const std::vector<std::pair<float, float>>& waypoints, float speed) {
  std::vector<Leg> legs;
  for (auto [x, z] : waypoints) {
    zl::Vec2 d{x - from.x, z - from.z};
    float len = d.Length();
    legs.push_back({d.x / len * 200, d.y / len * 200, len / speed});
    from = {x, 0, z};
  }
  return legs;
}

zl::ScriptedPointer Script(const std::string& text) {
  std::string error;
  auto s = zl::ScriptedPointer::Parse(text, "cycle", error);
  EXPECT_TRUE(s) << error;
  return std::move(*s);
}

int CountGrass(const zl::Node* n) {
  int c = n->CompareTag("Grass") && !n->IsDestroyPending() ? 1 : 0;
  for (const auto& ch : n->children()) c += CountGrass(ch.get());
  return c;
}
}  // namespace

TEST(PlayCycle, TwoFullCyclesOnTheRealScene) {
  // A returning player: 100 coins saved from an earlier launch.
  GameWorld w(false);
  w.store.SetInt("Money", 100);
  w.Frames(5);
  std::vector<std::string> events;
  StageController* hole = w.hole();
  StageController* sweep = w.sweep();
  // Listen in on the reports without changing who receives them.
  for (auto [c, name] : {std::pair{hole, "hole"}, std::pair{sweep, "sweep"}}) {
    GameView* view = c == hole ? w.hole_view() : w.sweep_view();
    std::string who = name;
    c->SetCallBackTimeUp([&events, view, who] {
      events.push_back(who + " timeup");
      view->TimeUp();
    });
    c->SetCallBackFade([&events, who] { events.push_back(who + " fade"); });
    auto app_change = c->callback_change_part_;
    c->callback_change_part_ = [&events, &w, app_change, who](const std::string& m) {
      events.push_back(who + " change " + m);
      app_change(m);
      events.push_back("mode " + w.mode());
    };
  }

  // Through the clusters of batteries on the first Hole stage, then up and down the lawn.
  const std::vector<std::pair<float, float>> hole_path = {
      {-3, -3.5}, {0, -1}, {3, -3}, {2.8f, 4.2f}, {3.5f, 7.5f}, {-3.5f, 6}, {-2.5f, 2.5f}, {-4, -6}, {4, -6}, {0, 9}};
  std::vector<Leg> mow;
  for (int i = 0; i < 6; ++i) {
    mow.push_back({0, i % 2 ? -200.0f : 200.0f, 5.5});
    mow.push_back({i < 3 ? 200.0f : -200.0f, 0, 0.7});
  }
  int tufts_at_start = CountGrass(sweep->node());

  float stored_energy = 0;
  int coins_after_first_sweep = 0;
  for (int cycle = 0; cycle < 2; ++cycle) {
    // Hole part.
    zl::Vec3 start = hole->hole_clone()->position();
    zl::ScriptedPointer drag =
        Script(DragScript(w.engine.time(), Through(start, hole_path, hole->hole_action_->move_speed_)));
    w.engine.SetPointerSource(&drag);
    ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Sweep"; }, 40)) << "cycle " << cycle;
    stored_energy = w.store.GetFloat("Energy", -1);

    EXPECT_GT(stored_energy, 0);
    EXPECT_FLOAT_EQ(sweep->energy(), stored_energy);  // the Sweep view loaded it
    // Sweep part: mow until the energy runs out and play is back on the Hole stage.
    zl::ScriptedPointer mowing = Script(DragScript(w.engine.time(), mow));
    w.engine.SetPointerSource(&mowing);
    ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Hole"; }, 200)) << "cycle " << cycle;
    int coins = w.store.GetInt("Money");

    EXPECT_EQ(coins, sweep->get_money_);  // every coin cut is stored when the part ends
    if (cycle == 0) {
      coins_after_first_sweep = coins;
      // Between the cycles: buy the timer upgrade through its button.
      ASSERT_GT(coins, 100) << "the first Sweep part earns coins";
      EXPECT_EQ(hole->get_money_, coins);  // the Hole view reloaded the coins
      zl::Node* button = w.Find("GameHole/GameView/GameUI/UI/Canvas/Size/ButtonUpgrade/ButtonTimerUpgrade");
      ASSERT_TRUE(button->activeInHierarchy());
      zl::Rect r = zl::ComputeUiLayout(button).ScreenRect();
      std::ostringstream tap;
      double t = w.engine.time() + 0.05;
      tap << t << " down " << (r.x + r.width / 2) * 1080 / w.engine.screenWidth() << " "
          << (r.y + r.height / 2) * 1920 / w.engine.screenHeight() << "\n"
          << t + 0.1 << " up\n";
      zl::ScriptedPointer press = Script(tap.str());
      w.engine.SetPointerSource(&press);
      w.engine.RunFor(0.3);
      EXPECT_EQ(w.store.GetInt("TimerLevel"), 2);
      EXPECT_EQ(w.store.GetInt("Money"), coins - 100);
      EXPECT_FLOAT_EQ(hole->time, 16);  // the waiting Hole part got its second
      EXPECT_FALSE(hole->hole_action_->isstart_);
    }
  }
  EXPECT_EQ(events,
            (std::vector<std::string>{"hole timeup", "hole change Sweep", "mode Sweep", "sweep timeup", "sweep fade",
                                      "sweep change Hole", "mode Hole", "hole timeup", "hole change Sweep",
                                      "mode Sweep", "sweep timeup", "sweep fade", "sweep change Hole", "mode Hole"}));
  // The second Hole part ran a second longer: 16 s of countdown after its first drag.
  EXPECT_EQ(hole->timer_level_, 2);
  EXPECT_GE(w.store.GetInt("Money"), coins_after_first_sweep - 100);
  // The Sweep stage keeps its cut grass: fewer tufts than at the start, never replanted.
  int tufts_now = CountGrass(sweep->node());
  EXPECT_LT(tufts_now, tufts_at_start);
  // Every tuft cut was one coin: the coins kept, plus the 100 spent, less the 100 saved before.
  EXPECT_EQ(tufts_at_start - tufts_now, w.store.GetInt("Money"));
}
