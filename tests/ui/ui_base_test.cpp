/*
 * Tests how UIBase gathers the buttons and texts below its node and finds them again by name.
 * SetupUI must run first, and it gathers just once: lookups then search those lists in depth-first
 * order and skip widgets destroyed since. Callbacks bound through AddButtonCallback share the
 * click with listeners from the scene data, and both kinds write to one global list so that their
 * order can be compared.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "ui/UIBase.h"

using namespace zl;

namespace {

// Global, because the scene data calls ScreenSpy by method name and has no way to pass it a list.
// SetUp empties it, so no test sees the calls of another.
std::vector<std::string> g_calls;

class ScreenSpy : public Component {
  ZL_COMPONENT(ScreenSpy)
 public:
  void Bound() { g_calls.push_back("scene"); }
};
// Makes the method reachable under the name that the onClick entry in the scene text uses.
ZL_REGISTER(ScreenSpy) { t.Method("Bound", &ScreenSpy::Bound); }

// Depth first: Panel, Ok (inside Panel), Label (inside Ok), Inner (a button inside Ok), then
// Hidden (inactive), then a second "Ok" and the rich label.
const char* kScreen =
    R"({"nodes": [{"name": "Screen", "components": [{"type": "UIBase"}, {"type": "Button"}, {"type": "ScreenSpy"}],
  "children": [
    {"name": "Panel", "children": [
      {"name": "Ok", "components": [{"type": "Button", "onClick": [{"target": "/Screen", "component": "ScreenSpy", "method": "Bound"}]}],
       "children": [{"name": "Label", "components": [{"type": "Text", "text": "first"}]},
                    {"name": "Inner", "components": [{"type": "Button"}]}]}]},
    {"name": "Hidden", "active": false, "components": [{"type": "Button", "interactable": false}, {"type": "Text", "text": "hidden"}]},
    {"name": "Ok", "components": [{"type": "Button"}, {"type": "Text", "text": "second"}]},
    {"name": "TMP_Money", "components": [{"type": "RichText", "text": "40"}]}
  ]}]})";

struct UIBaseTest : ::testing::Test {
  Engine engine;
  Node* screen = nullptr;
  UIBase* ui = nullptr;
  void SetUp() override {
    g_calls.clear();
    screen = LoadSceneText(kScreen, "screen.json")[0];
    ui = screen->GetComponent<UIBase>();
  }
  // Full paths rather than names, since two of the gathered buttons are both called "Ok".
  std::vector<std::string> ButtonNames() const {
    std::vector<std::string> names;
    for (const auto& b : ui->GatheredButtons()) names.push_back(b->node()->Path());
    return names;
  }
};

}  // namespace

TEST_F(UIBaseTest, GathersDepthFirstBelowItsOwnNode) {
  EXPECT_FALSE(ui->IsSetuped());
  EXPECT_TRUE(ui->GatheredButtons().empty());
  ui->SetupUI();
  EXPECT_TRUE(ui->IsSetuped());
  // The screen's own button is not gathered; inactive and non-interactable ones are.
  EXPECT_EQ(ButtonNames(),
            (std::vector<std::string>{"Screen/Panel/Ok", "Screen/Panel/Ok/Inner", "Screen/Hidden", "Screen/Ok"}));
  std::vector<std::string> texts;
  for (const auto& t : ui->GatheredTexts()) texts.push_back(t->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "hidden", "second"}));  // no rich-text label
}

TEST_F(UIBaseTest, LookupsReturnTheFirstMatchByExactName) {
  ui->SetupUI();
  EXPECT_EQ(ui->GetButton("Ok"), screen->Find("Panel/Ok")->GetComponent<Button>());
  EXPECT_EQ(ui->GetText("Label")->text, "first");
  // The first "Ok" has no Text of its own, just a child called "Label" that has one, so the first
  // text on a node named "Ok" is the second button's.
  EXPECT_EQ(ui->GetText("Ok")->text, "second");
  EXPECT_EQ(ui->GetButton("ok"), nullptr);
  EXPECT_EQ(ui->GetButton("Nothing"), nullptr);
  EXPECT_EQ(ui->GetText("TMP_Money"), nullptr);  // rich-text labels are not found
}

TEST_F(UIBaseTest, BeforeSetupNothingIsFound) {
  EXPECT_EQ(ui->GetButton("Ok"), nullptr);
  EXPECT_EQ(ui->GetText("Label"), nullptr);
}

TEST_F(UIBaseTest, SetupRunsOnceAndLaterWidgetsAreNotFound) {
  ui->SetupUI();
  // A direct child of the screen with a Button, so a repeated gathering would raise the count from
  // 4 to 5.
  Node* late = Node::Create("Late", screen);
  late->AddComponent<Button>();
  ui->SetupUI();
  EXPECT_EQ(ui->GetButton("Late"), nullptr);
  EXPECT_EQ(ui->GatheredButtons().size(), 4u);
}

TEST_F(UIBaseTest, AddButtonCallbackBindsTheFirstMatchAndReplacesCodeHandlersOnly) {
  ui->SetupUI();
  ui->AddButtonCallback("Ok", [] { g_calls.push_back("one"); });
  ui->AddButtonCallback("Ok", [] { g_calls.push_back("two"); });
  ui->GetButton("Ok")->Click();
  // "one" is gone because the second binding replaced it, while the listener from the scene data
  // stays and runs first.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"scene", "two"}));
  g_calls.clear();
  screen->Find("Ok")->GetComponent<Button>()->Click();  // the second "Ok" was not bound
  EXPECT_TRUE(g_calls.empty());
}

// Screens may offer a callback for a button they do not have: the call leaves no log line.
TEST_F(UIBaseTest, AddButtonCallbackWithAnUnknownNameDoesNothingQuietly) {
  ui->SetupUI();
  LogCapture log;
  ui->AddButtonCallback("Missing", [] { g_calls.push_back("never"); });
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UIBaseTest, DestroyedWidgetsAreSkipped) {
  ui->SetupUI();
  DestroyImmediate(screen->Find("Panel"));
  // The first "Ok" went with its panel, so the same name now leads to the next live match.
  EXPECT_EQ(ui->GetButton("Ok"), screen->Find("Ok")->GetComponent<Button>());
  EXPECT_EQ(ui->GetText("Label"), nullptr);
  // Removes just the component. The node "Ok" and its Text remain, yet with both buttons gone the
  // lookup returns null.
  DestroyImmediate(screen->Find("Ok")->GetComponent<Button>());
  EXPECT_EQ(ui->GetButton("Ok"), nullptr);
  ui->AddButtonCallback("Inner", [] {});  // gone: nothing happens
}
