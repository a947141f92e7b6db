/*
 * Checks text from bytes to placed glyphs: UTF-8 decoding, the font's glyph atlas, rich text tags
 * and layout in a rectangle. ParseRichText turns a tagged string and a base style into runs of
 * text with one style each, and LayoutText places those runs with a font's glyphs. The layout
 * tests therefore pass through both, and their bounds are loose where they depend on the shapes in
 * the font.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include "platform/log.h"

using namespace zl;

namespace {

// Records a failure when the font is absent but still returns the null pointer. A gtest ASSERT
// cannot leave a function that returns a value, so callers assert again before using it.
std::shared_ptr<Font> GameFont() {
  auto f = Font::Default();
  EXPECT_NE(f, nullptr) << "the build should have copied fonts/ipagp.ttf";
  return f;
}

// In these malformed cases each offending byte becomes its own U+FFFD: the two bytes of a cut-off
// character give two, the three bytes of a surrogate three. The well-formed four-byte sequence
// gives a single code point.
TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"Hole", U"Hole"},
      {"表示中", U"表示中"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFFz", U"a\uFFFDz"},         // stray byte
      {"\xE8\xA1", U"\uFFFD\uFFFD"},   // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},   // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

TEST(FontTest, HasLatinAndJapaneseGlyphsInTheAtlas) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  for (char32_t c : std::u32string(U"Aa9表示中ステージエネルギー")) {
    const GlyphInfo& g = font->Glyph(c);
    EXPECT_TRUE(g.present) << static_cast<uint32_t>(c);
    EXPECT_GT(g.advance, 0);
    // The glyph needs a width both in the layout (x) and in the atlas (u).
    EXPECT_GT(g.x1, g.x0);
    EXPECT_GT(g.u1, g.u0);
  }
  EXPECT_FALSE(font->Glyph(0xE000).present);  // private use: not in the font
  const GlyphInfo& space = font->Glyph(U' ');
  EXPECT_GT(space.advance, 0);
  EXPECT_EQ(space.x1, space.x0);  // nothing to draw
  // The atlas holds distance fields: inside the glyph the values pass the outline's 128.
  const GlyphInfo& g = font->Glyph(U'表');
  // u and v are fractions of the atlas, so multiplying by its size gives texels. x is the middle
  // column of the glyph's box, y0 and y1 its rows.
  int x = static_cast<int>((g.u0 + g.u1) * 0.5f * Font::kAtlasSize), y0 = static_cast<int>(g.v0 * Font::kAtlasSize),
      y1 = static_cast<int>(g.v1 * Font::kAtlasSize);
  int inside = 0;
  // Walks down that one column and counts the texels above 128. The atlas is a flat array, row
  // after row.
  for (int y = y0; y < y1; ++y) inside += font->atlas()[static_cast<size_t>(y) * Font::kAtlasSize + x] > 128;
  EXPECT_GT(inside, 0);
}

TEST(FontTest, MissingFileIsReportedNotACrash) {
  std::string error;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  // This source file exists but holds no font, so loading gets past opening it and fails on the
  // content, with a different message.
  EXPECT_EQ(Font::Load(std::string(ZL_TESTS_DIR) + "/platform/font_test.cpp", &error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
}

TEST(RichTextTest, SplitsRunsAtTags) {
  TextStyle base;
  base.color = Color::White();
  base.size = 40;
  auto runs = ParseRichText("Get <color=#FF8000>100</color> coins <b>now</b> <size=20>small <b>bold</b></size>", base);
  // The spaces between tags count too: "Get ", "100", " coins ", "now", " ", "small " and "bold"
  // make seven.
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].text, U"Get ");
  EXPECT_EQ(runs[1].text, U"100");
  // Hex 80 is 128, so green is 128 / 255.
  EXPECT_EQ(runs[1].style.color, (Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_EQ(runs[2].style.color, Color::White());
  EXPECT_TRUE(runs[3].style.bold);
  EXPECT_EQ(runs[3].text, U"now");
  EXPECT_FALSE(runs[4].style.bold);
  EXPECT_EQ(runs[5].style.size, 20);
  EXPECT_EQ(runs[6].text, U"bold");
  EXPECT_TRUE(runs[6].style.bold);
  // Nested tags add up: the bold run keeps the size of 20 from the tag around it.
  EXPECT_EQ(runs[6].style.size, 20);
}

// A tag that is not understood must show up literally, and so must its closing tag, since nothing
// was opened. A valid tag that is never closed disappears from the text and styles the rest.
TEST(RichTextTest, KeepsUnknownOrMalformedTagsAsText) {
  TextStyle base;
  struct Case {
    const char* in;
    const char32_t* out;
  } cases[] = {
      {"a<x>b", U"a<x>b"},
      {"<color=#GG0000>x</color>", U"<color=#GG0000>x</color>"},
      {"<size=-3>x", U"<size=-3>x"},
      {"</b>x", U"</b>x"},  // closing what was never opened
      {"1 < 2", U"1 < 2"},
      {"<color=red>x", U"x"},
  };
  for (const auto& c : cases) {
    auto runs = ParseRichText(c.in, base);
    std::u32string all;
    // Joined before comparing, so it does not matter into how many runs the text was split.
    for (const auto& r : runs) all += r.text;
    EXPECT_EQ(all, c.out) << c.in;
  }
  EXPECT_EQ(ParseRichText("<color=red>x", base)[0].style.color, Color::Red());
  // Eight digits carry alpha in the last two: hex 80 is 128, giving 128 / 255.
  EXPECT_EQ(ParseRichText("<color=#00FF0080>x", base)[0].style.color, (Color{0, 1, 0, 128 / 255.0f}));
}

TEST(TextLayoutTest, AlignsInsideTheRectangle) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  TextStyle style;
  style.size = 40;
  auto runs = ParseRichText("Coin", style);
  struct Case {
    TextAlign align;
    TextVAlign valign;
  } cases[] = {{TextAlign::Left, TextVAlign::Top}, {TextAlign::Center, TextVAlign::Middle}, {TextAlign::Right, TextVAlign::Bottom}};
  for (const auto& c : cases) {
    TextLayoutOptions o;
    o.width = 400;
    o.height = 200;
    o.align = c.align;
    o.valign = c.valign;
    TextLayout l = LayoutText(*font, runs, o);
    ASSERT_EQ(l.glyphs.size(), 4u);
    EXPECT_EQ(l.lines, 1);
    float left = l.glyphs.front().quad.x, right = l.glyphs.back().quad.xMax();
    // Start values beyond any real glyph, so the first one replaces both. y grows upward, which is
    // why text at the top has the larger values.
    float bottom = 1e9f, top = -1e9f;
    for (const auto& g : l.glyphs) bottom = std::min(bottom, g.quad.y), top = std::max(top, g.quad.yMax());
    float mid_x = (left + right) * 0.5f, mid_y = (bottom + top) * 0.5f;
    switch (c.align) {
      case TextAlign::Left: EXPECT_LT(left, 10); break;
      case TextAlign::Center: EXPECT_NEAR(mid_x, 200, 10); break;
      case TextAlign::Right: EXPECT_GT(right, 390); break;
    }
    switch (c.valign) {
      case TextVAlign::Top: EXPECT_GT(top, 180); break;
      case TextVAlign::Middle: EXPECT_NEAR(mid_y, 100, 12); break;
      case TextVAlign::Bottom: EXPECT_LT(bottom, 20); break;
    }
    // The margin is given at kBaseSize and scales with the text, here to size 40.
    EXPECT_LE(right, 400 + Font::kPadding * 40 / Font::kBaseSize);  // a glyph's image has a margin
  }
}

TEST(TextLayoutTest, WrapsAtSpacesAndBetweenJapaneseCharacters) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  TextStyle style;
  style.size = 40;
  TextLayoutOptions o;
  o.width = 200;
  o.height = 400;
  TextLayout l = LayoutText(*font, ParseRichText("Hole Sweep Shop", style), o);
  // No two of the three words fit side by side in 200 units at size 40, so each takes a line.
  EXPECT_EQ(l.lines, 3);
  EXPECT_LE(l.width, 200.5f);
  // Each word starts a line at the left edge.
  int line_starts = 0;
  // Counts glyphs that begin within 8 units of the left edge, one for each line.
  for (const auto& g : l.glyphs) line_starts += g.quad.x < 8;
  EXPECT_EQ(line_starts, 3);

  TextLayout jp = LayoutText(*font, ParseRichText("デバッグメニューを表示中です", style), o);
  EXPECT_GE(jp.lines, 3);
  EXPECT_LE(jp.width, 200.5f);
  // The text has 14 characters and no spaces; breaking it between characters must neither drop nor
  // add a glyph.
  EXPECT_EQ(jp.glyphs.size(), 14u);

  o.wrap = false;
  TextLayout one = LayoutText(*font, ParseRichText("Hole Sweep Shop", style), o);
  EXPECT_EQ(one.lines, 1);
  EXPECT_GT(one.width, 200);
  // Newlines break lines even with wrapping off, and the empty line between them counts: "A", ""
  // and "B".
  TextLayout explicit_lines = LayoutText(*font, ParseRichText("A\n\nB", style), o);
  EXPECT_EQ(explicit_lines.lines, 3);
}

TEST(TextLayoutTest, SizeScalesTheGlyphs) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  TextStyle style;
  TextLayoutOptions o;
  o.width = 2000;
  o.height = 400;
  style.size = 20;
  float small = LayoutText(*font, ParseRichText("Energy", style), o).width;
  style.size = 60;
  float big = LayoutText(*font, ParseRichText("Energy", style), o).width;
  // 60 / 20 = 3, with some room for rounding.
  EXPECT_NEAR(big / small, 3.0f, 0.05f);
  TextLayout mixed = LayoutText(*font, ParseRichText("a<size=120>b</size>", style), o);
  // The base size is still 60, so the tagged "b" is set at twice the size of "a".
  EXPECT_GT(mixed.glyphs[1].quad.height, mixed.glyphs[0].quad.height * 1.5f);
}

}  // namespace
