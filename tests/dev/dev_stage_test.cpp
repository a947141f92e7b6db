// Stages started from the developer menu on the real main scene: they end back on the menu,
// and an index without a stage keeps the menu open with a notice.
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "dev/DevTop.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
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
      {"SweepGameStartButton", "GameSweep", true},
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

namespace {
// Where the regular game is when F1 opens the menu.
enum class Moment { kHolePart, kHoleEnd, kTravel, kSweepPart, kSweepEnd };

// Plays the regular game from its start up to `at`; every Sweep part has 20 energy (4 s).
void PlayUntil(GameWorld& w, Moment at) {
  w.Steps(2);
  w.Drag(0, 200, 0.3);  // the first drag starts the countdown
  if (at == Moment::kHolePart) return;
  ASSERT_TRUE(w.RunUntil([&] { return w.hole()->finish(); }, 40));
  w.store.SetFloat("Energy", 20);
  w.engine.RunFor(1);  // "TIME UP!" shows; the camera has not left yet
  if (at == Moment::kHoleEnd) return;
  ASSERT_TRUE(w.RunUntil([&] { return w.hole()->change_part_; }, 10));
  w.Steps(3);
  if (at == Moment::kTravel) return;
  ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Sweep"; }, 10));
  w.engine.RunFor(1);
  if (at == Moment::kSweepPart) return;
  ASSERT_TRUE(w.RunUntil([&] { return w.sweep()->finish(); }, 10));
  w.engine.RunFor(1);  // the Sweep part's end shows; the cameras have not changed back yet
}

// The stage of one part plays: only its camera rig shows, and a drag moves the hole (its
// countdown running) or the mower (the energy draining).
void ExpectPlays(GameWorld& w, bool hole) {
  StageController* stage = hole ? w.hole() : w.sweep();
  StageController* other = hole ? w.sweep() : w.hole();
  EXPECT_TRUE(stage->camera_->activeInHierarchy());
  EXPECT_FALSE(other->camera_->activeInHierarchy());
  zl::Node* mover = hole ? stage->hole_clone() : stage->player_clone();
  const zl::Vec3 from = mover->position();
  const float time = stage->time, energy = stage->remaining_energy();
  w.Steps(2);
  w.Drag(200, 0, 0.5);
  EXPECT_GT(zl::Distance(from, mover->position()), 0.5f);
  if (hole)
    EXPECT_LT(stage->time, time);
  else
    EXPECT_LT(stage->remaining_energy(), energy);
}

// The regular game plays its Hole part, then changes to its Sweep part, which plays too.
void ExpectRegularGamePlays(GameWorld& w) {
  EXPECT_TRUE(w.Find("GameHole")->activeSelf());
  EXPECT_TRUE(w.Find("GameSweep")->activeSelf());
  EXPECT_EQ(w.mode(), "Hole");
  ExpectPlays(w, true);
  ASSERT_TRUE(w.RunUntil([&] { return w.hole()->finish(); }, 40));
  w.store.SetFloat("Energy", 20);
  ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Sweep"; }, 10));
  w.Steps(2);
  ExpectPlays(w, false);
}
}  // namespace

// F1 at any moment of the regular game, then one of the menu's start buttons.
struct DevStageAfterF1 : testing::TestWithParam<const char*> {};

TEST_P(DevStageAfterF1, StartsWhatTheButtonAsksAndItPlays) {
  struct At {
    Moment moment;
    const char* name;
  };
  const At moments[] = {{Moment::kHolePart, "mid Hole part"},
                        {Moment::kHoleEnd, "Hole part's end on show"},
                        {Moment::kTravel, "camera on its way to the Sweep stage"},
                        {Moment::kSweepPart, "mid Sweep part"},
                        {Moment::kSweepEnd, "Sweep part's end on show"}};
  const std::string button = GetParam();
  for (const At& at : moments) {
    SCOPED_TRACE(testing::Message() << "the menu opened " << at.name);
    GameWorld w;
    w.store.SetFloat("Energy", 20);
    ASSERT_NO_FATAL_FAILURE(PlayUntil(w, at.moment));
    Menu m(w);  // F1
    m.Press(button.c_str());
    ASSERT_FALSE(m.Shown());
    if (button == "GameStartButton_Release") {
      ExpectRegularGamePlays(w);
      continue;
    }
    ExpectPlays(w, button == "HoleGameStartButton");
    ASSERT_TRUE(w.RunUntil([&] { return m.Shown(); }, 40));  // the stage ends back on the menu
    m.Press("GameStartButton_Release");
    ExpectRegularGamePlays(w);
  }
}

// A second F1 closes the menu into the regular game, wherever the first one found it, and
// also after a boot into the menu.
TEST(DevStage, ASecondF1ClosesTheMenuIntoTheRegularGame) {
  struct At {
    bool boot_to_menu;
    Moment moment;
    const char* name;
  };
  for (const At& at :
       {At{true, Moment::kHolePart, "booted into the menu"}, At{false, Moment::kHolePart, "mid Hole part"},
        At{false, Moment::kSweepPart, "mid Sweep part"}}) {
    SCOPED_TRACE(at.name);
    GameWorld w(!at.boot_to_menu);
    w.store.SetFloat("Energy", 20);
    if (!at.boot_to_menu) {
      ASSERT_NO_FATAL_FAILURE(PlayUntil(w, at.moment));
    }
    Menu m(w);  // the first F1, or the boot
    ASSERT_TRUE(m.Shown());
    w.app()->ToggleDevTop();  // F1 again
    EXPECT_FALSE(m.Shown());
    ExpectRegularGamePlays(w);
    w.app()->ToggleDevTop();  // and once more: the menu again
    EXPECT_TRUE(m.Shown());
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, DevStageAfterF1,
                         testing::Values("SweepGameStartButton", "HoleGameStartButton", "GameStartButton_Release"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(DevStage, AnIndexWithoutAStageKeepsTheMenuOpenAndSaysWhichExist) {
  struct Case {
    const char* button;
    std::vector<const char*> steps;
    const char* notice;  // empty: the stage starts
  };
  const Case cases[] = {
      {"HoleGameStartButton",
       {"StagePlus10", "StageMinus1", "StageMinus1", "StageMinus1"},
       "No Hole stage 7: stages 0 to 1"},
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
