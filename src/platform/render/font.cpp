/*
 * Turns text into positioned quads that point into one shared glyph atlas. Loading a font only
 * maps its file and reads its metrics; a character is rasterised, packed and cached when it is
 * first asked for. Layout asks for glyphs as it measures, so laying out new text can grow the
 * atlas and widen its dirty rows. Font measures stay in pixels at kBaseSize, and layout multiplies
 * them by size / kBaseSize for each span.
 */
#include "platform/render/font.h"

#include <fcntl.h>
#include <stb/stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/scene/assets.h"

namespace zl {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length: 0xE3 >> 4 is 0xE, so three bytes. A
    // stray continuation byte (0x80 to 0xBF) matches none and gets 0, which is malformed.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // The loop below runs only while ok holds, so a sequence cut off by the end of the text is
    // never read past it.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, and is
    // refused.
    if (ok && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so the rest is tried afresh: E3 81 41 gives U+FFFD twice and
      // then 'A'.
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

// ---- Font ----

// The font file mapped into memory: only the parts that the drawn glyphs need are ever
// read from it (the game's font is 6 MB, a text shows a few dozen glyphs).
struct MappedFile {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  MappedFile() = default;
  // The destructor unmaps the bytes, so a copy would unmap them a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (bytes) munmap(const_cast<unsigned char*>(bytes), size);
  }
  bool Open(const std::filesystem::path& file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* p = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file keeps MAP_FAILED and is reported as
    // unreadable.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (p == MAP_FAILED) return false;
    bytes = static_cast<const unsigned char*>(p);
    size = static_cast<size_t>(st.st_size);
    return true;
  }
};

struct Font::Impl {
  MappedFile file;
  // Points into the mapped bytes, so the mapping has to live as long as this is used.
  stbtt_fontinfo info{};
  float scale = 1;  // font units to pixels at kBaseSize
};

// Defined here because destroying impl_ needs the complete Impl.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::shared_ptr<Font>();
  };
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<Font> f(new Font());
  f->impl_ = std::make_unique<Impl>();
  if (!f->impl_->file.Open(file)) return fail("cannot read the font file " + file.string());
  const unsigned char* data = f->impl_->file.bytes;
  int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&f->impl_->info, data, offset))
    return fail("not a TrueType font: " + file.string());
  // At 2048 units to the em, for example, the scale is 48 / 2048, about 0.023 pixels a unit.
  f->impl_->scale = stbtt_ScaleForMappingEmToPixels(&f->impl_->info, kBaseSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->impl_->info, &ascent, &descent, &gap);
  f->ascent_ = ascent * f->impl_->scale;
  f->descent_ = descent * f->impl_->scale;
  f->line_gap_ = gap * f->impl_->scale;
  return f;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font;
  static bool tried = false;
  // A failed attempt counts as well: later calls return null without reading the file or logging
  // again.
  if (!tried) {
    tried = true;
    auto path = Assets::Resolve("fonts/ipagp.ttf");
    std::string error;
    if (path.empty())
      error = "the font fonts/ipagp.ttf is missing (install fonts-ipafont-gothic and configure again)";
    else
      font = Load(path, &error);
    if (!font) Log::Error("text cannot be drawn: " + error);
  }
  return font;
}

// Rows are added 64 at a time, each growth to its exact size: a game's texts fill a few
// hundred rows of the atlas, and a vector left to grow by itself would keep twice that.
void Font::GrowAtlas(int rows) {
  if (rows <= atlasRows()) return;
  // Rounds up to whole steps: 70 rows become (70 + 63) / 64 * 64 = 128.
  rows = std::min(kAtlasSize, (rows + 63) / 64 * 64);
  std::vector<uint8_t> grown(static_cast<size_t>(rows) * kAtlasSize, 0);
  // The width never changes, so old rows keep their offsets and a plain copy from the front is
  // enough.
  std::copy(atlas_.begin(), atlas_.end(), grown.begin());
  atlas_.swap(grown);
}

float Font::Kerning(char32_t a, char32_t b) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) * impl_->scale;
}

// The returned reference survives later insertions, since an unordered_map does not move its
// elements. A glyph that found no room is cached too, with its advance but an empty box, so it
// still takes up space in a line and is not rasterised again.
const GlyphInfo& Font::Glyph(char32_t c) {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  GlyphInfo g;
  int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(c));
  g.present = index != 0;  // glyph 0 (the font's "missing" box) stands in
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &lsb);
  g.advance = advance * impl_->scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The field is 128 on the outline and falls by 128 / 6, about 21, for each pixel outward: 64 at
  // three pixels out and 0 at the edge of the padding.
  unsigned char* sdf =
      stbtt_GetGlyphSDF(&impl_->info, impl_->scale, index, kPadding, 128, 128.0f / kPadding, &w, &h, &xoff, &yoff);
  if (sdf && w > 0 && h > 0) {
    // Glyphs fill shelves from left to right, one pixel apart. With the pen at 1000, a glyph 30
    // wide does not fit in 1024 and opens a new shelf below the tallest glyph of this one.
    if (shelf_x_ + w + 1 > kAtlasSize) {
      shelf_x_ = 0;
      shelf_y_ += shelf_h_ + 1;
      shelf_h_ = 0;
    }
    if (shelf_y_ + h + 1 > kAtlasSize) {
      if (!full_reported_) Log::Error("the glyph atlas is full; further new characters are not drawn");
      full_reported_ = true;
    } else {
      GrowAtlas(shelf_y_ + h);
      for (int row = 0; row < h; ++row)
        std::memcpy(&atlas_[static_cast<size_t>(shelf_y_ + row) * kAtlasSize + shelf_x_], sdf + row * w,
                    static_cast<size_t>(w));
      // Both axes divide by the full kAtlasSize, not by the rows held so far, so coordinates
      // handed out earlier stay right when the atlas grows.
      const float inv = 1.0f / kAtlasSize;
      g.u0 = shelf_x_ * inv;
      g.v0 = shelf_y_ * inv;
      g.u1 = (shelf_x_ + w) * inv;
      g.v1 = (shelf_y_ + h) * inv;
      g.x0 = static_cast<float>(xoff);
      g.x1 = static_cast<float>(xoff + w);
      // yoff runs downward from the baseline to the image's top, while the box has y up: yoff -40
      // and h 50 give y1 = 40 and y0 = -10.
      g.y1 = static_cast<float>(-yoff);
      g.y0 = static_cast<float>(-yoff - h);
      dirty_begin_ = std::min(dirty_begin_, shelf_y_);
      dirty_end_ = std::max(dirty_end_, shelf_y_ + h);
      shelf_x_ += w + 1;
      shelf_h_ = std::max(shelf_h_, h);
    }
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return glyphs_.emplace(c, g).first->second;
}

// ---- Layout ----

namespace {

// Lines may break before and after these (ideographs and kana), as well as after spaces.
bool BreaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// One character with the index of its span. Flattening the spans lets lines break, and kerning
// apply, across a change of style.
struct Item {
  char32_t c;
  int run;
};

struct Line {
  size_t begin, end;  // items
  float width = 0;
  float size = 0;  // largest em size on the line
};

}  // namespace

// Works in three steps: flatten the spans into items, cut the items into lines, then place each
// line's glyphs from the top of the block down.
TextLayout LayoutText(Font& font, const std::vector<TextSpan>& runs, const TextLayoutOptions& o) {
  TextLayout out;
  std::vector<Item> items;
  for (size_t r = 0; r < runs.size(); ++r)
    for (char32_t c : runs[r].text) items.push_back({c, static_cast<int>(r)});
  auto scale = [&](size_t i) { return runs[items[i].run].style.size / Font::kBaseSize; };
  // Advance of item i, with the kerning against the item before it on the same line.
  auto advance = [&](size_t i, size_t line_begin) {
    float a = font.Glyph(items[i].c).advance;
    if (i > line_begin) a += font.Kerning(items[i - 1].c, items[i].c);
    return a * scale(i);
  };
  // Leaving out trailing blanks keeps them from shifting centred or right-aligned lines.
  auto measure = [&](size_t b, size_t e) {  // without trailing blanks
    while (e > b && IsSpace(items[e - 1].c)) --e;
    float w = 0;
    for (size_t i = b; i < e; ++i) w += advance(i, b);
    return w;
  };

  std::vector<Line> lines;
  size_t begin = 0, last_break = 0;
  float x = 0;  // pen position on the line being filled
  // Closes the line [begin, end) and starts the next at `next`. A newline passes i + 1 to drop
  // itself; a wrap passes the same index twice and loses nothing.
  auto end_line = [&](size_t end, size_t next) {
    Line l{begin, end, measure(begin, end), 0};
    for (size_t i = begin; i < end; ++i) l.size = std::max(l.size, runs[items[i].run].style.size);
    if (l.size == 0 && !runs.empty())  // an empty line is as tall as the text around it
      l.size = runs[end < items.size() ? items[end].run : (items.empty() ? 0 : items.back().run)].style.size;
    lines.push_back(l);
    begin = last_break = next;
    x = 0;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    char32_t c = items[i].c;
    if (c == U'\n') {
      end_line(i, i + 1);
      continue;
    }
    // last_break is the index where the next line may begin.
    if (i > begin && (BreaksAnywhere(c) || BreaksAnywhere(items[i - 1].c)) && !IsSpace(c)) last_break = i;
    x += advance(i, begin);
    // Blanks never force a wrap; they may hang over the edge. Requiring i > begin leaves at least
    // one character on each line, however narrow the rectangle. The 0.01 absorbs rounding in the
    // sum.
    if (o.wrap && i > begin && !IsSpace(c) && x > o.width + 0.01f) {
      // With no break point on the line, the word itself is cut before item i. In "ab cd" with the
      // d too wide, last_break is 3, so the new line starts at the c.
      size_t at = last_break > begin ? last_break : i;
      end_line(at, at);
      // Blanks at the start of a wrapped line are dropped.
      while (begin < i && IsSpace(items[begin].c)) begin = last_break = begin + 1;
      x = 0;
      // Items from the new begin up to i have moved to this line, so the pen is summed again, now
      // without kerning before the first.
      for (size_t k = begin; k <= i; ++k) x += advance(k, begin);
    }
    if (IsSpace(c)) last_break = i + 1;
  }
  // The last line is added even when empty, so text ending in a newline counts one line more.
  if (!runs.empty()) end_line(items.size(), items.size());

  auto line_height = [&](const Line& l) {
    // descent is negative, so subtracting it adds to the height.
    return (font.ascent() - font.descent() + font.lineGap()) * (l.size / Font::kBaseSize) * o.line_spacing;
  };
  float block_h = 0, block_w = 0;
  for (const Line& l : lines) block_h += line_height(l), block_w = std::max(block_w, l.width);
  // y starts at the block's top edge, with y up. For a height of 100 and a block of 40, that is
  // 100 for Top, 70 for Middle and 40 for Bottom.
  float y = o.valign == TextVAlign::Top      ? o.height
            : o.valign == TextVAlign::Middle ? (o.height + block_h) * 0.5f
                                             : block_h;
  for (const Line& l : lines) {
    // The largest size on the line sets the baseline, which smaller spans share.
    float baseline = y - font.ascent() * (l.size / Font::kBaseSize);
    float pen = o.align == TextAlign::Left     ? 0
                : o.align == TextAlign::Center ? (o.width - l.width) * 0.5f
                                               : o.width - l.width;
    for (size_t i = l.begin; i < l.end; ++i) {
      float k = scale(i);
      if (i > l.begin) pen += font.Kerning(items[i - 1].c, items[i].c) * k;
      const GlyphInfo& g = font.Glyph(items[i].c);
      // Glyphs with an empty box, such as blanks, only move the pen.
      if (g.x1 > g.x0) {
        PlacedGlyph p;
        p.quad = Rect(pen + g.x0 * k, baseline + g.y0 * k, (g.x1 - g.x0) * k, (g.y1 - g.y0) * k);
        p.u0 = g.u0, p.v0 = g.v0, p.u1 = g.u1, p.v1 = g.v1;
        p.style = runs[items[i].run].style;
        out.glyphs.push_back(p);
      }
      pen += g.advance * k;
    }
    y -= line_height(l);
  }
  out.lines = static_cast<int>(lines.size());
  out.width = block_w;
  out.height = block_h;
  return out;
}

}  // namespace zl
