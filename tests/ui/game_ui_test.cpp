/*
 * Checks the screen components GameUI and HomeUI against a scene cut down to the nodes they look
 * up by path. Init finds the containers and gathers the widgets, and the visibility calls then
 * switch nodes below the screen on and off. A missing node is logged and the call carries on. The
 * parameterised cases at the end cover GameUI::LockButton, which chooses between two looks by
 * asking a callback.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "ui/GameUI.h"
#include "ui/HomeUI.h"

using namespace zl;

namespace {

// The node names and nesting must match the paths the components look up. GameUI's WaitScreen
// starts inactive and HomeUI's starts active, so the first switch each test makes is a visible
// change.
const char* kScreens = R"({"nodes": [
  {"name": "GameUI", "components": [{"type": "GameUI"}], "children": [
    {"name": "UI", "children": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Size", "children": [
          {"name": "EnergyBarBack"}, {"name": "MoneyBack"},
          {"name": "ButtonUpgrade", "children": [{"name": "ButtonTimer", "components": [{"type": "Button"}]}]}]}]},
      {"name": "CanvasFront", "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
        {"name": "Size", "children": [{"name": "WaitScreen", "active": false}]}]}]}]},
  {"name": "HomeUI", "components": [{"type": "HomeUI"}], "children": [
    {"name": "UI", "children": [
      {"name": "Canvas", "children": [{"name": "Size", "children": [{"name": "Center"}, {"name": "Right"}, {"name": "Left"}]}]},
      {"name": "CanvasFront", "children": [{"name": "Size", "children": [{"name": "WaitScreen"}]}]}]}]}
]})";

struct ScreensTest : ::testing::Test {
  Engine engine;
  Node* game_node = nullptr;
  Node* home_node = nullptr;
  GameUI* game = nullptr;
  HomeUI* home = nullptr;
  void SetUp() override {
    // The roots come back in the order of the scene text: GameUI, then HomeUI.
    auto roots = LoadSceneText(kScreens, "screens.json");
    game_node = roots[0];
    home_node = roots[1];
    game = game_node->GetComponent<GameUI>();
    home = home_node->GetComponent<HomeUI>();
  }
  // Reads the node's own flag, so a hidden parent makes no difference. The path must exist,
  // because the result of Find is used directly.
  bool Active(Node* root, const char* path) { return root->Find(path)->activeSelf(); }
};

}  // namespace

TEST_F(ScreensTest, GameUIInitFindsTheContainerOnce) {
  game->Init();
  EXPECT_TRUE(game->IsSetuped());
  EXPECT_EQ(game->GetSize(), game_node->Find("UI/Canvas/Size"));
  EXPECT_NE(game->GetButton("ButtonTimer"), nullptr);
  // Added below the container after the first Init, so a second gathering would pick it up.
  Node::Create("Late", game_node->Find("UI/Canvas/Size"))->AddComponent<Button>();
  game->Init();  // a second time gathers nothing new and keeps the container
  EXPECT_EQ(game->GetButton("Late"), nullptr);
  EXPECT_EQ(game->GetSize(), game_node->Find("UI/Canvas/Size"));
}

TEST_F(ScreensTest, GameUIShowsOneChildOfTheContainer) {
  game->Init();
  // The three children all start active, so this call has to hide the two others as well as return
  // the named one.
  Node* shown = game->VisibleChildByName("MoneyBack");
  EXPECT_EQ(shown, game_node->Find("UI/Canvas/Size/MoneyBack"));
  EXPECT_TRUE(Active(game_node, "UI/Canvas/Size/MoneyBack"));
  EXPECT_FALSE(Active(game_node, "UI/Canvas/Size/EnergyBarBack"));
  EXPECT_FALSE(Active(game_node, "UI/Canvas/Size/ButtonUpgrade"));
  // A path below a child works; the child itself stays hidden.
  EXPECT_EQ(game->VisibleChildByName("ButtonUpgrade/ButtonTimer"),
            game_node->Find("UI/Canvas/Size/ButtonUpgrade/ButtonTimer"));
  EXPECT_FALSE(Active(game_node, "UI/Canvas/Size/ButtonUpgrade"));
  // An unknown name hides every child and returns nothing.
  EXPECT_EQ(game->VisibleChildByName("Shop"), nullptr);
  for (const char* name : {"EnergyBarBack", "MoneyBack", "ButtonUpgrade"})
    EXPECT_FALSE(game_node->Find("UI/Canvas/Size")->Find(name)->activeSelf()) << name;
}

TEST_F(ScreensTest, GameUIVisibility) {
  game->SetVisibleUI(false);
  EXPECT_FALSE(Active(game_node, "UI"));
  game->SetVisibleUI(true);
  EXPECT_TRUE(Active(game_node, "UI"));
  game->SetVisibleWaitScreen(true);
  EXPECT_TRUE(Active(game_node, "UI/CanvasFront/Size/WaitScreen"));
  game->SetVisibleWaitScreen(false);
  EXPECT_FALSE(Active(game_node, "UI/CanvasFront/Size/WaitScreen"));
}

TEST_F(ScreensTest, MissingScreenNodesAreReportedNotFatal) {
  // A node without children, so none of the paths can be found. Init leaves the component without
  // a container, and VisibleChildByName then returns null.
  Node* bare = Node::Create("Bare");
  auto* ui = bare->AddComponent<GameUI>();
  LogCapture log;
  ui->Init();
  ui->SetVisibleUI(true);
  ui->SetVisibleWaitScreen(true);
  EXPECT_EQ(ui->VisibleChildByName("EnergyBarBack"), nullptr);
  // The messages give the node's name and the whole path that was looked for, one each for Init,
  // SetVisibleUI and SetVisibleWaitScreen.
  EXPECT_TRUE(log.Contains("Bare has no node \"UI/Canvas/Size\""));
  EXPECT_TRUE(log.Contains("Bare has no node \"UI\""));
  EXPECT_TRUE(log.Contains("Bare has no node \"UI/CanvasFront/Size/WaitScreen\""));
}

TEST_F(ScreensTest, HomeUIFindsItsAreasAndSwitchesItsParts) {
  home->Init();
  EXPECT_EQ(home->GetCenter(), home_node->Find("UI/Canvas/Size/Center"));
  EXPECT_EQ(home->GetRight(), home_node->Find("UI/Canvas/Size/Right"));
  EXPECT_EQ(home->GetLeft(), home_node->Find("UI/Canvas/Size/Left"));
  home->SetVisibleWaitScreen(false);
  EXPECT_FALSE(Active(home_node, "UI/CanvasFront/Size/WaitScreen"));
  home->SetVisibleUI(false);
  EXPECT_FALSE(Active(home_node, "UI"));
  home->SetCallBack(nullptr);  // harmless: the screen never calls it
  // Nothing is checked after this: the test passes if both calls return normally.
  home->ClearAll();
}

namespace {
// One row of the table: which of the two buttons the lock is given, what its callback answers, and
// which nodes should be showing after UpdateView.
struct LockCase {
  const char* name;
  bool has_on, has_off;
  int permit;                // -1 unset, 0 false, 1 true
  bool on_shown, off_shown;  // starting shown; what they read afterwards
};
class LockButtonView : public ::testing::TestWithParam<LockCase> {};
}  // namespace

// Both nodes exist in every case, and the flags decide which of them the lock knows about. A node
// it was not given keeps its starting state and reads as shown.
TEST_P(LockButtonView, ShowsTheLookThatPermitUnLockAsksFor) {
  const LockCase& c = GetParam();
  Engine engine;
  Node* on = Node::Create("On");
  Node* off = Node::Create("Off");
  GameUI::LockButton lock;
  if (c.has_on) lock.btn_on_ = on->AddComponent<Button>();
  if (c.has_off) lock.btn_off_ = off->AddComponent<Button>();
  // With -1 the callback stays empty, which UpdateView must treat as permission. The answer is
  // captured by value, so the callback does not depend on the table row.
  if (c.permit >= 0) lock.PermitUnLock = [p = c.permit == 1] { return p; };
  lock.UpdateView();
  EXPECT_EQ(on->activeSelf(), c.on_shown);
  EXPECT_EQ(off->activeSelf(), c.off_shown);
}

// OnlyOnLooksLocked, traced: permission is refused, so "On" is hidden, and btn_off_ is null, so
// "Off" stays as it started and the pair reads false, true. The names become part of the test
// names, where GoogleTest accepts letters, digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockButtonView,
    ::testing::Values(LockCase{"Locked", true, true, 0, false, true}, LockCase{"Unlocked", true, true, 1, true, false},
                      LockCase{"UnsetCountsAsUnlocked", true, true, -1, true, false},
                      LockCase{"OnlyOnLooksLocked", true, false, 0, false, true},  // "Off" untouched
                      LockCase{"NeitherLook", false, false, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
