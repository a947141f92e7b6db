/*
 * Checks what a click on a button sets off: listeners bound in a scene's text call component
 * methods by name, and listeners added in code run after them. ClickTarget's methods and the code
 * listeners both append to the global g_calls, so one list shows who was called, on which node and
 * in what order. The fixture empties that list before a test starts. A parameterised suite then
 * gives broken listener entries to the scene loader and looks into the error text.
 */
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "platform/ui/graphic.h"
#include "support/scene_error.h"

using namespace zl;

namespace {
std::vector<std::string> g_calls;

// Puts the node's name before the method's, so a record such as "Menu.HitInt 1" tells which node
// was reached. The copy test relies on this to tell the copy's target from the original's.
class ClickTarget : public Component {
  ZL_COMPONENT(ClickTarget)
 public:
  void Hit() { g_calls.push_back(name() + ".Hit"); }
  void HitInt(int32_t n) { g_calls.push_back(name() + ".HitInt " + std::to_string(n)); }
  void HitText(const std::string& s) { g_calls.push_back(name() + ".HitText " + s); }
};
// A listener's "method" string is matched against these names, and the method's parameter decides
// which argument key the listener takes: "int" for HitInt, "string" for HitText, none for Hit.
ZL_REGISTER(ClickTarget) {
  t.Method("Hit", &ClickTarget::Hit);
  t.Method("HitInt", &ClickTarget::HitInt);
  t.Method("HitText", &ClickTarget::HitText);
}

// The two listeners reach the same Menu node by different paths: ".." leads from the button to its
// parent, "/Menu" starts at the top of the scene.
const char* kScene = R"({"nodes": [{"name": "Menu", "components": [{"type": "ClickTarget"}], "children": [
  {"name": "StagePlus1", "components": [
    {"type": "Image"},
    {"type": "Button", "onClick": [{"target": "..", "component": "ClickTarget", "method": "HitInt", "int": 1},
                                   {"target": "/Menu", "component": "ClickTarget", "method": "HitText", "string": "go"}]}]}]}]})";

struct ButtonTest : ::testing::Test {
  // g_calls is global and outlives a test, so without this the records of an earlier test would
  // still be in it.
  void SetUp() override { g_calls.clear(); }
  Engine engine;
};
}  // namespace

TEST_F(ButtonTest, SceneBoundListenersCallMethodsByNameBeforeCodeListeners) {
  auto roots = LoadSceneText(kScene, "menu.json");
  auto* button = roots[0]->Find("StagePlus1")->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  // Read before a code listener is added, so the 2 stands for the two entries in the scene text.
  EXPECT_EQ(button->onClick.GetPersistentEventCount(), 2);
  button->onClick.AddListener([] { g_calls.push_back("code"); });
  button->Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Menu.HitInt 1", "Menu.HitText go", "code"}));
}

TEST_F(ButtonTest, RemoveAllListenersKeepsTheSceneBoundOnes) {
  auto roots = LoadSceneText(kScene, "menu.json");
  auto* button = roots[0]->Find("StagePlus1")->GetComponent<Button>();
  button->onClick.AddListener([] { g_calls.push_back("first"); });
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([] { g_calls.push_back("second"); });
  // The count covers code listeners: "first" is gone and "second" was added after the removal,
  // which leaves 1, while the two scene-bound ones are not part of it.
  EXPECT_EQ(button->onClick.GetRuntimeListenerCount(), 1);
  button->Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Menu.HitInt 1", "Menu.HitText go", "second"}));
}

TEST_F(ButtonTest, ListenerMayReplaceTheListenersWhileTheEventRuns) {
  Node* n = Node::Create("B");
  auto* b = n->AddComponent<Button>();
  // The listener removes itself in mid-call and adds a successor, which has to wait for the next
  // click. Had the first click run it too, the record would read "old", "new", "new".
  b->onClick.AddListener([b] {
    g_calls.push_back("old");
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([] { g_calls.push_back("new"); });
  });
  b->Click();
  b->Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"old", "new"}));
}

TEST_F(ButtonTest, NotInteractableOrInactiveButtonDoesNotClick) {
  Node* n = Node::Create("B");
  auto* b = n->AddComponent<Button>();
  b->onClick.AddListener([] { g_calls.push_back("click"); });
  b->interactable = false;
  b->Click();
  // Made interactable again before the node goes inactive, so the second click is held back by the
  // inactive node alone.
  b->interactable = true;
  n->SetActive(false);
  b->Click();
  EXPECT_TRUE(g_calls.empty());
  n->SetActive(true);
  b->Click();
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ButtonTest, TintFollowsTheButtonsState) {
  Node* n = Node::Create("B");
  auto* img = n->AddComponent<Image>();
  img->color = {1, 1, 1, 1};
  auto* b = n->AddComponent<Button>();
  EXPECT_EQ(b->targetGraphic.get(), img);  // its own graphic by default
  // SetPressed shows in the drawn colour at once, without a frame in between.
  b->SetPressed(true);
  EXPECT_EQ(img->DrawColor(), b->pressedColor);
  b->SetPressed(false);
  EXPECT_EQ(img->DrawColor(), b->normalColor);
  b->interactable = false;
  // Unlike after SetPressed, a frame runs here before the tint for the changed interactable is
  // read.
  engine.Frame(0.02f);
  EXPECT_EQ(img->DrawColor(), b->disabledColor);
  EXPECT_EQ(img->color, Color::White());  // the graphic's own colour is untouched
}

TEST_F(ButtonTest, CopyRetargetsSceneBoundListenersIntoTheCopy) {
  auto roots = LoadSceneText(kScene, "menu.json");
  roots[0]->Find("StagePlus1")->GetComponent<Button>()->onClick.AddListener([] { g_calls.push_back("code"); });
  Node* copy = Instantiate(roots[0], nullptr);
  // Without a new name, the copy and the original would leave the same records, and the lists
  // below could not show whose root was called.
  copy->SetName("MenuCopy");
  auto* b = copy->Find("StagePlus1")->GetComponent<Button>();
  b->Click();
  // Both targets were the copied tree's root; the copy's listeners point at the copy's root
  // and the code listener stayed with the original.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"MenuCopy.HitInt 1", "MenuCopy.HitText go"}));
  g_calls.clear();
  roots[0]->Find("StagePlus1")->GetComponent<Button>()->Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Menu.HitInt 1", "Menu.HitText go", "code"}));
}

// A target missing at load time stops the loading, so T has to exist in the scene and be destroyed
// afterwards to get as far as the click.
TEST_F(ButtonTest, ListenerWhoseTargetIsGoneIsReportedAndSkipped) {
  auto roots = LoadSceneText(R"({"nodes": [{"name": "T", "components": [{"type": "ClickTarget"}]},
      {"name": "U", "components": [{"type": "ClickTarget"}]},
      {"name": "B", "components": [{"type": "Button", "onClick": [
        {"target": "/T", "component": "ClickTarget", "method": "Hit"},
        {"target": "/U", "component": "ClickTarget", "method": "Hit"}]}]}]})",
                             "gone.json");
  // roots[0] is T and must not be used after this. The vector keeps its length, so roots[2] is
  // still B.
  DestroyImmediate(roots[0]);
  LogCapture log;
  roots[2]->GetComponent<Button>()->Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"U.Hit"}));
  EXPECT_TRUE(log.Contains("ClickTarget.Hit: its target node is gone"));
}

// One broken listener: name becomes the suffix of the test's name, listener is the JSON put into
// the scene, and fragment is the part of the error text that tells this mistake from the others.
struct BadListener {
  const char* name;
  const char* listener;
  const char* fragment;
};

class BadListeners : public ::testing::TestWithParam<BadListener> {};

TEST_P(BadListeners, StopLoadingWithAClearMessage) {
  Engine engine;
  // The listener is spliced in as the sole entry of onClick, which is why the message is expected
  // to speak of onClick[0].
  std::string scene = std::string(R"({"nodes": [{"name": "T", "components": [{"type": "ClickTarget"}]},
      {"name": "B", "components": [{"type": "Button", "onClick": [)") +
                      GetParam().listener + "]}]}]}";
  {
    std::string m = testing_support::SceneLoadError(scene, "buttons.json");
    EXPECT_NE(m.find("buttons.json"), std::string::npos) << m;
    EXPECT_NE(m.find("onClick[0]"), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().fragment), std::string::npos) << m;
  }
}

// In TargetWithoutComponent the path "." means B itself, which carries a Button and no
// ClickTarget. TwoArguments adds a "float" to an "int" that would be right by itself, and
// NotAnObject puts a plain JSON string where an object belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadListeners,
    ::testing::Values(
        BadListener{"UnknownType", R"({"target": "/T", "component": "Nope", "method": "Hit"})",
                    "unknown component type \"Nope\""},
        BadListener{"UnknownMethod", R"({"target": "/T", "component": "ClickTarget", "method": "Miss"})",
                    "no method \"Miss\""},
        BadListener{"MissingArgument", R"({"target": "/T", "component": "ClickTarget", "method": "HitInt"})",
                    "takes an \"int\""},
        BadListener{"WrongArgument", R"({"target": "/T", "component": "ClickTarget", "method": "Hit", "int": 2})",
                    "takes no argument"},
        BadListener{"TwoArguments",
                    R"({"target": "/T", "component": "ClickTarget", "method": "HitInt", "int": 2, "float": 1})",
                    "one argument"},
        BadListener{"MissingTarget", R"({"target": "/Nowhere", "component": "ClickTarget", "method": "Hit"})",
                    "not a node"},
        BadListener{"TargetWithoutComponent", R"({"target": ".", "component": "ClickTarget", "method": "Hit"})",
                    "has no component ClickTarget"},
        BadListener{"NoTarget", R"({"component": "ClickTarget", "method": "Hit"})", "needs a \"target\""},
        BadListener{"UnknownKey", R"({"target": "/T", "component": "ClickTarget", "method": "Hit", "args": 1})",
                    "unknown listener key"},
        BadListener{"NotAnObject", R"("Hit")", "expected a listener object"}),
    [](const auto& info) { return std::string(info.param.name); });
