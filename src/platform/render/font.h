#pragma once
// Fonts and text layout. Glyphs are rasterised on first use (stb_truetype) as signed
// distance fields into one atlas, so one glyph image serves every size, and bold is a
// thicker cut of the same image. The game's font is IPA Gothic (Latin and Japanese).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace zl {

// Decodes UTF-8; a malformed byte becomes U+FFFD and decoding goes on.
std::u32string DecodeUtf8(std::string_view text);

struct GlyphInfo {
  bool present = false;  // the font has this character
  float advance = 0;     // pen advance, in pixels at Font::kBaseSize
  // The glyph's image relative to the pen on the baseline (y up), pixels at kBaseSize;
  // empty for blanks.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Its place in the atlas (v grows downward from the atlas's first row).
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class Font {
 public:
  static constexpr float kBaseSize = 48;   // em size the distance fields are made at
  static constexpr int kPadding = 6;       // pixels of distance field around each glyph
  static constexpr int kAtlasSize = 1024;  // room for some 500 Latin or 250 Japanese glyphs

  // Null, with `error` set, when the file is missing or not a font.
  static std::shared_ptr<Font> Load(const std::filesystem::path& file, std::string* error = nullptr);
  // The game's font, "fonts/ipagp.ttf" among the assets; null (logged once) when missing.
  static std::shared_ptr<Font> Default();
  ~Font();

  const GlyphInfo& Glyph(char32_t c);
  float Kerning(char32_t a, char32_t b) const;  // pixels at kBaseSize
  float ascent() const { return ascent_; }      // pixels at kBaseSize, above the baseline
  float descent() const { return descent_; }    // negative: below the baseline
  float lineGap() const { return line_gap_; }

  // The atlas: one byte a pixel (distance field, 128 on the outline), kAtlasSize wide; it
  // holds the rows its glyphs reach so far (at most kAtlasSize), the rest would be blank.
  const std::vector<uint8_t>& atlas() const { return atlas_; }
  int atlasRows() const { return static_cast<int>(atlas_.size() / kAtlasSize); }
  // Rows [dirtyBegin, dirtyEnd) changed since the last ClearDirty.
  int dirtyBegin() const { return dirty_begin_; }
  int dirtyEnd() const { return dirty_end_; }
  void ClearDirty() { dirty_begin_ = kAtlasSize, dirty_end_ = 0; }

 private:
  Font() = default;
  void GrowAtlas(int rows);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unordered_map<char32_t, GlyphInfo> glyphs_;
  std::vector<uint8_t> atlas_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  int dirty_begin_ = kAtlasSize, dirty_end_ = 0;
  float ascent_ = 0, descent_ = 0, line_gap_ = 0;
  bool full_reported_ = false;
};

// ---- Text layout ----

struct TextStyle {
  Color color = Color::Black();
  float size = 32;  // em size in pixels
  bool bold = false;
  bool italic = false;
};

// A stretch of text in one style; a label's text is one or more of them.
struct TextSpan {
  std::u32string text;
  TextStyle style;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextLayoutOptions {
  float width = 0, height = 0;  // the label's rectangle, pixels
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = true;  // break lines that are wider than the rectangle
  float line_spacing = 1;
};

struct PlacedGlyph {
  Rect quad;  // in the rectangle's pixels from its bottom left
  float u0, v0, u1, v1;
  TextStyle style;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  int lines = 0;
  float width = 0, height = 0;  // of the laid-out text block
};

TextLayout LayoutText(Font& font, const std::vector<TextSpan>& spans, const TextLayoutOptions& options);

}  // namespace zl
