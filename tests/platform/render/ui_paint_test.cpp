// The renderer drawing the UI toolkit's canvases: panels, fills, sprites, text, sorting and
// world-space canvases.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/scene/mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/test_support.h"
#include "platform/ui/text.h"
#include "support/gl_window.h"

using namespace zl;
using namespace zl::test;

namespace {

struct UiPaintTest : ::testing::Test {
  Engine engine;
  Renderer* renderer = nullptr;
  Canvas* canvas = nullptr;
  void SetUp() override {
    engine.SetScreen(540, 960);  // the 1080 x 1920 reference at half size
    renderer = &engine.AddSystem<Renderer>(testing_support::SharedGlWindow(), 0);
    Node::Create("Camera")->AddComponent<Camera>()->backgroundColor = Color::Black();
    canvas = MakeCanvas("Canvas");
  }
  // A coloured panel at `bottom_left` of `size`, in reference units.
  Image* Panel(const char* name, Vec2 bottom_left, Vec2 size, Color color, Node* parent = nullptr) {
    auto* rt = MakeBox(name, parent ? parent : canvas->node(), bottom_left, size);
    auto* img = rt->node()->AddComponent<Image>();
    img->color = color;
    return img;
  }
  template <class T>
  T* Label(const char* text, Vec2 bottom_left, Vec2 size, float font_size, Color color = Color::White()) {
    auto* rt = MakeBox("Label", canvas->node(), bottom_left, size);
    auto* t = rt->node()->AddComponent<T>();
    t->text = text;
    t->fontSize = font_size;
    t->color = color;
    return t;
  }
  Bitmap Draw() {
    engine.Frame(1.0f / 60);
    return renderer->ReadPixels();
  }
  // Screen pixels whose colour is near `c`, in a rectangle of screen pixels.
  static int Count(const Bitmap& img, Rect r, Color c, float tolerance = 0.1f) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
        Color p = img.At(x, y);
        n += std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance;
      }
    return n;
  }
};

TEST_F(UiPaintTest, PanelCoversItsRectangleScaledToTheScreen) {
  Panel("Bar", {100, 200}, {400, 100}, {1, 0.5f, 0});
  Bitmap img = Draw();
  // 400 x 100 reference units at (100, 200) are 200 x 50 pixels at (50, 100).
  EXPECT_EQ(Count(img, Rect(50, 100, 200, 50), {1, 0.5f, 0}), 200 * 50);
  EXPECT_EQ(Count(img, Rect(0, 0, 540, 100), {1, 0.5f, 0}), 0);
  EXPECT_EQ(Count(img, Rect(250, 100, 290, 50), {1, 0.5f, 0}), 0);
  EXPECT_GT(renderer->stats().ui_quads, 0);
}

TEST_F(UiPaintTest, FillAmountsCutImages) {
  Image* h = Panel("Energy", {0, 0}, {400, 100}, Color::Green());
  h->type = Image::ImageType::Filled;
  h->fillMethod = Image::FillMethod::Horizontal;
  h->fillAmount = 0.25f;
  Image* v = Panel("Gauge", {600, 0}, {100, 400}, Color::Red());
  v->type = Image::ImageType::Filled;
  v->fillMethod = Image::FillMethod::Vertical;
  v->fillAmount = 0.5f;
  Image* radial = Panel("Timer", {0, 1000}, {400, 400}, {0, 0, 1});
  radial->type = Image::ImageType::Filled;
  radial->fillMethod = Image::FillMethod::Radial360;
  radial->fillAmount = 0.5f;
  radial->fillOrigin = 2;  // from the top, clockwise: the right half
  Bitmap img = Draw();
  EXPECT_EQ(Count(img, Rect(0, 0, 50, 50), Color::Green()), 50 * 50);
  EXPECT_EQ(Count(img, Rect(51, 0, 149, 50), Color::Green()), 0);
  EXPECT_EQ(Count(img, Rect(300, 0, 50, 100), Color::Red()), 50 * 100);
  EXPECT_EQ(Count(img, Rect(300, 101, 50, 99), Color::Red()), 0);
  EXPECT_EQ(Count(img, Rect(102, 500, 98, 200), {0, 0, 1}), 98 * 200);
  EXPECT_EQ(Count(img, Rect(0, 500, 98, 200), {0, 0, 1}), 0);
}

TEST_F(UiPaintTest, RoundSpriteMasksTheImage) {
  Image* dot = Panel("Dot", {0, 0}, {400, 400}, Color::White());
  dot->sprite = std::make_shared<const Sprite>(Sprite{"circle"});
  Bitmap img = Draw();
  EXPECT_GT(img.At(100, 100).r, 0.95f);  // the centre
  EXPECT_LT(img.At(3, 3).r, 0.05f);      // a corner of the square is outside the disc
}

TEST_F(UiPaintTest, RoundedSlicedPanelHasRoundCornersOfItsOwnSize) {
  LogCapture log;
  // 1000 x 200 reference units: 500 x 100 pixels, corners of 40 units (20 pixels).
  Image* bar = Panel("Bar", {0, 0}, {1000, 200}, Color::White());
  bar->sprite = MakeSprite("rounded");
  bar->type = Image::ImageType::Sliced;
  Bitmap img = Draw();
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  EXPECT_GT(img.At(250, 50).r, 0.95f);  // the middle
  EXPECT_GT(img.At(10, 50).r, 0.95f);   // the left edge away from the corners
  EXPECT_GT(img.At(250, 1).r, 0.95f);   // the bottom edge
  EXPECT_LT(img.At(1, 1).r, 0.05f);     // a corner is cut round
  EXPECT_LT(img.At(498, 98).r, 0.05f);
  EXPECT_GT(img.At(12, 12).r, 0.95f);  // inside the corner's quarter circle
}

TEST_F(UiPaintTest, TextShadowDrawsUnderTheGlyphsOffset) {
  Panel("Ground", {0, 0}, {1080, 1920}, Color::White());
  auto* t = Label<Text>("I", {400, 800}, {280, 300}, 200);
  Bitmap plain = Draw();
  EXPECT_EQ(Count(plain, Rect(190, 390, 160, 170), Color::Black()), 0);
  t->shadowColor = Color::Black();
  t->shadowOffset = {12, -12};
  Bitmap shadowed = Draw();
  EXPECT_GT(Count(shadowed, Rect(190, 390, 160, 170), Color::Black()), 100);
  // The glyph itself stays on top, white.
  EXPECT_GT(Count(shadowed, Rect(190, 390, 160, 170), Color::White(), 0.02f), 100);
}

TEST_F(UiPaintTest, MissingSpriteIsToldOnceAndDrawsTheColour) {
  LogCapture log;
  Image* img = Panel("Icon", {0, 0}, {100, 100}, Color::Red());
  img->sprite = std::make_shared<const Sprite>(Sprite{"sprites/none_such.png"});
  Bitmap first = Draw();
  Draw();
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_TRUE(log.Contains("none_such"));
  EXPECT_EQ(Count(first, Rect(0, 0, 50, 50), Color::Red()), 2500);
}

TEST_F(UiPaintTest, LaterCanvasesAndLaterSiblingsDrawOnTop) {
  Canvas* front = MakeCanvas("Front", 5);
  Canvas* back = MakeCanvas("Back", -1);
  // In pixels: red 0-100 (order 5), green 0-200 (order -1), blue 50-250 and white 150-350
  // (both order 0, white the later sibling).
  Panel("Red", {0, 0}, {200, 200}, Color::Red(), front->node());
  Panel("Green", {0, 0}, {400, 400}, Color::Green(), back->node());
  Panel("Blue", {100, 100}, {400, 400}, {0, 0, 1});
  Panel("White", {300, 300}, {400, 400}, Color::White());
  Bitmap img = Draw();
  EXPECT_EQ(Count(img, Rect(60, 60, 30, 30), Color::Red()), 900);      // over blue
  EXPECT_EQ(Count(img, Rect(10, 110, 30, 30), Color::Green()), 900);   // where nothing covers it
  EXPECT_EQ(Count(img, Rect(110, 110, 30, 30), {0, 0, 1}), 900);       // over green
  EXPECT_EQ(Count(img, Rect(160, 160, 30, 30), Color::White()), 900);  // over blue
}

TEST_F(UiPaintTest, InactiveAndDisabledGraphicsAreNotDrawn) {
  Panel("Hidden", {0, 0}, {200, 200}, Color::Red())->node()->SetActive(false);
  Panel("Off", {0, 0}, {200, 200}, Color::Red())->SetEnabled(false);
  Bitmap img = Draw();
  EXPECT_EQ(Count(img, Rect(0, 0, 100, 100), Color::Red()), 0);
}

TEST_F(UiPaintTest, TextShowsLatinAndJapaneseGlyphsInsideItsRectangle) {
  Label<Text>("表示中", {100, 800}, {800, 200}, 120);
  Label<Text>("Coins 120", {100, 400}, {800, 200}, 120);
  Bitmap img = Draw();
  // Ink inside each label's rectangle, none around it.
  EXPECT_GT(Count(img, Rect(50, 400, 400, 100), Color::White()), 500);
  EXPECT_GT(Count(img, Rect(50, 200, 400, 100), Color::White()), 300);
  EXPECT_EQ(Count(img, Rect(0, 300, 540, 90), Color::White()), 0);
  EXPECT_EQ(Count(img, Rect(0, 520, 540, 60), Color::White()), 0);
}

TEST_F(UiPaintTest, TextLooksTheSameAfterTheAtlasTextureGrewAndNewGlyphsShow) {
  Label<Text>("Coins 120", {100, 400}, {800, 200}, 120);
  Bitmap before = Draw();
  // New glyphs until the font's atlas has outgrown the power-of-two height that held it:
  // the texture is made anew, taller, and every glyph is read from its new place.
  std::shared_ptr<Font> font = Font::Default();
  ASSERT_TRUE(font);
  int texture_rows = 1;
  while (texture_rows < font->atlasRows()) texture_rows *= 2;
  ASSERT_LT(texture_rows, Font::kAtlasSize);
  char32_t last = U'\u4e00';
  for (; font->atlasRows() <= texture_rows; ++last) font->Glyph(last);
  --last;
  ASSERT_GE(font->Glyph(last).v0 * Font::kAtlasSize, texture_rows * 0.5f);  // in the rows that were added
  std::string late;
  for (char32_t c : {last, last, last}) {  // UTF-8 of a character below U+10000
    late += static_cast<char>(0xE0 | (c >> 12));
    late += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    late += static_cast<char>(0x80 | (c & 0x3F));
  }
  Label<Text>(late.c_str(), {100, 1200}, {800, 200}, 120);
  Bitmap after = Draw();
  for (int y = 150; y < 350; ++y)
    for (int x = 0; x < 540; ++x) ASSERT_EQ(after.At(x, y), before.At(x, y)) << x << ", " << y;
  EXPECT_GT(Count(after, Rect(50, 600, 400, 100), Color::White()), 300);
  EXPECT_EQ(Count(before, Rect(50, 600, 400, 100), Color::White()), 0);
}

TEST_F(UiPaintTest, BoldAndSizeMakeMoreInk) {
  Text* normal = Label<Text>("Energy", {0, 1400}, {1080, 200}, 80);
  Text* bold = Label<Text>("Energy", {0, 1000}, {1080, 200}, 80);
  bold->bold = true;
  Text* big = Label<Text>("Energy", {0, 300}, {1080, 400}, 160);
  Bitmap img = Draw();
  int n = Count(img, Rect(0, 700, 540, 100), Color::White(), 0.5f);
  int b = Count(img, Rect(0, 500, 540, 100), Color::White(), 0.5f);
  int g = Count(img, Rect(0, 150, 540, 200), Color::White(), 0.5f);
  EXPECT_GT(n, 200);
  EXPECT_GT(b, n * 1.15);
  EXPECT_GT(g, n * 3);
  (void)normal;
  (void)big;
}

TEST_F(UiPaintTest, RichTextColoursItsRuns) {
  Label<RichText>("<color=#FF0000>RED</color> <color=#00FF00>GREEN</color>", {0, 800}, {1080, 200}, 120);
  Bitmap img = Draw();
  Rect label(0, 400, 540, 100);
  EXPECT_GT(Count(img, label, Color::Red(), 0.2f), 200);
  EXPECT_GT(Count(img, label, Color::Green(), 0.2f), 200);
  EXPECT_EQ(Count(img, label, Color::White(), 0.2f), 0);
}

TEST_F(UiPaintTest, WorldCanvasStandsInTheSceneBehindCloserObjects) {
  // A 2 x 1 unit panel 5 units before the camera, and a box before its left half.
  Node* world = Node::Create("Gauge");
  world->SetPosition({0, 0, 5});
  world->SetLocalScale({0.01f, 0.01f, 0.01f});
  world->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
  auto* rt = world->AddComponent<RectTransform>();
  rt->sizeDelta = {200, 100};
  Panel("Face", {0, 0}, {200, 100}, Color::Green(), world);
  Node* box = Node::Create("Box");
  box->SetPosition({-0.5f, 0, 3});
  box->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive("box"));
  auto* r = box->AddComponent<MeshRenderer>();
  r->SetColor(Color::Red());
  r->SetUnlit(true);
  Bitmap img = Draw();
  // Pixels per unit at 5 units: 960 / (2 * 5 * tan 30).
  float ppu5 = 960 / (2 * 5 * std::tan(30 * kDeg2Rad));
  int right = 270 + static_cast<int>(0.75f * ppu5);
  EXPECT_GT(img.At(right, 480).g, 0.9f);
  EXPECT_LT(img.At(right, 480).r, 0.1f);
  EXPECT_GT(img.At(260, 480).r, 0.9f);  // the box hides the panel's left half
}

}  // namespace
