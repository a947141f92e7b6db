/*
 * Checks how interface rectangles follow the part of the screen that is free of notches and bars.
 * The fixture sets a tall phone screen with an inset safe area, builds a small canvas tree from
 * scene text, and runs frames so that SimpleSafeArea writes anchors and SafeSpace writes a
 * sizeDelta. The static SafeSpace functions are also called directly, without nodes. Both
 * components work again when the screen size changes, so tests set the screen and the safe area
 * before the frame that should see them. The last test covers the canvas lookup that scaling
 * depends on.
 */
#include <gtest/gtest.h>

#include "Lib/RectTransformUtil.h"
#include "Lib/SafeSpace.h"
#include "Lib/SimpleSafeArea.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "support/engine_fixture.h"

using namespace zl;
using Lib::SafeSpace;
using Type = SafeSpace::SafeAreaType;

namespace {

// On this screen the bottom band is 102 pixels and the top band is 2436 - 102 - 2202 = 132; there
// is none at the sides.
struct SafeAreaTest : EngineTest {
  void SetUp() override {
    // The screen size goes first: after a resize the previous safe area no longer applies, as the
    // test without bands shows.
    engine.SetScreen(1125, 2436);
    engine.SetSafeArea(Rect(0, 102, 1125, 2202));
  }
  Node* Load(const std::string& json) { return LoadSceneText(R"({"nodes": [)" + json + "]}", "test.json").front(); }
  // A screen canvas with a 1080 x 1920 scaler and, below it, the node under test.
  Node* InCanvas(const std::string& components, bool scaler = true) {
    std::string scaler_json = scaler ? R"(, {"type": "CanvasScaler", "referenceResolution": [1080, 1920]})" : "";
    Node* canvas = Load(
        R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"})" + scaler_json +
        R"(], "children": [{"name": "Panel", "children": [{"name": "Item", "components": [)" + components + "]}]}]}");
    // Panel has no components of its own, so a search for the canvas from Item has to climb past a
    // plain node.
    return canvas->Find("Panel/Item");
  }
};

void ExpectVec(Vec2 got, Vec2 want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

// Anchors are the safe area's edges as fractions of the screen: 102 / 2436 = 0.0418719 at the
// bottom and (102 + 2202) / 2436 = 0.945813 at the top. With sizeDelta left at zero, the rectangle
// then matches the safe area.
TEST_F(SafeAreaTest, SimpleSafeAreaAnchorsOverTheSafeArea) {
  Node* n = InCanvas(R"({"type": "RectTransform", "sizeDelta": [0, 0]}, {"type": "SimpleSafeArea"})");
  Frames(1);
  auto* rt = n->GetComponent<RectTransform>();
  ExpectVec(rt->anchorMin, {0, 0.0418719f}, 1e-6f, "min");
  ExpectVec(rt->anchorMax, {1, 0.945813f}, 1e-6f, "max");
  ExpectVec(rt->sizeDelta, {0, 0}, 0, "offsets untouched");
  EXPECT_EQ(SimpleSafeArea::GetSafeArea(), Rect(0, 102, 1125, 2202));
}

// A band spans the safe area along its side, not the whole screen: top and bottom use the safe
// width, left and right the safe height. A value outside the enumeration, such as 7, gives a zero
// size.
TEST_F(SafeAreaTest, BandsOnEachSide) {
  struct Case {
    Type type;
    Vec2 pixels;
  } cases[] = {{Type::Top, {1125, 132}},
               {Type::Bottom, {1125, 102}},
               {Type::Left, {0, 2202}},
               {Type::Right, {0, 2202}},
               {static_cast<Type>(7), {0, 0}}};
  for (const auto& c : cases) {
    std::string what = "type " + std::to_string(static_cast<int>(c.type));
    ExpectVec(SafeSpace::GetSize(c.type), c.pixels, 0, what);
    ExpectVec(SafeSpace::GetSizeScale(c.type), {c.pixels.x / 1125, c.pixels.y / 2436}, 1e-7f, what);
    // With no scaler to convert by, the size comes back in pixels.
    ExpectVec(SafeSpace::GetSizeScaledByCanvasScale(nullptr, c.type), c.pixels, 1e-3f, what);
  }
  // A notch on the left and a bar on the right, in landscape.
  engine.SetScreen(2436, 1125);
  engine.SetSafeArea(Rect(132, 63, 2172, 1062));
  // The right band is what remains of the width: 2436 - 132 - 2172 = 132. Its height is the safe
  // 1062, not the screen's 1125.
  ExpectVec(SafeSpace::GetSize(Type::Left), {132, 1062}, 0, "left");
  ExpectVec(SafeSpace::GetSize(Type::Right), {132, 1062}, 0, "right");
  ExpectVec(SafeSpace::GetSize(Type::Bottom), {2172, 63}, 0, "bottom");
}

// Each axis is the band's fraction of the screen times the scaler's reference resolution: 132 /
// 2436 * 1920 = 104.0394 for the top, and 102 / 2436 * 1920, about 80.39, for the bottom. A spacer
// whose scene data names no type takes the top band.
TEST_F(SafeAreaTest, SpacerTakesTheBandInReferenceUnits) {
  Node* top = InCanvas(R"({"type": "RectTransform"}, {"type": "SafeSpace"})");
  Node* bottom = InCanvas(R"({"type": "RectTransform"}, {"type": "SafeSpace", "safeAreaType": "Bottom"})");
  Frames(1);
  ExpectVec(top->GetComponent<RectTransform>()->sizeDelta, {1080, 104.0394f}, 1e-3f, "top");
  ExpectVec(bottom->GetComponent<RectTransform>()->sizeDelta, {1080, 102.0f / 2436 * 1920}, 1e-3f, "bottom");
}

TEST_F(SafeAreaTest, ScreenWithoutBandsGivesZeroBandsAndTheWholeScreen) {
  engine.SetScreen(1080, 1920);
  Node* area = InCanvas(R"({"type": "RectTransform"}, {"type": "SimpleSafeArea"})");
  Node* top = InCanvas(R"({"type": "RectTransform"}, {"type": "SafeSpace"})");
  Frames(1);
  // The safe area is not set again after the resize; a width of 1080 and zero bands show that it
  // now equals the screen.
  for (Type t : {Type::Top, Type::Bottom}) ExpectVec(SafeSpace::GetSize(t), {1080, 0}, 0, "top/bottom");
  for (Type t : {Type::Left, Type::Right}) ExpectVec(SafeSpace::GetSize(t), {0, 1920}, 0, "left/right");
  ExpectVec(area->GetComponent<RectTransform>()->anchorMin, {0, 0}, 0, "min");
  ExpectVec(area->GetComponent<RectTransform>()->anchorMax, {1, 1}, 0, "max");
  ExpectVec(top->GetComponent<RectTransform>()->sizeDelta, {1080, 0}, 0, "spacer");
}

TEST_F(SafeAreaTest, RecomputesOnlyWhenTheScreenSizeChanges) {
  Node* area = InCanvas(R"({"type": "RectTransform"}, {"type": "SimpleSafeArea"})");
  Node* top = InCanvas(R"({"type": "RectTransform"}, {"type": "SafeSpace"})");
  auto* area_rt = area->GetComponent<RectTransform>();
  auto* top_rt = top->GetComponent<RectTransform>();
  Frames(1);
  // A change of the safe area alone is not picked up, nor is a change made by hand.
  engine.SetSafeArea(Rect(0, 0, 1125, 2436));
  // This value differs from any the spacer would compute, so finding it again later proves that no
  // recomputation ran.
  top_rt->sizeDelta = {1, 1};
  Frames(2);
  ExpectVec(area_rt->anchorMin, {0, 0.0418719f}, 1e-6f, "kept");
  ExpectVec(top_rt->sizeDelta, {1, 1}, 0, "kept");
  // Turning the phone: one recomputation on the next frame.
  engine.SetScreen(2436, 1125);
  // Both changes come before the next frame, so the single recomputation sees a matching pair. The
  // spacer then becomes 2172 / 2436 * 1080, about 963 wide, and 0 high, as 63 + 1062 reaches the
  // screen's top edge.
  engine.SetSafeArea(Rect(132, 63, 2172, 1062));
  Frames(1);
  ExpectVec(area_rt->anchorMin, {132.0f / 2436, 63.0f / 1125}, 1e-6f, "turned");
  ExpectVec(top_rt->sizeDelta, {2172.0f / 2436 * 1080, 0}, 1e-3f, "turned");
}

// A failed attempt counts as done for that screen size: three frames give one error, and the
// resize gives one more. The rectangle keeps its authored size throughout.
TEST_F(SafeAreaTest, SpacerOutsideACanvasTellsOncePerScreenSize) {
  LogCapture log;
  Node* n = Load(
      R"({"name": "Loose", "components": [{"type": "RectTransform", "sizeDelta": [5, 5]}, {"type": "SafeSpace"}]})");
  Frames(3);
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"RectTransformUtil.GetRootCanvas: Canvas not found"});
  engine.SetScreen(1080, 1920);
  Frames(2);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 2u);
  ExpectVec(n->GetComponent<RectTransform>()->sizeDelta, {5, 5}, 0, "kept");
}

// Here a canvas exists but has no scaler, or the node has no RectTransform. Neither case logs an
// error, unlike a missing canvas.
TEST_F(SafeAreaTest, SpacerWithoutScalerOrRectangleStaysQuiet) {
  LogCapture log;
  Node* unscaled = InCanvas(R"({"type": "RectTransform", "sizeDelta": [5, 5]}, {"type": "SafeSpace"})", false);
  Load(R"({"name": "Bare", "components": [{"type": "SafeSpace"}]})");
  Frames(2);
  ExpectVec(unscaled->GetComponent<RectTransform>()->sizeDelta, {5, 5}, 0, "kept");
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// SimpleSafeArea does report a missing RectTransform, once over two frames, and names the node so
// that it can be found in the scene.
TEST_F(SafeAreaTest, SimpleSafeAreaWithoutRectangleIsReported) {
  LogCapture log;
  Load(R"({"name": "Bare", "components": [{"type": "SimpleSafeArea"}]})");
  Frames(2);
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(LogLevel::Error)[0].find("Bare"), std::string::npos);
}

// Stopping at the nearest canvas would return Inner, which has no scaler, so the search has to go
// on to the outermost one even though Inner overrides its sorting.
TEST_F(SafeAreaTest, RootCanvasIsTheOutermostAroundTheNearest) {
  Node* outer = Load(R"({"name": "Outer", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "CanvasScaler"}], "children": [{"name": "Inner", "components": [{"type": "RectTransform"},
      {"type": "Canvas", "overrideSorting": true}], "children": [{"name": "Label", "components": [{"type": "RectTransform"}]}]}]})");
  auto* label = outer->Find("Inner/Label")->GetComponent<RectTransform>();
  EXPECT_EQ(Lib::RectTransformUtil::GetRootCanvas(label), outer->GetComponent<Canvas>());
  EXPECT_EQ(Lib::RectTransformUtil::GetRootCanvasScaler(label), outer->GetComponent<CanvasScaler>());
  // The search includes the starting node itself; a canvas root finds its own canvas.
  EXPECT_EQ(Lib::RectTransformUtil::GetRootCanvas(outer->GetComponent<RectTransform>()), outer->GetComponent<Canvas>());
  LogCapture log;
  Node* loose = Load(R"({"name": "Loose", "components": [{"type": "RectTransform"}]})");
  // A failed canvas lookup yields a null scaler and an error, so callers have to test the result.
  EXPECT_EQ(Lib::RectTransformUtil::GetRootCanvasScaler(loose->GetComponent<RectTransform>()), nullptr);
  EXPECT_TRUE(log.Contains("Canvas not found"));
}

}  // namespace
