/*
 * Checks text from bytes to placed glyphs: UTF-8 is decoded to code points, a font turns each into
 * a glyph in its distance field atlas, and layout places the glyphs as quads in a rectangle. Most
 * layout checks allow tolerances or compare sizes, because exact metrics belong to the font file.
 * The tests that use the default font stop at once if it is missing, since they dereference it.
 */
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/assets.h"

using namespace zl;

namespace {

// The check here does not stop the test, so a null font still reaches the caller, which has to
// assert on it before use.
std::shared_ptr<Font> GameFont() {
  auto f = Font::Default();
  EXPECT_NE(f, nullptr) << "the build should have copied fonts/ipagp.ttf";
  return f;
}

// Builds one span per pair, in order; only the size is set, the rest of the style keeps its
// defaults.
std::vector<TextSpan> Spans(std::initializer_list<std::pair<const char*, float>> parts) {
  std::vector<TextSpan> out;
  for (const auto& [text, size] : parts) {
    TextSpan s{DecodeUtf8(text), {}};
    s.style.size = size;
    out.push_back(s);
  }
  return out;
}

// Each bad byte gives its own U+FFFD and decoding resumes at the next byte: the two bytes of a
// cut-short sequence give two marks, the three of a surrogate give three.
TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"Hole", U"Hole"},
      {"表示中", U"表示中"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFFz", U"a\uFFFDz"},                  // stray byte
      {"\xE8\xA1", U"\uFFFD\uFFFD"},            // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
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
    EXPECT_GT(g.x1, g.x0);
    EXPECT_GT(g.u1, g.u0);
  }
  EXPECT_FALSE(font->Glyph(0xE000).present);  // private use: not in the font
  const GlyphInfo& space = font->Glyph(U' ');
  EXPECT_GT(space.advance, 0);
  EXPECT_EQ(space.x1, space.x0);  // nothing to draw
  // The atlas holds distance fields: inside the glyph the values pass the outline's 128.
  const GlyphInfo& g = font->Glyph(U'表');
  // Texture coordinates are fractions of kAtlasSize on both axes, also while the atlas holds fewer
  // rows. The samples run down the middle column of the glyph's image.
  int x = static_cast<int>((g.u0 + g.u1) * 0.5f * Font::kAtlasSize), y0 = static_cast<int>(g.v0 * Font::kAtlasSize),
      y1 = static_cast<int>(g.v1 * Font::kAtlasSize);
  int inside = 0;
  for (int y = y0; y < y1; ++y) inside += font->atlas()[static_cast<size_t>(y) * Font::kAtlasSize + x] > 128;
  EXPECT_GT(inside, 0);
}

// The atlas keeps the rows its glyphs reach, not all of them; growing keeps what was there.
TEST(FontTest, AtlasHoldsTheRowsItsGlyphsReach) {
  // Loaded afresh, because the checks need an atlas that no glyph has entered yet.
  auto font = Font::Load(Assets::Resolve("fonts/ipagp.ttf"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->atlasRows(), 0);
  // Rounded up, so a row the glyph covers only in part counts as reached.
  auto reached = [&](const GlyphInfo& g) { return static_cast<int>(std::ceil(g.v1 * Font::kAtlasSize)); };
  // A copy, so that the last comparison looks at the place the glyph had before the atlas grew.
  const GlyphInfo first = font->Glyph(U'A');
  EXPECT_GE(font->atlasRows(), reached(first));
  EXPECT_LE(font->atlasRows(), 64);
  // The first glyph's image, to find again after the atlas grew.
  auto image = [&](const GlyphInfo& g) {
    // Reads the atlas anew on each call, so the same lambda serves before and after growing.
    std::vector<uint8_t> px;
    for (int y = static_cast<int>(g.v0 * Font::kAtlasSize); y < reached(g); ++y)
      for (int x = static_cast<int>(g.u0 * Font::kAtlasSize); x < static_cast<int>(std::ceil(g.u1 * Font::kAtlasSize));
           ++x)
        px.push_back(font->atlas()[static_cast<size_t>(y) * Font::kAtlasSize + x]);
    return px;
  };
  const std::vector<uint8_t> before = image(first);
  ASSERT_FALSE(before.empty());
  // Enough Japanese characters to need several hundred rows.
  int deepest = 0;
  for (char32_t c = 0x4E00; c < 0x4E00 + 150; ++c) deepest = std::max(deepest, reached(font->Glyph(c)));
  EXPECT_GT(deepest, 128);
  EXPECT_GE(font->atlasRows(), deepest);
  // Spare rows stay under 64: glyphs reaching row 300 allow 300 to 363 rows.
  EXPECT_LT(font->atlasRows(), deepest + 64);
  EXPECT_LT(font->atlasRows(), Font::kAtlasSize);
  EXPECT_EQ(image(first), before);
  EXPECT_EQ(font->dirtyBegin(), 0);  // nothing uploaded yet: every row waits
  EXPECT_LE(font->dirtyEnd(), font->atlasRows());
}

TEST(FontTest, MissingFileIsReportedNotACrash) {
  std::string error;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  // This source file exists but is no font, so loading gets past opening it and fails on the
  // contents.
  EXPECT_EQ(Font::Load(std::string(ZL_TESTS_DIR) + "/platform/render/font_test.cpp", &error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
}

TEST(TextLayoutTest, AlignsInsideTheRectangle) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  auto runs = Spans({{"Coin", 40}});
  struct Case {
    TextAlign align;
    TextVAlign valign;
  } cases[] = {{TextAlign::Left, TextVAlign::Top},
               {TextAlign::Center, TextVAlign::Middle},
               {TextAlign::Right, TextVAlign::Bottom}};
  for (const auto& c : cases) {
    TextLayoutOptions o;
    o.width = 400;
    o.height = 200;
    o.align = c.align;
    o.valign = c.valign;
    TextLayout l = LayoutText(*font, runs, o);
    // Fatal, because front() and back() below need a glyph to be there.
    ASSERT_EQ(l.glyphs.size(), 4u);
    EXPECT_EQ(l.lines, 1);
    // Holds because the text is a single line, its glyphs in reading order.
    float left = l.glyphs.front().quad.x, right = l.glyphs.back().quad.xMax();
    float bottom = 1e9f, top = -1e9f;
    for (const auto& g : l.glyphs) bottom = std::min(bottom, g.quad.y), top = std::max(top, g.quad.yMax());
    float mid_x = (left + right) * 0.5f, mid_y = (bottom + top) * 0.5f;
    switch (c.align) {
      case TextAlign::Left:
        EXPECT_LT(left, 10);
        break;
      case TextAlign::Center:
        EXPECT_NEAR(mid_x, 200, 10);
        break;
      case TextAlign::Right:
        EXPECT_GT(right, 390);
        break;
    }
    switch (c.valign) {
      case TextVAlign::Top:
        // y grows upward: text at the top of the 200 high rectangle ends near 200, text at the
        // bottom starts near 0.
        EXPECT_GT(top, 180);
        break;
      case TextVAlign::Middle:
        EXPECT_NEAR(mid_y, 100, 12);
        break;
      case TextVAlign::Bottom:
        EXPECT_LT(bottom, 20);
        break;
    }
    // The padding is in pixels at kBaseSize, so it is scaled to the text's size of 40.
    EXPECT_LE(right, 400 + Font::kPadding * 40 / Font::kBaseSize);  // a glyph's image has a margin
  }
}

TEST(TextLayoutTest, WrapsAtSpacesAndBetweenJapaneseCharacters) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  TextLayoutOptions o;
  o.width = 200;
  o.height = 400;
  TextLayout l = LayoutText(*font, Spans({{"Hole Sweep Shop", 40}}), o);
  EXPECT_EQ(l.lines, 3);
  EXPECT_LE(l.width, 200.5f);
  // Each word starts a line at the left edge.
  int line_starts = 0;
  // Adds one for each glyph whose left edge is under 8; the slack takes up the image's margin and
  // the letter's own bearing.
  for (const auto& g : l.glyphs) line_starts += g.quad.x < 8;
  EXPECT_EQ(line_starts, 3);

  TextLayout jp = LayoutText(*font, Spans({{"デバッグメニューを表示中です", 40}}), o);
  EXPECT_GE(jp.lines, 3);
  EXPECT_LE(jp.width, 200.5f);
  // One glyph for each of the 14 characters: breaking a text without spaces drops none.
  EXPECT_EQ(jp.glyphs.size(), 14u);

  // The width stays 200, so the single line below runs past it.
  o.wrap = false;
  TextLayout one = LayoutText(*font, Spans({{"Hole Sweep Shop", 40}}), o);
  EXPECT_EQ(one.lines, 1);
  EXPECT_GT(one.width, 200);
  // Line feeds break even with wrapping off, and the empty line between A and B counts too.
  TextLayout explicit_lines = LayoutText(*font, Spans({{"A\n\nB", 40}}), o);
  EXPECT_EQ(explicit_lines.lines, 3);
}

TEST(TextLayoutTest, SizeScalesTheGlyphs) {
  auto font = GameFont();
  ASSERT_NE(font, nullptr);
  TextLayoutOptions o;
  // Wide enough for both sizes to stay on one line; a wrapped line would spoil the ratio of 60 /
  // 20 = 3.
  o.width = 2000;
  o.height = 400;
  float small = LayoutText(*font, Spans({{"Energy", 20}}), o).width;
  float big = LayoutText(*font, Spans({{"Energy", 60}}), o).width;
  EXPECT_NEAR(big / small, 3.0f, 0.05f);
  TextLayout mixed = LayoutText(*font, Spans({{"a", 60}, {"b", 120}}), o);
  // The second span has twice the size, so 1.5 leaves room for the two letters' different shapes.
  EXPECT_GT(mixed.glyphs[1].quad.height, mixed.glyphs[0].quad.height * 1.5f);
}

}  // namespace
