/*
 * Checks how App switches between its child roots and passes commands on to them, using the real
 * Main scene. StartGame shows GameHole and GameSweep together in one mode, the developer menu can
 * start either of them alone, and stage commands lead to a restart, the menu or the regular game.
 * The tests call App's callbacks directly, as the menu and stages would, and compare which
 * children are active. The last two tests go below App, to the callback wiring of a root and to
 * GameMain's memory of its last start.
 */
#include "app/App.h"

#include <gtest/gtest.h>

#include "game/GameHole.h"
#include "game/GameMain.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "game/StageController.h"
#include "support/world.h"

using testing_support::World;

namespace {
struct AppTest : ::testing::Test {
  World world;
  App* app = nullptr;
  zl::Node* app_node = nullptr;
  void SetUp() override {
    world.LoadAssetScene("scenes/Main.json");
    app_node = world.Root("App");
    app = app_node->GetComponent<App>();
  }
  zl::Node* Child(const char* name) { return app_node->Find(name); }
  GameHole* hole() { return Child("GameHole")->GetComponent<GameHole>(); }
  GameSweep* sweep() { return Child("GameSweep")->GetComponent<GameSweep>(); }
  GameMain* main() { return Child("GameMain")->GetComponent<GameMain>(); }
  // The order is DevTop, GameHole, GameSweep, GameMain; the expected lists below depend on it.
  // {false, true, true, false} is the regular game and {true, false, false, false} the developer
  // menu.
  std::vector<bool> Active() {
    return {Child("DevTop")->activeSelf(), Child("GameHole")->activeSelf(), Child("GameSweep")->activeSelf(),
            Child("GameMain")->activeSelf()};
  }
};
}  // namespace

TEST_F(AppTest, StartGameShowsBothRootsInModeHoleAndBindsThePartChange) {
  app->StartGame();
  EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(hole()->mode(), "Hole");
  EXPECT_EQ(sweep()->mode(), "Hole");
  EXPECT_FALSE(Child("GameHole/BlackScreen")->activeSelf());
  // A controller's part-change report reaches both roots through App.
  Child("GameSweep/GameView/Stages")->GetComponent<StageController>()->callback_change_part_("Sweep");
  EXPECT_EQ(hole()->mode(), "Sweep");
  EXPECT_EQ(sweep()->mode(), "Sweep");
  // The mode also has to travel down to the stage controller of the other root, not just to the
  // one that reported it.
  EXPECT_EQ(Child("GameHole/GameView/Stages")->GetComponent<StageController>()->mode(), "Sweep");
  app->StartGame();  // a second start resets the mode
  EXPECT_EQ(hole()->mode(), "Hole");
}

TEST_F(AppTest, DeveloperStageStartsOnlyTheNamedRootInItsOwnPart) {
  app->StartGame();
  // The arguments are the command, the stage index and the name of the root to start; the index
  // ends up in that root's game view.
  app->CallbackDevTop("stage_dev", 1, std::string("GameSweep"));
  EXPECT_EQ(Active(), (std::vector<bool>{false, false, true, false}));
  // The regular game was in the Hole part: the Sweep stage would idle in that mode.
  EXPECT_EQ(sweep()->mode(), "Sweep");
  EXPECT_EQ(Child("GameSweep/GameView/Stages")->GetComponent<StageController>()->mode(), "Sweep");
  EXPECT_EQ(hole()->mode(), "Hole");  // the hidden root keeps its own
  EXPECT_EQ(sweep()->GetGameView()->GetDevStageIdx(), 1);
}

struct IgnoredCommand {
  const char* command;
  std::optional<std::string> text;
};

// The cases are a real child that is not a developer stage root, a missing name, a wrong capital
// letter, and a command that belongs to the stages instead of the menu. Beginning with the menu
// visible makes a wrongly started root show up in the comparison.
TEST_F(AppTest, UnknownDeveloperCommandsAndRootNamesChangeNothing) {
  app->StartDevTop();
  auto before = Active();
  for (const auto& c : {IgnoredCommand{"stage_dev", std::string("GameMain")}, IgnoredCommand{"stage_dev", std::nullopt},
                        IgnoredCommand{"Start", std::nullopt}, IgnoredCommand{"restart", std::nullopt}}) {
    app->CallbackDevTop(c.command, 1, c.text);
    EXPECT_EQ(Active(), before) << c.command;
  }
}

TEST_F(AppTest, StartFromTheDeveloperMenuReturnsToTheRegularGame) {
  app->StartDevTop();
  EXPECT_EQ(Active(), (std::vector<bool>{true, false, false, false}));
  app->CallbackDevTop("start", 0, std::nullopt);
  EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(hole()->mode(), "Hole");
}

TEST_F(AppTest, StageCommandsOfTheRootsReachTheirHandlers) {
  int restarts = 0;
  // A counter replaces GameMain's restart function, so the test sees that a command arrived
  // without restarting anything.
  main()->restart_func_ = [&] { ++restarts; };
  // Three different commands share one handler: losing and clearing a stage both lead to a
  // restart.
  for (const char* c : {"restart", "clear", "gameover"}) app->CallbackGameStage(c, 0);
  EXPECT_EQ(restarts, 3);
  app->CallbackGameStage("devtop", 0);
  EXPECT_EQ(Active(), (std::vector<bool>{true, false, false, false}));
  app->CallbackGameStage("start", 0);
  EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, false}));
  app->CallbackGameStage("Restart", 0);  // exact text only
  app->CallbackGameStage("nothing", 0);
  EXPECT_EQ(restarts, 3);
}

// Nothing has been started yet, so there is no earlier start to repeat; the command must return
// normally and leave both regular roots showing.
TEST_F(AppTest, RestartBeforeGameMainStartsIsHarmless) {
  app->CallbackGameStage("restart", 0);
  EXPECT_EQ(Active(), (std::vector<bool>{false, true, true, false}));
}

// The function activates the child with the given name, deactivates the others and returns the
// match. With no match the others are still hidden, so a misspelt name leaves an empty screen and
// a null result.
TEST_F(AppTest, VisibleChildByNameWithAnUnknownNameHidesEverything) {
  EXPECT_EQ(app->VisibleChildByName("Nope"), nullptr);
  EXPECT_EQ(Active(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(app->VisibleChildByName("GameMain"), Child("GameMain"));
  EXPECT_EQ(Active(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(AppTest, RootsCoverThemselvesUntilStartedAndWireOnce) {
  EXPECT_TRUE(Child("GameHole/BlackScreen")->activeSelf());
  std::vector<std::string> received;
  hole()->SetMode("Hole");
  hole()->StartGame([&](const std::string& c, int32_t) { received.push_back("first:" + c); });
  EXPECT_FALSE(Child("GameHole/BlackScreen")->activeSelf());
  EXPECT_TRUE(hole()->isinit());
  GameView* view = hole()->GetGameView();
  EXPECT_EQ(view->game_hole(), hole());
  // The view belongs to the hole root, so its link to a sweep root stays null.
  EXPECT_EQ(view->game_sweep(), nullptr);
  hole()->StartGame(nullptr);  // keeps the first callback, does not wire again
  EXPECT_EQ(view->game_hole(), hole());
  // The first callback receives this although the second StartGame passed null: an absent callback
  // does not clear the stored one.
  view->GetStageCommandCallback()("gameover", 1);
  // The forwarder reaches whatever callback the root holds when the command arrives.
  hole()->SetCallBack([&](const std::string& c, int32_t) { received.push_back("second:" + c); });
  view->GetStageCommandCallback()("clear", 2);
  EXPECT_EQ(received, (std::vector<std::string>{"first:gameover", "second:clear"}));
}

TEST_F(AppTest, GameMainRestartRepeatsItsLastStart) {
  GameMain* gm = main();
  // GameMain is inactive in the loaded scene, so the test switches its node on before using it.
  Child("GameMain")->SetActive(true);
  std::vector<std::string> modes;
  gm->SetModeCallBack([&](const std::string& m) { modes.push_back(m); });
  // Before a first start, Restart does nothing and reports no mode.
  gm->Restart();
  EXPECT_TRUE(modes.empty());
  int calls = 0;
  StageCommandCallback cb = [&](const std::string&, int32_t) { ++calls; };
  gm->StartDevelopGame(3, cb);
  EXPECT_EQ(gm->GetGameView()->GetDevStageIdx(), 3);
  EXPECT_FALSE(Child("GameMain/DebugUI")->activeSelf());  // the overlay hides when its root clears
  // This moves the view to stage 5 behind GameMain's back. Restart has to return to 3, the index
  // GameMain was last started with, and must not read the view's current one.
  gm->GetGameView()->StartDevelopStage(5, nullptr);
  gm->Restart();
  EXPECT_EQ(gm->GetGameView()->GetDevStageIdx(), 3);
  EXPECT_EQ(modes, (std::vector<std::string>{"play", "play"}));
  // A regular start replaces the remembered developer start, so the following Restart reports
  // \"home\" again instead of \"play\".
  gm->StartGame(cb);
  gm->Restart();
  EXPECT_EQ(modes, (std::vector<std::string>{"play", "play", "home", "home"}));
}
