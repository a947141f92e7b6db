/*
 * Runs the debug overlay on a small inline scene and checks which panel shows after each handler,
 * what is logged and when the canvas follows the static switch. Each fixture test loads a new
 * scene, then drives the component directly, by method name or through a bound button, and reads
 * the panels' own active flags. The switch outlives a scene, so the fixture sets it back on both
 * sides of a test. The last two tests build sparser overlays without the fixture.
 */
#include <gtest/gtest.h>

#include "dev/DebugUI.h"
#include "dev/DevTop.h"
#include "game/GameMain.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "platform/ui/button.h"

using namespace zl;

namespace {

// Reference fields are paths from the node that carries the component, so ".." is GameMain, while
// the button's target is a path from the scene root. Both popups start inactive; Buttons and
// ButtonSwitch start active.
const char* kOverlay = R"({"nodes": [{"name": "GameMain", "components": [{"type": "GameMain"}], "children": [
  {"name": "BlackScreen"},
  {"name": "DebugUI", "components": [{"type": "DebugUI", "game_main_": "..", "canvas_": "Canvas", "size_": "Canvas/Size",
                                      "buttons_": "Canvas/Size/Buttons", "popup_ui1_": "Canvas/Size/Popup",
                                      "popup_ui2_": "Canvas/Size/Popup2"}],
   "children": [{"name": "Canvas", "children": [{"name": "Size", "children": [
     {"name": "Buttons", "children": [
       {"name": "RestartButton", "components": [{"type": "Button", "onClick": [
         {"target": "/GameMain/DebugUI", "component": "DebugUI", "method": "OnRestart"}]}]}]},
     {"name": "Popup", "active": false},
     {"name": "Popup2", "active": false},
     {"name": "ButtonSwitch"}]}]}]}]}]})";

struct DebugUITest : ::testing::Test {
  Engine engine;
  Node* root = nullptr;
  Node* overlay = nullptr;
  DebugUI* ui = nullptr;
  void SetUp() override {
    // Has to come before the load: the overlay is enabled while loading and reads the switch then,
    // so a leftover true would turn the canvas on.
    DebugUI::display_ = false;
    root = LoadSceneText(kOverlay, "overlay.json")[0];
    overlay = root->Find("DebugUI");
    ui = overlay->GetComponent<DebugUI>();
  }
  void TearDown() override { DebugUI::display_ = false; }
  Node* Panel(const char* name) { return overlay->Find(std::string("Canvas/Size/") + name); }
  // Lists panels in this fixed order, which expected lists must follow. It reads each panel's own
  // flag, so a panel counts as shown even while the canvas above it is off.
  std::vector<std::string> ShownPanels() {
    std::vector<std::string> shown;
    for (const char* p : {"Buttons", "Popup", "Popup2", "ButtonSwitch"})
      if (Panel(p)->activeSelf()) shown.push_back(p);
    return shown;
  }
};

}  // namespace

TEST_F(DebugUITest, CanvasFollowsTheProcessWideSwitchWhenEnabled) {
  EXPECT_FALSE(overlay->Find("Canvas")->activeSelf());  // the switch starts off
  DebugUI::display_ = true;
  EXPECT_FALSE(overlay->Find("Canvas")->activeSelf());  // read when enabled, not before
  overlay->SetActive(false);
  overlay->SetActive(true);
  EXPECT_TRUE(overlay->Find("Canvas")->activeSelf());
}

TEST_F(DebugUITest, HandlersLogTheirLineAndShowOnePanel) {
  struct Case {
    const char* handler;  // called by name, as the scene's buttons call it
    const char* line;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"OnOpenPopup1", "ポップアップUI1枚目表示処理", {"Popup"}},
      {"OnOpenPopup2", "ポップアップUI2枚目表示処理", {"Popup2"}},
      {"ClosePopup", "ポップアップUI終了処理", {"Buttons"}},
      {"OnBackHome", "ホーム画面遷移ボタン処理", {"Buttons"}},
      {"OnBackSuccess", "成功画面遷移ボタン処理", {"Buttons"}},
      {"OnBackFail", "失敗画面遷移ボタン処理", {"Buttons"}},
      {"OnStartDevTop", "開発用メニュー起動ボタン処理", {}},
      {"OnRestart", "リスタートボタン処理", {"Buttons"}},
  };
  // The cases share one scene, so each expected list must hold whatever the case before left:
  // OnStartDevTop hides every panel and OnRestart then brings Buttons back.
  for (const auto& c : cases) {
    // A new capture for each case keeps earlier lines out; the whole list is compared, so one
    // extra Info line fails too.
    LogCapture log;
    ASSERT_TRUE(ui->CallMethod(c.handler, MethodArg::None())) << c.handler;
    EXPECT_EQ(log.Texts(LogLevel::Info), (std::vector<std::string>{c.line})) << c.handler;
    EXPECT_EQ(ShownPanels(), c.shown) << c.handler;
  }
}

TEST_F(DebugUITest, RestartRunsTheRootsRestartBeforeTheButtonsReturn) {
  auto* main = root->GetComponent<GameMain>();
  // Starts as true, so the check below passes only if the callback ran and saw the row hidden.
  bool buttons_shown_during_restart = true;
  int restarts = 0;
  main->restart_func_ = [&] {
    ++restarts;
    buttons_shown_during_restart = Panel("Buttons")->activeSelf();
  };
  // Buttons is active after loading; opening a popup hides it, which makes the order inside
  // OnRestart visible.
  ui->OnOpenPopup1();
  ui->OnRestart();
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(buttons_shown_during_restart);
  EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"Buttons"}));
  // The row's restart button is bound to the handler in the scene data (shown once the
  // overlay's canvas is switched on).
  DebugUI::display_ = true;
  overlay->SetActive(false);
  overlay->SetActive(true);
  Panel("Buttons")->Find("RestartButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(restarts, 2);
}

TEST_F(DebugUITest, RestartOfAnUnstartedRootDoesNothing) {
  ui->OnRestart();  // GameMain's restart is the do-nothing default until a start
  EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"Buttons"}));
}

TEST_F(DebugUITest, IsShowPopupReadsTheOwnFlagsOnly) {
  EXPECT_FALSE(ui->IsShowPopup());
  Panel("Popup2")->SetActive(true);
  EXPECT_TRUE(ui->IsShowPopup());
  // Popup2 goes off first, so the second true can come from Popup alone.
  Panel("Popup2")->SetActive(false);
  Panel("Popup")->SetActive(true);
  overlay->Find("Canvas")->SetActive(false);  // an inactive parent does not matter
  EXPECT_TRUE(ui->IsShowPopup());
  EXPECT_FALSE(Panel("Popup")->activeInHierarchy());
}

// A name without a match returns null and still hides the siblings. "all" is no special word: it
// hides the Popup2 shown just before.
TEST_F(DebugUITest, UnknownPanelHidesEverything) {
  EXPECT_EQ(ui->VisibleChildByName("Settings"), nullptr);
  EXPECT_TRUE(ShownPanels().empty());
  EXPECT_EQ(ui->VisibleChildByName("Popup2"), Panel("Popup2"));
  EXPECT_EQ(ui->VisibleChildByName("all"), nullptr);
  EXPECT_TRUE(ShownPanels().empty());
}

TEST_F(DebugUITest, InitHidesTheSwitchAndTheFirstPopupAndClearAllHidesTheOverlay) {
  Panel("Popup")->SetActive(true);
  ui->Init();
  EXPECT_FALSE(Panel("ButtonSwitch")->activeSelf());
  EXPECT_FALSE(Panel("Popup")->activeSelf());
  EXPECT_TRUE(Panel("Buttons")->activeSelf());
  ui->ClearAll();
  EXPECT_FALSE(overlay->activeSelf());
}

TEST(DebugUIFaults, WithoutACanvasTheOverlayHidesItself) {
  Engine engine;
  Node* n = Node::Create("DebugUI");
  n->AddComponent<DebugUI>();
  EXPECT_FALSE(n->activeSelf());
}

TEST(DebugUIFaults, MissingHolderAndRootAreReported) {
  Engine engine;
  auto roots = LoadSceneText(R"({"nodes": [{"name": "DebugUI", "components": [{"type": "DebugUI", "canvas_": "Canvas"}],
                                            "children": [{"name": "Canvas"}]}]})",
                             "overlay.json");
  auto* ui = roots[0]->GetComponent<DebugUI>();
  // Capturing starts after the load, so the messages must come from the calls below. The scene
  // gives a canvas, which keeps the overlay from hiding itself.
  LogCapture log;
  ui->OnRestart();
  ui->Init();
  EXPECT_FALSE(ui->IsShowPopup());
  EXPECT_TRUE(log.Contains("has no game root (game_main_) to restart"));
  EXPECT_TRUE(log.Contains("has no panel holder (size_)"));
  EXPECT_TRUE(log.Contains("has no node \"Canvas/Size/ButtonSwitch\""));
}
