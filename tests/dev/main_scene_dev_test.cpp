// The developer menu and the debug overlay as the main scene lays them out.
#include <gtest/gtest.h>

#include "app/App.h"
#include "dev/DebugUI.h"
#include "dev/DevTop.h"
#include "game/GameMain.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/world.h"

using namespace zl;

namespace {

// Runs on the packaged main scene, so a node renamed or a binding lost in the asset fails here
// even when the code is unchanged. Paths in the tests start from the App root.
struct MainSceneDev : ::testing::Test {
  testing_support::World world;
  Node* app = nullptr;
  void SetUp() override {
    // Set before the scene loads, because the overlay reads this flag when it is enabled.
    DebugUI::display_ = false;
    world.LoadAssetScene("scenes/Main.json");
    app = world.Root("App");
  }
  void TearDown() override { DebugUI::display_ = false; }
  // The direct children of the overlay's panel holder that are shown.
  std::vector<std::string> ShownPanels() const {
    std::vector<std::string> out;
    Node* size = app->Find("GameMain/DebugUI/Canvas/Size");
    // Looks at each panel's own switch, not at its parents', and lists names in child order, which
    // the comparisons rely on.
    for (int i = 0; i < size->childCount(); ++i)
      if (size->GetChild(i)->activeSelf()) out.push_back(size->GetChild(i)->name());
    return out;
  }
  void Click(const std::string& path) {
    Node* n = app->Find("GameMain/DebugUI/Canvas/Size/" + path);
    // A failed ASSERT leaves only this helper, not the calling test, but it does keep the null
    // node from being used below.
    ASSERT_TRUE(n) << path;
    n->GetComponent<Button>()->Click();
  }
};

}  // namespace

TEST_F(MainSceneDev, MenuHasItsTenButtonsTwoPlainLabelsAndTheGrid) {
  auto* menu = app->Find("DevTop")->GetComponent<DevTop>();
  // Called directly, without opening the menu, so the lookups are checked with no callback
  // involved.
  menu->SetupUI();
  for (const char* name :
       {"StageMinus10", "StageMinus1", "StagePlus1", "StagePlus10", "SweepGameStartButton", "HoleGameStartButton",
        "GameStartButton_Release", "ClearButton", "NextButton", "DebugUIDisplay"})
    EXPECT_TRUE(menu->GetButton(name)) << name;
  EXPECT_TRUE(menu->GetText("TextStageName"));
  EXPECT_TRUE(menu->GetText("TextDebugUIDisplay"));
  EXPECT_TRUE(app->Find("DevTop/Canvas/Size/Grid"));
}

TEST_F(MainSceneDev, MenuButtonsStepTheIndexAndSwitchTheOverlay) {
  LogCapture quiet;
  app->GetComponent<App>()->StartDevTop();
  auto* menu = app->Find("DevTop")->GetComponent<DevTop>();
  // The steps add up to 10 - 1 + 1 - 10 + 1 = 1. A button bound to the wrong step, or bound twice,
  // would change the sum.
  for (const char* name : {"StagePlus10", "StageMinus1", "StagePlus1", "StageMinus10", "StagePlus1"})
    menu->GetButton(name)->Click();
  EXPECT_EQ(menu->GetText("TextStageName")->text, "Stage No.1");
  menu->GetButton("DebugUIDisplay")->Click();
  EXPECT_TRUE(DebugUI::display_);
  EXPECT_EQ(menu->GetText("TextDebugUIDisplay")->text, "表示中");
}

TEST_F(MainSceneDev, OverlayButtonsAreBoundToTheirHandlers) {
  LogCapture log;
  DebugUI::display_ = true;  // the overlay shows: GameMain on, the canvas on
  app->Find("GameMain")->SetActive(true);
  int restarts = 0;
  // A counter takes the place of the restart function, so RestartButton can be pressed without
  // restarting anything and the rest of the table still runs on the same scene.
  app->Find("GameMain")->GetComponent<GameMain>()->restart_func_ = [&] { ++restarts; };
  struct Case {
    const char* button;
    const char* log_line;
    std::vector<std::string> shown;
  };
  // In an order a tester can press them: only the shown panel's buttons take a click.
  const Case cases[] = {
      {"Buttons/Popup1Button", "ポップアップUI1枚目表示処理", {"Popup"}},
      {"Popup/NextButton", "ポップアップUI2枚目表示処理", {"Popup2"}},
      {"Popup2/CloseButton", "ポップアップUI終了処理", {"Buttons"}},
      {"Buttons/Popup2Button", "ポップアップUI2枚目表示処理", {"Popup2"}},
      {"Popup2/CloseButton", "ポップアップUI終了処理", {"Buttons"}},
      {"Buttons/Popup1Button", "ポップアップUI1枚目表示処理", {"Popup"}},
      {"Popup/CloseButton", "ポップアップUI終了処理", {"Buttons"}},
      {"Buttons/HomeButton", "ホーム画面遷移ボタン処理", {"Buttons"}},
      {"Buttons/SuccessButton", "成功画面遷移ボタン処理", {"Buttons"}},
      {"Buttons/FailButton", "失敗画面遷移ボタン処理", {"Buttons"}},
      {"Buttons/RestartButton", "リスタートボタン処理", {"Buttons"}},
      {"Buttons/DevTopButton", "開発用メニュー起動ボタン処理", {}},
  };
  // The panels keep their state from one case to the next, so each row must press a button on the
  // panel that the row before left showing. DevTopButton comes last because it leaves no panel
  // shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Several cases expect the same line, such as the one for closing a popup. Without clearing, a
    // line from an earlier press could satisfy a later check.
    log.Clear();
    Click(c.button);
    EXPECT_TRUE(log.Contains(c.log_line));
    EXPECT_EQ(ShownPanels(), c.shown);
  }
  // The small switch panel brings the button row back.
  app->Find("GameMain/DebugUI/Canvas/Size/ButtonSwitch")->SetActive(true);
  Click("ButtonSwitch/OpenButtons");
  EXPECT_EQ(ShownPanels(), std::vector<std::string>{"Buttons"});
  // RestartButton appears once in the table, so a higher count would mean that it is bound twice
  // or that another button restarts too.
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(MainSceneDev, OverlayCanvasFollowsTheSwitchWhenEnabled) {
  Node* main = app->Find("GameMain");
  Node* overlay = main->Find("DebugUI");
  Node* canvas = overlay->Find("Canvas");
  main->SetActive(true);
  EXPECT_TRUE(overlay->activeSelf());  // the scene gives it a canvas: it stays on
  EXPECT_FALSE(canvas->activeSelf());
  // Setting the flag alone is not expected to move the canvas. GameMain goes off and on again so
  // that the overlay is enabled anew and reads the new value.
  main->SetActive(false);
  DebugUI::display_ = true;
  main->SetActive(true);
  EXPECT_TRUE(canvas->activeSelf());
  // Init puts the panels in their starting state, with the small switch panel and the first popup
  // hidden.
  overlay->GetComponent<DebugUI>()->Init();
  EXPECT_FALSE(overlay->Find("Canvas/Size/ButtonSwitch")->activeSelf());
  EXPECT_FALSE(overlay->Find("Canvas/Size/Popup")->activeSelf());
}
