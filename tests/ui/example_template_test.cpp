/*
 * Loads a scene whose canvas holds one button made from a template, checks the rectangle and label
 * it ends up with, then presses and releases it through a pointer the test controls. A listener
 * bound in the scene data and one added in code write to the same list, so the list shows which
 * ran and in what order.
 */
#include <gtest/gtest.h>

#include "platform/scene/loader.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "ui/AnimCallbackEvent.h"

using namespace zl;

namespace {
struct Finger : PointerSource {
  PointerState state;
  PointerState Read(double) override { return state; }
};
}  // namespace

// The documented example: a button with a label, laid out for the portrait reference, whose
// scene-bound listener reaches a component by name; a tap on it clicks.
TEST(ExampleTemplate, ButtonWithLabelLaysOutAndClicks) {
  Engine engine;
  engine.SetScreen(540, 960);
  Finger finger;
  engine.SetPointerSource(&finger);
  auto roots = LoadSceneText(R"({"nodes": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
       "children": [{"template": "ExampleButton", "name": "PlayButton"}]}]})",
                             "example.json");
  Node* button_node = roots[1]->Find("PlayButton");
  ASSERT_NE(button_node, nullptr);
  Rect r = button_node->GetComponent<RectTransform>()->ScreenRect();  // half the reference size
  EXPECT_FLOAT_EQ(r.x, 150);
  EXPECT_FLOAT_EQ(r.y, 80);
  EXPECT_FLOAT_EQ(r.width, 240);
  EXPECT_FLOAT_EQ(r.height, 70);
  EXPECT_EQ(button_node->Find("Label")->GetComponent<RichText>()->VisibleText(), "PLAY");

  std::vector<std::string> got;
  button_node->GetComponent<AnimCallbackEvent>()->SetCallback(
      [&](int32_t n) { got.push_back("event " + std::to_string(n)); });
  button_node->GetComponent<Button>()->onClick.AddListener([&] { got.push_back("code"); });
  // The centre of the rectangle checked above: 150 + 240 / 2 = 270 and 80 + 70 / 2 = 115. A click
  // takes a press and a release, so held changes between two frames.
  finger.state = {true, {270, 115}};
  engine.Frame(0.02f);
  finger.state.held = false;
  engine.Frame(0.02f);
  // The scene-bound listener runs before the one added in code.
  EXPECT_EQ(got, (std::vector<std::string>{"event 1", "code"}));
}
