// Stages started from the developer menu on the real main scene: they end back on the menu,
// and an index without a stage keeps the menu open with a notice.
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "dev/DevTop.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/game_world.h"

using testing_support::GameWorld;

namespace {
struct Menu {
  GameWorld& w;
  DevTop* menu;
  // Boots into the menu as --dev does, or opens it (F1) in a game that has booted.
  explicit Menu(GameWorld& world) : w(world) {
    if (w.engine.frameCount() == 0) {
      w.Root("Startup")->GetComponentInChildren<Startup>(true)->SetBootToDevTop(true);
      w.Frames(5);
    } else {
      w.app()->StartDevTop();
    }
    menu = w.Find("DevTop")->GetComponent<DevTop>();
  }
  void Press(const char* button) { menu->GetButton(button)->Click(); }
  bool Shown() const { return w.Find("DevTop")->activeSelf(); }
  std::string Notice() const { return menu->GetText("TextNotice")->text; }
};

struct EndCase {
  const char* button;
  const char* root;
  bool regular_start_first;  // the menu opened (F1) during the regular game
};
}  // namespace

TEST(DevStage, AStageThatEndsGoesBackToTheMenuAndCanBePlayedAgain) {
  const EndCase cases[] = {
      {"HoleGameStartButton", "GameHole", false},
      {"HoleGameStartButton", "GameHole", true},
      {"SweepGameStartButton", "GameSweep", false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << (c.regular_start_first ? " after a regular start" : ""));
    GameWorld w(c.regular_start_first);
    w.store.SetFloat("Energy", 4);  // a Sweep part of under a second
    Menu m(w);
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(testing::Message() << "run " << run);
      m.Press(c.button);
      ASSERT_FALSE(m.Shown());
      ASSERT_TRUE(w.Find(c.root)->activeSelf());
      w.Steps(2);
      w.Drag(0, 200, 0.3);  // the first drag starts a Hole part; a Sweep part runs by itself
      ASSERT_TRUE(w.RunUntil([&] { return m.Shown(); }, 40));
      EXPECT_FALSE(w.Find(c.root)->activeSelf());
      // The stage did play before it ended.
      StageController* stage = std::string(c.root) == "GameHole" ? w.hole() : w.sweep();
      EXPECT_TRUE(stage->isCreated());
      EXPECT_FALSE(stage->finish());
    }
    m.Press("GameStartButton_Release");  // the menu still starts the regular game
    EXPECT_TRUE(w.Find("GameHole")->activeSelf());
    EXPECT_TRUE(w.Find("GameSweep")->activeSelf());
    EXPECT_EQ(w.mode(), "Hole");
  }
}

TEST(DevStage, AnIndexWithoutAStageKeepsTheMenuOpenAndSaysWhichExist) {
  struct Case {
    const char* button;
    std::vector<const char*> steps;
    const char* notice;  // empty: the stage starts
  };
  const Case cases[] = {
      {"HoleGameStartButton", {"StagePlus10", "StageMinus1", "StageMinus1", "StageMinus1"}, "No Hole stage 7: stages 0 to 1"},
      {"SweepGameStartButton", {"StagePlus1", "StagePlus1"}, "No Sweep stage 2: stages 0 to 1"},
      {"SweepGameStartButton", {"StagePlus1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    GameWorld w(false);
    zl::LogCapture log;
    Menu m(w);
    for (const char* step : c.steps) m.Press(step);
    m.Press(c.button);
    EXPECT_EQ(m.Notice(), c.notice);
    EXPECT_EQ(m.Shown(), *c.notice != 0);
    EXPECT_EQ(w.Find("GameHole")->activeSelf() || w.Find("GameSweep")->activeSelf(), *c.notice == 0);
    if (*c.notice) {
      m.Press("StageMinus1");  // the next step of the index clears the notice
      EXPECT_EQ(m.Notice(), "");
    }
  }
}
