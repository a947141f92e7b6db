/*
 * Checks the triangles that UI graphics produce, without drawing them. A graphic writes positions,
 * texture coordinates and colours into a VertexHelper, and the tests measure the covered area, the
 * bounds and the coordinates found at chosen points. Images are tested as filled, simple and
 * sliced, with and without a sprite border. At the end, a graphic defined here puts a triangle in
 * place of the usual quad.
 */
#include "platform/ui/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/test_support.h"

using namespace zl;
using namespace zl::test;

namespace {

// Area covered by the helper's triangles (signed: counter-clockwise counts positive).
float CoveredArea(const VertexHelper& vh) {
  const auto& v = vh.vertices();
  const auto& ix = vh.indices();
  float area = 0;
  // Comparing i + 2 with the size skips an incomplete last triple and does nothing for an empty
  // list.
  for (size_t i = 0; i + 2 < ix.size(); i += 3) {
    Vec2 a = v[ix[i]].position, b = v[ix[i + 1]].position, c = v[ix[i + 2]].position;
    // Half the cross product of two edges: (0, 0), (10, 0), (0, 10) gives (10 * 10 - 0 * 0) / 2 =
    // 50. A triangle wound the other way counts negative and would pull the sum below the expected
    // area.
    area += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

// The meaning of origin depends on the method: 0 and 1 are left and right for Horizontal, bottom
// and top for Vertical, while Radial360 starts at the bottom for 0 and at the top for 2. The
// bounds are not looked at when area is 0.
struct FillCase {
  const char* name;
  Image::FillMethod method;
  int32_t origin;
  bool clockwise;
  float amount;
  float area;                        // fraction of the rectangle
  float min_x, max_x, min_y, max_y;  // bounds of the covered part, rectangle is [-100, 100] x [-50, 50]
};

class ImageFill : public ::testing::TestWithParam<FillCase> {};

}  // namespace

TEST_P(ImageFill, CoversTheExpectedPart) {
  const FillCase& c = GetParam();
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  // Anchors and pivot in the middle put the rectangle's origin at its centre, which gives the
  // range from -100 to 100 by -50 to 50 that the cases are written in.
  RectTransform* rt = MakeRect("Bar", canvas->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
  auto* img = rt->node()->AddComponent<Image>();
  img->type = Image::ImageType::Filled;
  img->fillMethod = c.method;
  img->fillOrigin = c.origin;
  img->fillClockwise = c.clockwise;
  img->fillAmount = c.amount;
  VertexHelper vh;
  img->PopulateMesh(vh);
  EXPECT_NEAR(CoveredArea(vh), c.area * 200 * 100, 1.0f);
  // An empty fill must leave no triangles at all. It returns here because there are no bounds to
  // compare.
  if (c.area == 0) {
    EXPECT_EQ(vh.currentIndexCount(), 0);
    return;
  }
  // The limits start the wrong way round, so the first vertex replaces all four.
  float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
  for (const auto& v : vh.vertices()) {
    lo_x = std::min(lo_x, v.position.x), hi_x = std::max(hi_x, v.position.x);
    lo_y = std::min(lo_y, v.position.y), hi_y = std::max(hi_y, v.position.y);
    EXPECT_GE(v.uv.x, -1e-5f);
    EXPECT_LE(v.uv.x, 1 + 1e-5f);
  }
  EXPECT_NEAR(lo_x, c.min_x, 0.01f);
  EXPECT_NEAR(hi_x, c.max_x, 0.01f);
  EXPECT_NEAR(lo_y, c.min_y, 0.01f);
  EXPECT_NEAR(hi_y, c.max_y, 0.01f);
}

// The bounds follow from the amount: a quarter of 200 from the right covers x from 50 to 100, and
// a tenth of 100 from the top covers y from 40 to 50. Clockwise from the bottom a quarter turn
// sweeps towards the left, so it fills the lower left part. Amounts above 1 draw the whole; zero,
// negative and not-a-number amounts draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Methods, ImageFill,
    ::testing::Values(
        FillCase{"HorizontalFromLeft", Image::FillMethod::Horizontal, 0, true, 0.25f, 0.25f, -100, -50, -50, 50},
        FillCase{"HorizontalFromRight", Image::FillMethod::Horizontal, 1, true, 0.25f, 0.25f, 50, 100, -50, 50},
        FillCase{"VerticalFromBottom", Image::FillMethod::Vertical, 0, true, 0.5f, 0.5f, -100, 100, -50, 0},
        FillCase{"VerticalFromTop", Image::FillMethod::Vertical, 1, true, 0.1f, 0.1f, -100, 100, 40, 50},
        FillCase{"RadialHalfFromTopClockwise", Image::FillMethod::Radial360, 2, true, 0.5f, 0.5f, 0, 100, -50, 50},
        FillCase{"RadialHalfFromTopCounterClockwise", Image::FillMethod::Radial360, 2, false, 0.5f, 0.5f, -100, 0, -50,
                 50},
        FillCase{"RadialQuarterFromBottomClockwise", Image::FillMethod::Radial360, 0, true, 0.25f, 0.25f, -100, 0, -50,
                 0},
        FillCase{"RadialWhole", Image::FillMethod::Radial360, 0, true, 1.0f, 1.0f, -100, 100, -50, 50},
        FillCase{"OverfullIsWhole", Image::FillMethod::Horizontal, 0, true, 1.2f, 1.0f, -100, 100, -50, 50},
        FillCase{"EmptyDrawsNothing", Image::FillMethod::Radial360, 0, true, 0.0f, 0.0f, 0, 0, 0, 0},
        FillCase{"NegativeDrawsNothing", Image::FillMethod::Horizontal, 0, true, -0.5f, 0.0f, 0, 0, 0, 0},
        FillCase{"NotANumberDrawsNothing", Image::FillMethod::Horizontal, 0, true,
                 std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Image, KeepsTheFillAmountItWasGiven) {
  Engine engine;
  Node* n = Node::Create("EnergyBar");
  auto* img = n->AddComponent<Image>();
  img->fillAmount = 1.2f;
  EXPECT_FLOAT_EQ(img->fillAmount, 1.2f);
  // The limit is applied when the fill is drawn and not when it is stored, so a reader of
  // fillAmount still gets 1.2.
  EXPECT_FLOAT_EQ(img->DrawnFill(), 1.0f);
}

TEST(Image, SimpleImageIgnoresFillAndCarriesColourAndTint) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeBox("Panel", canvas->node(), {0, 0}, {10, 20});
  auto* img = rt->node()->AddComponent<Image>();
  // Has no effect on an image whose type was not set to Filled: the area below is the whole 10 *
  // 20 = 200.
  img->fillAmount = 0.1f;
  img->color = {1, 0.5f, 0, 1};
  img->SetTint({0.5f, 0.5f, 0.5f, 1});
  VertexHelper vh;
  img->PopulateMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 4);
  EXPECT_NEAR(CoveredArea(vh), 200, 1e-3f);
  // Colour and tint are multiplied channel by channel: 1 * 0.5, 0.5 * 0.5, 0 * 0.5 and 1 * 1.
  EXPECT_EQ(vh.vertices()[0].color, (Color{0.5f, 0.25f, 0, 1}));
}

namespace {
// The texture coordinates used where the sliced mesh has a vertex at position (x, y).
std::vector<Vec2> UvAt(const VertexHelper& vh, Vec2 p) {
  // A list, because neighbouring pieces of a sliced mesh have vertices of their own at the points
  // where they meet. It is empty when no vertex lies there.
  std::vector<Vec2> out;
  for (const auto& v : vh.vertices())
    if (std::abs(v.position.x - p.x) < 1e-3f && std::abs(v.position.y - p.y) < 1e-3f) out.push_back(v.uv);
  return out;
}
}  // namespace

TEST(Image, SlicedRoundedKeepsItsCornersAtTheirSize) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  // A wide bar, [-200, 200] x [-50, 50]: the corners are the sprite's border, 40 units.
  RectTransform* rt = MakeRect("Bar", canvas->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
  auto* img = rt->node()->AddComponent<Image>();
  img->sprite = MakeSprite("rounded");
  img->type = Image::ImageType::Sliced;
  VertexHelper vh;
  img->PopulateMesh(vh);
  // Three columns by three rows make nine pieces, with four vertices of their own each.
  EXPECT_EQ(vh.currentVertCount(), 9 * 4);
  EXPECT_NEAR(CoveredArea(vh), 400 * 100, 1e-2f);
  // The border as a fraction of the texture: the inner corner of the mesh has to show the texel
  // where the sprite's rounding ends.
  const float edge = static_cast<float>(kRoundedSpriteRadius) / kRoundedSpriteSize;
  for (Vec2 uv : UvAt(vh, {-200 + 40, -50 + 40})) EXPECT_EQ(uv, (Vec2{edge, edge}));
  for (Vec2 uv : UvAt(vh, {200 - 40, 50 - 40})) EXPECT_EQ(uv, (Vec2{1 - edge, 1 - edge}));
  // The loops above check nothing when no vertex is found, so this makes sure that the lower left
  // inner corner, -200 + 40 and -50 + 40, is really there.
  EXPECT_FALSE(UvAt(vh, {-160, -10}).empty());

  // Twice the units per texel halves the corners.
  img->pixelsPerUnitMultiplier = 2;
  // The same helper is filled again, and the new mesh replaces the old one. With corners of 20
  // units the inner corner moves to -200 + 20 and -50 + 20.
  img->PopulateMesh(vh);
  EXPECT_FALSE(UvAt(vh, {-180, -30}).empty());
}

TEST(Image, SlicedCornersShrinkOnASmallRectAndASpriteWithoutBorderStretches) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  // Two borders of 40 units do not fit into a height of 30, so the corners shrink to 15 each.
  RectTransform* rt = MakeRect("Pill", canvas->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 30});
  auto* img = rt->node()->AddComponent<Image>();
  img->sprite = MakeSprite("rounded");
  img->type = Image::ImageType::Sliced;
  VertexHelper vh;
  img->PopulateMesh(vh);
  // Corners of half the height: the middle row has no height and is left out.
  EXPECT_EQ(vh.currentVertCount(), 6 * 4);
  EXPECT_NEAR(CoveredArea(vh), 300 * 30, 1e-2f);
  // The shrunken corner is as wide as it is high: its inner point lies 15 from the left end and 15
  // above the bottom at -15, which is y = 0.
  EXPECT_FALSE(UvAt(vh, {-150 + 15, 0}).empty());

  img->sprite = MakeSprite("circle");
  img->PopulateMesh(vh);
  // Without a border there is nothing to keep at its size, so one quad covers the same area.
  ASSERT_EQ(vh.currentVertCount(), 4);
  EXPECT_NEAR(CoveredArea(vh), 300 * 30, 1e-2f);
}

TEST(Image, HorizontalFillOfARoundedBarKeepsRoundEnds) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeRect("Bar", canvas->node(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
  auto* img = rt->node()->AddComponent<Image>();
  img->sprite = MakeSprite("rounded");
  img->type = Image::ImageType::Filled;
  img->fillMethod = Image::FillMethod::Horizontal;
  // Half of 400 leaves a bar from x = -200 to 0, and the sprite is sliced over that shorter bar
  // instead of being cut off in the middle.
  img->fillAmount = 0.5f;
  VertexHelper vh;
  img->PopulateMesh(vh);
  EXPECT_NEAR(CoveredArea(vh), 200 * 100, 1e-2f);
  float hi_x = -1e9f;
  for (const auto& v : vh.vertices()) hi_x = std::max(hi_x, v.position.x);
  EXPECT_NEAR(hi_x, 0, 1e-3f);
  // The filled end has the sprite's right border: a round end, not a cut.
  for (Vec2 uv : UvAt(vh, {0, 0 - 50})) EXPECT_EQ(uv.x, 1.0f);
  // The right border keeps its 40 units at the filled end, so its inner corner lies at 0 - 40 and
  // -50 + 40.
  EXPECT_FALSE(UvAt(vh, {-40, -10}).empty());
}

// A graphic of our own that draws a triangle: derived graphics shape their own mesh.
namespace {
// Overrides the protected OnPopulateMesh, which the public PopulateMesh leads to, so callers use
// it like any other graphic.
class TriangleGraphic : public Graphic {
  ZL_COMPONENT(TriangleGraphic)
 protected:
  void OnPopulateMesh(VertexHelper* vh) override {
    // The helper may still hold an earlier mesh. Clearing it also makes the indices 0, 1 and 2
    // below refer to the vertices added here.
    vh->Clear();
    Rect r = Layout().rect;
    // Lower left, lower right, upper left: this order runs counter-clockwise, which CoveredArea
    // counts as positive.
    vh->AddVert({r.x, r.y}, DrawColor(), {0, 0});
    vh->AddVert({r.xMax(), r.y}, DrawColor(), {1, 0});
    vh->AddVert({r.x, r.yMax()}, DrawColor(), {0, 1});
    vh->AddTriangle(0, 1, 2);
  }
};
ZL_REGISTER(TriangleGraphic) { t.Base<Graphic>(); }
}  // namespace

TEST(Graphic, OverriddenMeshRebuildReplacesTheQuad) {
  Engine engine;
  Canvas* canvas = MakeCanvas("Canvas");
  RectTransform* rt = MakeBox("Tri", canvas->node(), {0, 0}, {10, 10});
  auto* g = rt->node()->AddComponent<TriangleGraphic>();
  VertexHelper vh;
  vh.AddQuad(Rect(0, 0, 1, 1), Color::White());  // leftovers are cleared
  g->PopulateMesh(vh);
  EXPECT_EQ(vh.currentVertCount(), 3);
  // Half of the 10 by 10 box. The leftover quad would have added an area of 1 and four more
  // vertices.
  EXPECT_NEAR(CoveredArea(vh), 50, 1e-4f);
}
