/*
 * Builds small UI trees in code and checks where their rectangles land on the screen or in the
 * world. A typical test makes an engine, gives it a screen size, adds canvases and rectangles with
 * the shared helpers, then compares hand-computed numbers with the results. Screen rectangles are
 * in pixels with y growing upward from the bottom left, while a node's own rectangle is in canvas
 * units around its pivot. The last test checks how canvases are grouped and ordered for drawing.
 */
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/test_support.h"

using namespace zl;
using namespace zl::test;

namespace {

// The default tolerance of a hundredth leaves room for expected values that were rounded to four
// decimals; pass a tighter one when comparing two computed rectangles.
void ExpectRect(const Rect& r, Rect want, float tol = 0.01f) {
  EXPECT_NEAR(r.x, want.x, tol);
  EXPECT_NEAR(r.y, want.y, tol);
  EXPECT_NEAR(r.width, want.width, tol);
  EXPECT_NEAR(r.height, want.height, tol);
}

struct ScalerCase {
  int screen_w, screen_h;
  // 0 takes the width ratio to the 1080 x 1920 reference and 1 the height ratio. Values between
  // blend them geometrically: for 1125 x 2436 at 0.5, sqrt(1.041667 * 1.26875) = 1.149615, where a
  // plain average would give 1.155208.
  float match;
  float factor;
  Rect corner_badge;  // 200 x 100, 20 in from the right and 30 down from the top
};

class CanvasScalerLayout : public ::testing::TestWithParam<ScalerCase> {};

}  // namespace

TEST_P(CanvasScalerLayout, AnchorsHoldTheBadgeInTheTopRightCorner) {
  const ScalerCase& c = GetParam();
  Engine engine;
  engine.SetScreen(c.screen_w, c.screen_h);
  Canvas* canvas = MakeCanvas("Canvas");
  canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
  RectTransform* badge = MakeRect("Badge", canvas->node(), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});

  EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f);
  ExpectRect(badge->ScreenRect(), c.corner_badge);
  // The badge's own rectangle stays in canvas units, around its pivot (the top-right corner).
  ExpectRect(badge->rect(), Rect(-200, -100, 200, 100));
}

// For 540 x 960 the factor is 540 / 1080 = 0.5, so the insets of 20 and 30 become 10 and 15 pixels
// and the badge 100 x 50. Its left edge is 540 - 10 - 100 = 430 and its bottom 960 - 15 - 50 =
// 895.
INSTANTIATE_TEST_SUITE_P(
    ScreenSizes, CanvasScalerLayout,
    ::testing::Values(ScalerCase{1080, 1920, 0, 1.0f, {860, 1790, 200, 100}},
                      ScalerCase{540, 960, 0, 0.5f, {430, 895, 100, 50}},
                      ScalerCase{1125, 2436, 0, 1.041667f, {895.8333f, 2300.5833f, 208.3333f, 104.1667f}},
                      ScalerCase{1125, 2436, 1, 1.26875f, {845.875f, 2271.0625f, 253.75f, 126.875f}},
                      ScalerCase{1125, 2436, 0.5f, 1.149615f, {872.0847f, 2286.5501f, 229.923f, 114.9615f}},
                      ScalerCase{1536, 2048, 0, 1.422222f, {1223.1111f, 1863.1111f, 284.4444f, 142.2222f}},
                      ScalerCase{1536, 2048, 1, 1.066667f, {1301.3333f, 1909.3333f, 213.3333f, 106.6667f}}));

TEST(UiLayout, StretchedRectangleKeepsItsInsetsInCanvasUnits) {
  Engine engine;
  engine.SetScreen(540, 960);  // half the reference: one canvas unit is half a pixel
  Canvas* canvas = MakeCanvas("Canvas");
  // With anchors at opposite corners the size is a difference from the parent's: 1080 - 40 = 1040
  // by 1920 - 100 = 1820. The centred pivot splits it into insets of 20 and 50 units, which are 10
  // and 25 pixels here.
  RectTransform* panel = MakeRect("Panel", canvas->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100});
  ExpectRect(panel->ScreenRect(), Rect(10, 25, 520, 910));
  ExpectRect(panel->rect(), Rect(-520, -910, 1040, 1820));
}

TEST(UiLayout, ChildFollowsItsParentAndTheParentsScale) {
  Engine engine;  // 1080 x 1920, factor 1
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* parent =
      MakeRect("Parent", canvas->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  RectTransform* child = MakeBox("Child", parent->node(), {10, 20}, {100, 50});
  // The parent's bottom-left corner is (540 - 200, 960 - 200) = (340, 760), and the child adds its
  // offset of (10, 20).
  ExpectRect(child->ScreenRect(), Rect(350, 780, 100, 50));

  parent->node()->SetLocalScale({2, 2, 1});  // scales about the parent's pivot, the screen centre
  ExpectRect(parent->ScreenRect(), Rect(140, 560, 800, 800));
  // The scale applies to the child's offset as well as its size: 140 + 2 * 10 = 160 and 560 + 2 *
  // 20 = 600.
  ExpectRect(child->ScreenRect(), Rect(160, 600, 200, 100));
  // The child's own rectangle does not change; only where it lands.
  ExpectRect(child->rect(), Rect(0, 0, 100, 50));
}

TEST(UiLayout, NodeWithoutRectTransformCoversItsParent) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* box = MakeBox("Box", canvas->node(), {100, 200}, {300, 400});
  Node* plain = Node::Create("Size", box->node());
  // Stretching over the plain node shows that the size passes through it: 300 - 20 by 400 - 20,
  // inset by 10 on each side of the box.
  RectTransform* inner = MakeRect("Inner", plain, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  ExpectRect(ComputeUiLayout(plain).ScreenRect(), Rect(100, 200, 300, 400));
  ExpectRect(inner->ScreenRect(), Rect(110, 210, 280, 380));
}

TEST(UiLayout, WorldSpaceCanvasIsPlacedByItsNodeTransform) {
  Engine engine;
  Node* hole = Node::Create("Hole");
  hole->SetLocalPosition({1, 2, 3});
  Node* n = Node::Create("Canvas", hole);
  auto* canvas = n->AddComponent<Canvas>();
  canvas->renderMode = Canvas::RenderMode::WorldSpace;
  auto* rt = n->AddComponent<RectTransform>();
  rt->sizeDelta = {200, 100};
  n->SetLocalScale({0.01f, 0.01f, 0.01f});  // 100 canvas units per metre
  RectTransform* gauge = MakeRect("ImgGauge", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});

  EXPECT_TRUE(canvas->worldSpace());
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
  auto corners = gauge->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
  // 200 x 100 units at 0.01 make a canvas 2 wide and 1 high, centred on the hole at (1, 2, 3). So
  // x runs from 0 to 2 and y from 1.5 to 2.5.
  Vec3 want[4] = {{0, 1.5f, 3}, {0, 2.5f, 3}, {2, 2.5f, 3}, {2, 1.5f, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(corners[i].x, want[i].x, 1e-5f) << i;
    EXPECT_NEAR(corners[i].y, want[i].y, 1e-5f) << i;
    EXPECT_NEAR(corners[i].z, want[i].z, 1e-5f) << i;
  }
  // Moving the hole carries the canvas along.
  hole->SetLocalPosition({5, 2, 3});
  EXPECT_NEAR(gauge->GetWorldCorners()[0].x, 4, 1e-5f);
  EXPECT_EQ(gauge->ScreenRect(), Rect());  // a world-space canvas has no screen rectangle
}

TEST(UiLayout, NestedCanvasBelongsToItsRoot) {
  Engine engine;
  engine.SetScreen(540, 960);
  Canvas* root = MakeCanvas("UI", 3);
  Node* front = Node::Create("CanvasFront", root->node());
  auto* nested = front->AddComponent<Canvas>();
  nested->sortingOrder = 9;  // ignored without overrideSorting
  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(nested->rootCanvas(), root);
  // The nested canvas has no scaler of its own; the factor 540 / 1080 comes from the root.
  EXPECT_FLOAT_EQ(nested->scaleFactor(), 0.5f);
  EXPECT_EQ(nested->EffectiveSortingOrder(), 3);
  nested->overrideSorting = true;
  EXPECT_EQ(nested->EffectiveSortingOrder(), 9);
}

TEST(UiLayout, ScalerHandlesDegenerateSizes) {
  Engine engine;
  Node* n = Node::Create("Canvas");
  auto* scaler = n->AddComponent<CanvasScaler>();
  // A zero screen width or a zero reference width gives a factor of 1, so layout never gets a zero
  // scale or a division by zero from these sizes.
  EXPECT_FLOAT_EQ(scaler->ScaleFactorFor(0, 1920), 1);
  scaler->referenceResolution = {0, 1920};
  EXPECT_FLOAT_EQ(scaler->ScaleFactorFor(1080, 1920), 1);
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  scaler->scaleFactor = 2;
  // In constant pixel mode the screen size plays no part, so the zero reference width set above
  // does not matter either.
  EXPECT_FLOAT_EQ(scaler->ScaleFactorFor(333, 444), 2);
}

TEST(UiLayout, ScalerMatchModesFitOrCoverTheReference) {
  Engine engine;
  auto* scaler = Node::Create("Canvas")->AddComponent<CanvasScaler>();
  struct Case {
    CanvasScaler::ScreenMatchMode mode;
    float w, h, scale;
  };
  using M = CanvasScaler::ScreenMatchMode;
  // Expand takes the smaller of the two ratios, so the whole reference fits; Shrink takes the
  // larger. For 1536 x 2048 the ratios are 1.4222 by width and 1.0667 by height, so Expand gives
  // the second and Shrink the first.
  for (Case c :
       {Case{M::Expand, 1080, 2340, 1}, Case{M::Expand, 1536, 2048, 2048.0f / 1920}, Case{M::Expand, 540, 960, 0.5f},
        Case{M::Shrink, 1080, 2340, 2340.0f / 1920}, Case{M::Shrink, 1536, 2048, 1536.0f / 1080}}) {
    scaler->screenMatchMode = c.mode;
    EXPECT_NEAR(scaler->ScaleFactorFor(c.w, c.h), c.scale, 1e-5f) << c.w << " x " << c.h;
  }
}

TEST(UiLayout, BatchesListGraphicsInDrawOrderWithTheirLayouts) {
  Engine engine;
  engine.SetScreen(540, 960);
  Canvas* hud = MakeCanvas("HUD", 1);
  Canvas* back = MakeCanvas("Back", 0);
  RectTransform* group = MakeRect("Group", hud->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  group->node()->SetLocalScale({1.5f, 1.5f, 1});
  group->node()->AddComponent<Image>();
  MakeBox("Icon", group->node(), {10, 10}, {50, 50})->node()->AddComponent<Image>();
  Node* hidden = MakeBox("Hidden", group->node(), {0, 0}, {5, 5})->node();
  hidden->AddComponent<Image>();
  // An inactive node must not appear in its canvas's batch, which is why only Group and Icon are
  // expected for the HUD.
  hidden->SetActive(false);
  Node* popup = MakeBox("Popup", group->node(), {0, 0}, {100, 100})->node();
  auto* popup_canvas = popup->AddComponent<Canvas>();
  // Overriding the order gives the popup a batch of its own, sorted apart from the HUD it is
  // nested in: -5 puts it behind even the Back canvas.
  popup_canvas->overrideSorting = true;
  popup_canvas->sortingOrder = -5;
  popup->AddComponent<Image>();
  MakeBox("Floor", back->node(), {0, 0}, {1080, 1920})->node()->AddComponent<Image>();
  Node* world = Node::Create("Gauge");
  world->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
  world->AddComponent<Image>();

  auto batches = UiSystem::Get()->OverlayBatches();
  ASSERT_EQ(batches.size(), 3u);  // back to front: Popup (-5), Back (0), HUD (1)
  EXPECT_EQ(batches[0].canvas, popup_canvas);
  EXPECT_EQ(batches[1].canvas, back);
  EXPECT_EQ(batches[2].canvas, hud);
  std::vector<std::string> names;
  for (Graphic* g : batches[2].graphics) names.push_back(g->node()->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Group", "Icon"}));
  // The layouts run parallel to the graphics by index, and each must agree with what the graphic
  // computes for itself.
  for (const auto& b : batches)
    for (size_t i = 0; i < b.graphics.size(); ++i)
      ExpectRect(b.layouts[i].ScreenRect(), b.graphics[i]->Layout().ScreenRect(), 1e-4f);
  // The group's scaled corner is (540 - 300, 960 - 300) = (240, 660) in canvas units. The icon
  // adds 1.5 * 10 to reach (255, 675) and measures 1.5 * 50 = 75; the canvas factor of 0.5 then
  // halves everything.
  ExpectRect(batches[2].layouts[1].ScreenRect(), Rect(127.5f, 337.5f, 37.5f, 37.5f));

  auto worlds = UiSystem::Get()->WorldBatches();
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_EQ(worlds[0].graphics.size(), 1u);
  back->SetEnabled(false);
  // Disabling the Back canvas removes its batch and leaves those of the popup and the HUD.
  EXPECT_EQ(UiSystem::Get()->OverlayBatches().size(), 2u);
}
