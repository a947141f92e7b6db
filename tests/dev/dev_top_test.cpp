/*
 * Clicks through the developer menu in a small scene built from JSON text, and checks what reaches
 * its callback, its labels, the store and two process-wide flags. The fixture loads the menu with
 * two part roots and hands those roots to it; a test then shows the menu with a callback that
 * records each call, presses buttons and compares the record. The last test does without the
 * fixture and builds a nearly bare menu, to see absent nodes logged.
 */
#include <gtest/gtest.h>

#include <optional>

#include "dev/DebugUI.h"
#include "dev/DevTop.h"
#include "game/GameHole.h"
#include "game/GameSweep.h"
#include "game/GameView.h"
#include "platform/core/log.h"
#include "support/world.h"

using namespace zl;

namespace {

// The grid starts inactive so that a test can see the menu turn it on. StagePlus5 names its
// handler and step in the scene data, unlike the other buttons, whose handlers have to come from
// code. The order of the three roots matters, as SetUp picks them by index.
const char* kMenu = R"({"nodes": [
  {"name": "DevTop", "components": [{"type": "DevTop"}], "children": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Size", "children": [
      {"name": "TextStageName", "components": [{"type": "Text", "text": "?"}]},
      {"name": "TextDebugUIDisplay", "components": [{"type": "Text", "text": "scene text"}]},
      {"name": "NextButton", "components": [{"type": "Button"}]},
      {"name": "DebugUIDisplay", "components": [{"type": "Button"}]},
      {"name": "Grid", "active": false, "children": [
        {"name": "StageMinus10", "components": [{"type": "Button"}]},
        {"name": "StageMinus1", "components": [{"type": "Button"}]},
        {"name": "StagePlus1", "components": [{"type": "Button"}]},
        {"name": "StagePlus10", "components": [{"type": "Button"}]},
        {"name": "HoleGameStartButton", "components": [{"type": "Button"}]},
        {"name": "SweepGameStartButton", "components": [{"type": "Button"}]},
        {"name": "GameStartButton_Release", "components": [{"type": "Button"}]},
        {"name": "ClearButton", "components": [{"type": "Button"}]},
        {"name": "StagePlus5", "components": [{"type": "Button", "onClick": [
          {"target": "/DevTop", "component": "DevTop", "method": "OnChangeStageIndex", "int": 5}]}]}]}]}]}]},
  {"name": "GameHole", "components": [{"type": "GameHole"}], "children": [
    {"name": "BlackScreen"}, {"name": "GameView", "components": [{"type": "GameView"}]}]},
  {"name": "GameSweep", "components": [{"type": "GameSweep"}], "children": [
    {"name": "BlackScreen"}, {"name": "GameView", "components": [{"type": "GameView"}]}]}
]})";

// One call of the menu's callback. The optional text keeps a call without a root name apart from
// one with an empty name, and the defaulted comparison lets whole records be compared at once.
struct Sent {
  std::string command;
  int32_t index;
  std::optional<std::string> text;
  bool operator==(const Sent&) const = default;
};

// GoogleTest builds a new fixture for each test, so the record starts empty. The world is declared
// first, so it exists before SetUp loads nodes into it.
struct DevTopTest : ::testing::Test {
  testing_support::World world;
  Node* menu_node = nullptr;
  DevTop* menu = nullptr;
  GameHole* hole = nullptr;
  GameSweep* sweep = nullptr;
  std::vector<Sent> sent;

  void SetUp() override {
    // Both flags are static and outlive the fixture. Tests here switch them on, so without this
    // reset the results would depend on the order in which tests run.
    DevTop::b_ad_off_ = false;
    DebugUI::display_ = false;
    LogCapture quiet;  // the bare part roots report their missing stages
    auto roots = LoadSceneText(kMenu, "devtop.json");
    menu_node = roots[0];
    menu = menu_node->GetComponent<DevTop>();
    hole = roots[1]->GetComponent<GameHole>();
    sweep = roots[2]->GetComponent<GameSweep>();
    hole->SetMode("Hole");
    sweep->SetMode("Hole");
    // The menu works with the roots it is given. Without this step a start button would only log
    // that its part root is missing.
    menu->SetGameHole(hole);
    menu->SetGameSweep(sweep);
  }
  void Show() {
    menu->StartDevTop([this](const std::string& c, int32_t i, const std::optional<std::string>& t) {
      sent.push_back({c, i, t});
    });
  }
  // The button must exist under that name, since the lookup result is used unchecked. The handler
  // has run when Click returns, so callers can check its effects on the next line.
  void Press(const char* name) { menu->GetButton(name)->Click(); }
  std::string Label(const char* name) { return menu->GetText(name)->text; }
};

}  // namespace

TEST_F(DevTopTest, FirstShowingDisplaysStageZeroAndTheGrid) {
  Show();
  EXPECT_EQ(Label("TextStageName"), "Stage No.0");
  EXPECT_TRUE(menu_node->Find("Canvas/Size/Grid")->activeSelf());
  EXPECT_EQ(Label("TextDebugUIDisplay"), "scene text");  // written only when pressed
  EXPECT_TRUE(sent.empty());
}

namespace {
struct StepCase {
  const char* name;
  std::vector<const char*> presses;
  const char* label;
};
class DevTopSteps : public DevTopTest, public ::testing::WithParamInterface<StepCase> {};
}  // namespace

// The index is a plain running sum with no clamp at zero: two presses of StageMinus10 give -20.
// The SceneBoundStep case, 5 - 1 = 4, shows that the handler bound in the scene data and those
// bound in code change the same index.
TEST_P(DevTopSteps, StepButtonsMoveTheIndexWithoutLimits) {
  Show();
  for (const char* p : GetParam().presses) Press(p);
  EXPECT_EQ(Label("TextStageName"), GetParam().label);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Presses, DevTopSteps,
    ::testing::Values(StepCase{"MinusOneFromZero", {"StageMinus1"}, "Stage No.-1"},
                      StepCase{"PlusTenMinusOne", {"StagePlus10", "StageMinus1"}, "Stage No.9"},
                      StepCase{"MinusTenTwice", {"StageMinus10", "StageMinus10"}, "Stage No.-20"},
                      StepCase{"PlusOneThrice", {"StagePlus1", "StagePlus1", "StagePlus1"}, "Stage No.3"},
                      StepCase{"SceneBoundStep", {"StagePlus5", "StageMinus1"}, "Stage No.4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevTopTest, DevelopmentStartsSendTheIndexAndTheRootName) {
  Show();
  Press("StageMinus1");
  Press("HoleGameStartButton");
  // The negative index goes out as it is; the menu leaves it to the receiver to decide whether
  // such a stage exists. The later StagePlus10 continues from it, -1 + 10 = 9.
  EXPECT_EQ(sent, (std::vector<Sent>{{"stage_dev", -1, "GameHole"}}));
  EXPECT_TRUE(DevTop::b_ad_off_);
  EXPECT_EQ(menu->GetGameView(), hole->GetGameView());
  Press("StagePlus10");
  Press("SweepGameStartButton");
  EXPECT_EQ(sent.back(), (Sent{"stage_dev", 9, "GameSweep"}));
  EXPECT_EQ(menu->GetGameView(), sweep->GetGameView());
  // Without this, the two view checks above would also pass if both parts returned the same
  // pointer, or null.
  EXPECT_NE(hole->GetGameView(), sweep->GetGameView());
}

TEST_F(DevTopTest, ReleaseStartSendsTheStoredStageIndexOrZero) {
  Show();
  // A development start comes first because it sets the flag that the check below expects to
  // survive the release start.
  Press("HoleGameStartButton");
  world.store.SetInt("Stage_Index", 4);
  Press("GameStartButton_Release");
  // The release start takes the stored index, 4, not the menu's own, which is still 0. Once
  // ClearButton has removed the key, the same button sends 0.
  EXPECT_EQ(sent.back(), (Sent{"start", 4, std::nullopt}));
  EXPECT_TRUE(DevTop::b_ad_off_);  // stays set for the rest of the process
  Press("ClearButton");
  Press("GameStartButton_Release");
  EXPECT_EQ(sent.back(), (Sent{"start", 0, std::nullopt}));
}

TEST_F(DevTopTest, ClearButtonWipesEveryKeyAndSendsNothing) {
  Show();
  world.store.SetInt("Money", 300);
  world.store.SetInt("TimerLevel", 3);
  world.store.SetFloat("Energy", 12.5f);
  Press("StagePlus1");
  Press("ClearButton");
  for (const char* key : {"Money", "TimerLevel", "Energy"}) EXPECT_FALSE(world.store.HasKey(key)) << key;
  EXPECT_TRUE(sent.empty());
  // The menu's index is not kept in the store, so wiping the keys leaves it at 1.
  EXPECT_EQ(Label("TextStageName"), "Stage No.1");
}

TEST_F(DevTopTest, DebugOverlaySwitchTogglesTheProcessWideFlag) {
  Show();
  Press("DebugUIDisplay");
  EXPECT_TRUE(DebugUI::display_);
  EXPECT_EQ(Label("TextDebugUIDisplay"), "表示中");
  Press("DebugUIDisplay");
  EXPECT_FALSE(DebugUI::display_);
  EXPECT_EQ(Label("TextDebugUIDisplay"), "非表示中");
}

TEST_F(DevTopTest, ShowingAgainKeepsTheIndexBindsOnceAndTakesTheNewCallback) {
  Show();
  Press("StagePlus10");
  // Hidden by hand so that the second showing has to turn the grid on again.
  menu_node->Find("Canvas/Size/Grid")->SetActive(false);
  std::vector<Sent> second;
  menu->StartDevTop([&](const std::string& c, int32_t i, const std::optional<std::string>& t) {
    second.push_back({c, i, t});
  });
  EXPECT_EQ(Label("TextStageName"), "Stage No.10");
  EXPECT_TRUE(menu_node->Find("Canvas/Size/Grid")->activeSelf());
  Press("StagePlus1");
  EXPECT_EQ(Label("TextStageName"), "Stage No.11");  // one handler, not two
  Press("HoleGameStartButton");
  // The first callback fills this record. It stays empty because the second showing replaced that
  // callback instead of adding to it.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(second, (std::vector<Sent>{{"stage_dev", 11, "GameHole"}}));
}

TEST_F(DevTopTest, NextButtonShowsTheFirstPageAgain) {
  Show();
  menu_node->Find("Canvas/Size/Grid")->SetActive(false);
  // NextButton sits beside the grid, not inside it, so it can still be clicked while the grid is
  // hidden.
  Press("NextButton");
  EXPECT_TRUE(menu_node->Find("Canvas/Size/Grid")->activeSelf());
}

TEST(DevTopFaults, MissingPartsAreReportedNotFatal) {
  testing_support::World world;
  Node* n = Node::Create("DevTop");
  auto* menu = n->AddComponent<DevTop>();
  // The only button in this menu. Clicking it later runs the start handler with no part root set,
  // which must end in a log line and leave the view null.
  Node::Create("HoleGameStartButton", n)->AddComponent<Button>();
  LogCapture log;
  menu->StartDevTop(nullptr);  // an empty callback keeps the do-nothing one
  menu->OnDebugUIDisplay();
  menu->GetButton("HoleGameStartButton")->Click();
  EXPECT_TRUE(log.Contains("has no label \"TextStageName\""));
  EXPECT_TRUE(log.Contains("has no node \"Canvas/Size/Grid\""));
  EXPECT_TRUE(log.Contains("has no label \"TextDebugUIDisplay\""));
  EXPECT_TRUE(log.Contains("the part root GameHole was not given to the menu"));
  EXPECT_EQ(menu->GetGameView(), nullptr);
  // No fixture runs here, so the test puts the static flags back itself for whatever runs next in
  // the process.
  DebugUI::display_ = false;
  DevTop::b_ad_off_ = false;
}
