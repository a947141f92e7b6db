/*
 * Tests which UI objects lie under the pointer and which of them receives a tap. The fixture
 * supplies a canvas and a hand-driven pointer, and each test places boxes on the canvas, adds an
 * EventSystem where hits are wanted, and runs a frame before asking for them.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "ui/ClickDetector.h"
#include "ui/UIPointerUtil.h"

using namespace zl;

namespace {

// Reports the state set by the test, so a new position or press is seen at the next Read.
struct Pointer : PointerSource {
  PointerState state;
  PointerState Read(double) override { return state; }
};

// With anchors and pivot all at zero, a box's position is its zero corner measured from the
// parent's, so {100, 100} with size {100, 100} covers 100 to 200 on both axes.
RectTransform* Box(const char* name, Node* parent, Vec2 at, Vec2 size) {
  Node* n = Node::Create(name, parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = at;
  rt->sizeDelta = size;
  return rt;
}

struct PointerTest : ::testing::Test {
  Engine engine;
  Pointer pointer;
  Node* canvas = nullptr;
  void SetUp() override {
    engine.SetPointerSource(&pointer);
    canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
  }
  void PointAt(Vec2 p) {
    pointer.state.position = p;
    // The frame lets the engine read the new position before hits are queried.
    engine.Frame(0.02f);
  }
};

}  // namespace

TEST_F(PointerTest, NoEventSystemMeansNotOverUI) {
  Box("Panel", canvas, {0, 0}, {1080, 1920})->node()->AddComponent<Image>();
  PointAt({10, 10});
  EXPECT_FALSE(UI::UIPointerUtil::IsPointerOverUIObject());
  EXPECT_TRUE(UI::UIPointerUtil::GetPointerOverUIObjects().empty());
}

TEST_F(PointerTest, HitsUnderThePointerTopMostFirst) {
  Node::Create("EventSystem")->AddComponent<EventSystem>();
  Box("Back", canvas, {0, 0}, {500, 500})->node()->AddComponent<Image>();
  Box("Front", canvas, {100, 100}, {100, 100})->node()->AddComponent<Image>();
  // (150, 150) lies inside both boxes. Front was created later under the same parent, so it is on
  // top and comes first in the hits.
  PointAt({150, 150});
  auto hits = UI::UIPointerUtil::GetPointerOverUIObjects();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].node->name(), "Front");
  EXPECT_EQ(hits[1].node->name(), "Back");
  EXPECT_TRUE(UI::UIPointerUtil::IsPointerOverUIObject());
  PointAt({900, 900});
  EXPECT_FALSE(UI::UIPointerUtil::IsPointerOverUIObject());
}

TEST_F(PointerTest, ClickDetectorDrawsNothingButTakesTheHit) {
  Node::Create("EventSystem")->AddComponent<EventSystem>();
  RectTransform* button = Box("ButtonTimer", canvas, {100, 100}, {200, 100});
  button->node()->AddComponent<Image>();
  int clicks = 0;
  button->node()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  // Same place and size as the button but created after it, so it lies on top.
  RectTransform* area = Box("ClickArea", canvas, {100, 100}, {200, 100});
  auto* detector = area->node()->AddComponent<ClickDetector>();

  VertexHelper vh;
  // The helper starts with a quad in it, so the zero counts below prove that PopulateMesh empties
  // the mesh rather than merely adding nothing.
  vh.AddQuad(Rect(0, 0, 5, 5), Color::White());
  detector->PopulateMesh(vh);
  EXPECT_EQ(vh.currentVertCount(), 0);
  EXPECT_EQ(vh.currentIndexCount(), 0);

  PointAt({150, 150});
  auto hits = UI::UIPointerUtil::GetPointerOverUIObjects();
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].graphic.get(), detector);
  // The invisible area covers the button: a tap there does not reach it.
  pointer.state.held = true;
  // Press and release each get a frame, as a real tap would, so zero clicks means the hit was
  // taken and not that the tap was incomplete.
  engine.Frame(0.02f);
  pointer.state.held = false;
  engine.Frame(0.02f);
  EXPECT_EQ(clicks, 0);
}
