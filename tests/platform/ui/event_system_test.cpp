/*
 * Moves a pointer by hand, frame by frame, and looks at which buttons report a click and which
 * graphics lie under a point. The fixture installs the pointer and creates the EventSystem and a
 * canvas; buttons from MakeButton write their names into clicks. Tap plays a whole press, move and
 * release, while HitNames asks for the raycast hits directly and needs no frame. Pointer changes
 * are picked up while engine.Frame runs, so tests of the press state run a frame before they read
 * it.
 */
#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/test_support.h"
#include "platform/ui/text.h"

using namespace zl;
using namespace zl::test;

namespace {

struct EventSystemTest : ::testing::Test {
  Engine engine;
  HandPointer pointer;
  Canvas* canvas = nullptr;
  std::vector<std::string> clicks;

  void SetUp() override {
    engine.SetPointerSource(&pointer);
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = MakeCanvas("Canvas");
  }
  // The Image is what a raycast hits, and the Button on the same node handles the press. The box
  // spans from at to at + size, so {100, 100} with {200, 100} covers 100 to 300 across and 100 to
  // 200 in y.
  Button* MakeButton(const char* name, Node* parent, Vec2 at, Vec2 size) {
    RectTransform* rt = MakeBox(name, parent, at, size);
    rt->node()->AddComponent<Image>();
    auto* b = rt->node()->AddComponent<Button>();
    // The listener keeps its own copy of the text, as it runs long after this call has returned.
    std::string label = name;
    b->onClick.AddListener([this, label] { clicks.push_back(label); });
    return b;
  }
  // A frame follows each step, so the event system sees the press, the move and the release one
  // after the other. With down equal to up, the pointer simply stays in place.
  void Tap(Vec2 down, Vec2 up) {
    pointer.Press(down);
    engine.Frame(0.02f);
    pointer.Move(up);
    engine.Frame(0.02f);
    pointer.Release();
    engine.Frame(0.02f);
  }
  // Leaves the pointer and the press state alone: the position travels in the event data. The
  // names come in hit order, front-most first. An active EventSystem is needed, since current() is
  // used without a check.
  std::vector<std::string> HitNames(Vec2 at) {
    PointerEventData data(EventSystem::current());
    data.position = at;
    std::vector<RaycastResult> hits;
    EventSystem::current()->RaycastAll(data, hits);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.node->name());
    return names;
  }
};

}  // namespace

TEST_F(EventSystemTest, PressAndReleaseOnTheSameButtonIsAClick) {
  MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  MakeButton("B", canvas->node(), {100, 300}, {200, 100});
  // Both points lie inside A, so moving a little between press and release still counts as a
  // click.
  Tap({150, 150}, {160, 140});
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

TEST_F(EventSystemTest, PressAndReleaseOnDifferentPlacesIsNoClick) {
  MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  MakeButton("B", canvas->node(), {100, 300}, {200, 100});
  Tap({150, 150}, {150, 350});  // from A to B
  Tap({150, 350}, {700, 700});  // from B to nowhere
  Tap({700, 700}, {150, 150});  // from nowhere to A
  EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, PressedLookWhileTheButtonIsHeld) {
  Button* a = MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  auto* img = a->node()->GetComponent<Image>();
  pointer.Press({150, 150});
  engine.Frame(0.02f);
  EXPECT_TRUE(a->isPressed());
  EXPECT_EQ(img->DrawColor(), a->pressedColor);
  pointer.Move({700, 700});  // dragged off: normal look, still the pressed button
  engine.Frame(0.02f);
  // Two states part here: isPressed follows whether the pointer is over the button, while
  // pressedButton remembers where the press began until the release.
  EXPECT_FALSE(a->isPressed());
  EXPECT_EQ(EventSystem::current()->pressedButton(), a);
  pointer.Move({150, 150});  // and back: a release here still clicks
  engine.Frame(0.02f);
  pointer.Release();
  engine.Frame(0.02f);
  EXPECT_FALSE(a->isPressed());
  EXPECT_EQ(img->DrawColor(), a->normalColor);
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

TEST_F(EventSystemTest, LabelInsideAButtonPassesTheClickToIt) {
  Button* a = MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  // Anchors from {0, 0} to {1, 1} with no extra size stretch the label over the whole button, so
  // the tap hits the label first. The text handles no clicks, and the press goes up to its parent
  // A.
  Node* label = MakeRect("Label", a->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->node();
  label->AddComponent<Text>()->text = "Start";
  EXPECT_EQ(HitNames({150, 150}), (std::vector<std::string>{"Label", "A"}));
  Tap({150, 150}, {150, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

TEST_F(EventSystemTest, GraphicInFrontSwallowsThePressUnlessItIsNoRaycastTarget) {
  MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  // Created after A in the same canvas, the cover is drawn over it. It is A's sibling and not its
  // child, so a press on it does not climb to A.
  RectTransform* cover = MakeBox("Cover", canvas->node(), {0, 0}, {1080, 1920});
  auto* img = cover->node()->AddComponent<Image>();
  Tap({150, 150}, {150, 150});
  EXPECT_TRUE(clicks.empty());
  img->raycastTarget = false;
  Tap({150, 150}, {150, 150});
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

// Sorting order decides between canvases (5, then the fixture's, then -1); inside one canvas the
// later sibling is in front, so Second comes before First.
TEST_F(EventSystemTest, HitsComeTopMostFirstAcrossCanvasOrder) {
  Canvas* front = MakeCanvas("Front", 5);  // created after, drawn over by order
  Canvas* back = MakeCanvas("Back", -1);
  MakeBox("InBack", back->node(), {0, 0}, {500, 500})->node()->AddComponent<Image>();
  MakeBox("First", canvas->node(), {0, 0}, {500, 500})->node()->AddComponent<Image>();
  MakeBox("Second", canvas->node(), {0, 0}, {500, 500})->node()->AddComponent<Image>();
  MakeBox("InFront", front->node(), {0, 0}, {500, 500})->node()->AddComponent<Image>();
  EXPECT_EQ(HitNames({10, 10}), (std::vector<std::string>{"InFront", "Second", "First", "InBack"}));

  // A nested canvas with its own sorting order jumps above the others.
  Node* nested = MakeBox("Nested", back->node(), {0, 0}, {500, 500})->node();
  auto* nc = nested->AddComponent<Canvas>();
  // Nested sits below Back, whose order is -1. With its own order of 10 it passes even Front with
  // 5.
  nc->overrideSorting = true;
  nc->sortingOrder = 10;
  MakeBox("Popup", nested, {0, 0}, {100, 100})->node()->AddComponent<Image>();
  EXPECT_EQ(HitNames({10, 10}).front(), "Popup");
}

TEST_F(EventSystemTest, HiddenDisabledAndWorldGraphicsTakeNoHits) {
  MakeBox("Hidden", canvas->node(), {0, 0}, {100, 100})->node()->AddComponent<Image>();
  canvas->node()->Find("Hidden")->SetActive(false);
  MakeBox("Disabled", canvas->node(), {0, 0}, {100, 100})->node()->AddComponent<Image>()->SetEnabled(false);
  Node* w = Node::Create("World");
  w->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
  w->AddComponent<RectTransform>()->sizeDelta = {5000, 5000};
  // The gauge stretches over a parent of 5000 by 5000 units, so it is left out for its canvas's
  // render mode and not for being small.
  MakeRect("Gauge", w, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->node()->AddComponent<Image>();
  EXPECT_TRUE(HitNames({10, 10}).empty());
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, DisabledButtonKeepsThePressFromTheButtonBelow) {
  MakeButton("Below", canvas->node(), {100, 100}, {200, 100});
  Button* above = MakeButton("Above", canvas->node(), {100, 100}, {200, 100});
  // A button that is not interactable still takes the press without clicking, so Below gets
  // nothing.
  above->interactable = false;
  Tap({150, 150}, {150, 150});
  EXPECT_TRUE(clicks.empty());
  above->SetEnabled(false);  // a disabled component is no handler: the press passes to the parent chain
  Tap({150, 150}, {150, 150});
  EXPECT_TRUE(clicks.empty());  // the image of "Above" still covers "Below"
}

TEST_F(EventSystemTest, ButtonDestroyedWhileHeldGivesNoClick) {
  Button* a = MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  pointer.Press({150, 150});
  engine.Frame(0.02f);
  // The node goes away between press and release, so a must not be used after the next frame. The
  // event system has to let go of it as well: pressedButton gives null and the release finds
  // nothing to click.
  Destroy(a->node());
  engine.Frame(0.02f);
  pointer.Release();
  engine.Frame(0.02f);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(EventSystem::current()->pressedButton(), nullptr);
}

TEST_F(EventSystemTest, PointerInScaledCanvasUsesScreenPixels) {
  engine.SetScreen(540, 960);  // factor 0.5: the button's 200 x 100 units are 100 x 50 pixels
  // On this screen the button covers pixels 50 to 150 across and 50 to 100 in y, so {160, 120}
  // misses it and {140, 70} hits.
  MakeButton("A", canvas->node(), {100, 100}, {200, 100});
  Tap({160, 120}, {160, 120});  // outside in pixels, though inside in canvas units
  EXPECT_TRUE(clicks.empty());
  Tap({140, 70}, {140, 70});
  EXPECT_EQ(clicks, (std::vector<std::string>{"A"}));
}

// Uses no fixture, because the fixture's SetUp would already have created an EventSystem. Making
// the node inactive takes the system out of current() again, though the component still exists.
TEST(EventSystem, NoneWithoutAnEventSystemComponent) {
  Engine engine;
  EXPECT_EQ(EventSystem::current(), nullptr);
  Node* n = Node::Create("EventSystem");
  auto* es = n->AddComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), es);
  n->SetActive(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
}
