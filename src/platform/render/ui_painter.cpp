#include "platform/render/ui_painter.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/assets.h"
#include "platform/ui/sprite.h"

namespace zl {
namespace {

const char* kUiVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_mode;  // x: 0 colour, 1 sprite, 2 glyph; y: the glyph's outline value
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
flat out vec2 v_mode;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_mode = a_mode;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
flat in vec2 v_mode;
uniform sampler2D u_texture;  // the sprite (white under flat colour)
uniform sampler2D u_glyphs;   // the font's atlas
uniform float u_atlas_v_scale;  // glyphs' v are of the font's full atlas height; the texture holds its used rows
out vec4 frag_color;
void main() {
  if (v_mode.x < 0.5) {
    frag_color = v_color;
  } else if (v_mode.x < 1.5) {
    frag_color = texture(u_texture, v_uv) * v_color;
  } else {
    // Distance-field glyph: the outline sits at v_mode.y; the edge is one screen pixel soft
    // at any size.
    float d = texture(u_glyphs, vec2(v_uv.x, v_uv.y * u_atlas_v_scale)).r;
    float w = max(fwidth(d) * 0.75, 0.002);
    frag_color = vec4(v_color.rgb, v_color.a * smoothstep(v_mode.y - w, v_mode.y + w, d));
  }
}
)";

constexpr float kOutline = 128.0f / 255.0f;
constexpr float kBoldOutline = kOutline - 0.075f;  // about a pixel thicker at the base size

// The next smaller mipmap level of an RGBA image: each texel the mean of the (up to) 2 x 2
// texels it covers.
std::vector<uint8_t> HalveRgba(const uint8_t* px, int w, int h, int& out_w, int& out_h) {
  // An odd size rounds down, so the last column or row is left out: width 5 gives 2 texels, made
  // from columns 0 to 3.
  out_w = std::max(1, w / 2);
  out_h = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(out_w) * out_h * 4);
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp only matters for an image one texel wide or high: that texel is then
            // counted twice, so the divisor stays 4.
            int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
            sum += px[(static_cast<size_t>(sy) * w + sx) * 4 + c];
          }
        out[(static_cast<size_t>(y) * out_w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  return out;
}

// A texture of `pixels`; RGBA ones with `mipmaps` get their smaller levels made here once,
// which costs far less than the driver's mipmap generation (a software renderer compiles
// shaders for it at start-up).
GLuint MakeTexture(int w, int h, GLenum format, const void* pixels, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed; the default alignment of 4 would misread one-byte texels whenever the
  // width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  // HalveRgba reads four bytes a texel, so a GL_RED texture gets no smaller levels.
  mipmaps = mipmaps && format == GL_RGBA;
  if (mipmaps) {
    std::vector<uint8_t> level;
    const auto* from = static_cast<const uint8_t*>(pixels);
    // Runs down to 1 x 1, since a mipmapped texture is incomplete without its full chain: 128 x
    // 128 gets levels 1 to 7.
    for (int i = 1; w > 1 || h > 1; ++i) {
      int nw = 0, nh = 0;
      // `from` may point into `level`; that works because the new image is finished before the
      // assignment replaces the old one.
      level = HalveRgba(from, w, h, nw, nh);
      w = nw, h = nh;
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
      from = level.data();
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// The built-in round sprites, drawn here so that gauges and round buttons need no files:
// "circle" a filled disc, "ring" a ring a sixth of the radius thick.
std::vector<uint8_t> RoundSprite(int size, bool ring) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
  float c = size * 0.5f, r = size * 0.5f - 1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      float a = Clamp01(r - d + 0.5f);
      if (ring) a = std::min(a, Clamp01(d - r * (5.0f / 6) + 0.5f));
      px[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return px;
}

// "rounded": a square whose corners are quarter circles of `radius` texels.
std::vector<uint8_t> RoundedSprite(int size, int radius) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
  const float r = static_cast<float>(radius);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distance outside the inner square whose rounding makes the corners.
      float dx = std::max(0.0f, std::abs(x + 0.5f - size * 0.5f) - (size * 0.5f - r));
      float dy = std::max(0.0f, std::abs(y + 0.5f - size * 0.5f) - (size * 0.5f - r));
      float a = Clamp01(r - std::hypot(dx, dy) + 0.5f);
      px[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return px;
}

}  // namespace

GLuint UiPainter::BuildShader() { return BuildProgram("ui", kUiVertex, kUiFragment); }

UiPainter::UiPainter(GLuint program) : program_(program) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(GpuVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, mode)));
  glBindVertexArray(0);
  // Mipmapped like the sprites: a software renderer compiles the shader anew for each kind
  // of texture it meets, so every sprite, and white, is of one kind.
  const uint8_t white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  white_ = MakeTexture(2, 2, GL_RGBA, white, true);
  font_ = Font::Default();
}

UiPainter::~UiPainter() {
  glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteTextures(1, &white_);
  if (atlas_) glDeleteTextures(1, &atlas_);
  for (auto& [name, t] : sprites_)
    if (t) glDeleteTextures(1, &t);
}

void UiPainter::Push(const GpuVertex& v, GLuint sprite) {
  // Flat colour and glyphs go with whatever sprite the run has.
  if (runs_.empty() || (sprite && runs_.back().sprite && runs_.back().sprite != sprite))
    runs_.push_back(Run{sprite, vertices_.size(), 0});
  if (sprite && !runs_.back().sprite) runs_.back().sprite = sprite;
  vertices_.push_back(v);
  ++runs_.back().count;
}

// Returns 0 for an image that cannot be loaded. That result is cached too, so the file search and
// the error message happen once per name.
GLuint UiPainter::SpriteTexture(const std::string& name) {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second;
  GLuint t = 0;
  if (name == "circle" || name == "ring") {
    auto px = RoundSprite(128, name == "ring");
    t = MakeTexture(128, 128, GL_RGBA, px.data(), true);
  } else if (name == "rounded") {
    auto px = RoundedSprite(kRoundedSpriteSize, kRoundedSpriteRadius);
    t = MakeTexture(kRoundedSpriteSize, kRoundedSpriteSize, GL_RGBA, px.data(), true);
  } else {
    // An image asset: the name as given, with ".png" added, or in sprites/.
    std::filesystem::path file;
    for (const std::string& candidate : {name, name + ".png", "sprites/" + name, "sprites/" + name + ".png"})
      if (file.empty()) file = Assets::Resolve(candidate);
    int w = 0, h = 0, n = 0;
    // The 4 makes stb expand every image to RGBA, whatever its file holds.
    unsigned char* px = file.empty() ? nullptr : stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (px) {
      t = MakeTexture(w, h, GL_RGBA, px, true);
      stbi_image_free(px);
    } else {
      Log::Error("sprite \"" + name + "\" " + (file.empty() ? "is not among the assets" : "is not a readable image") +
                 "; it is drawn in its colour alone");
    }
  }
  sprites_[name] = t;
  return t;
}

void UiPainter::Triangles(const std::vector<Vertex>& vs, const std::string& sprite) {
  GLuint texture = sprite.empty() ? 0 : SpriteTexture(sprite);
  float mode = texture ? kSprite : kColour;
  for (const Vertex& v : vs)
    Push(GpuVertex{v.position.x, v.position.y, v.position.z, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a,
                   mode, 0},
         texture);
  quads_ += static_cast<int>(vs.size() / 6);
}

void UiPainter::Glyphs(const TextLayout& layout, const std::function<Vec3(Vec2)>& place, float alpha) {
  if (!font_ || layout.glyphs.empty()) return;
  for (const PlacedGlyph& g : layout.glyphs) {
    const Rect& q = g.quad;
    // Slanted for italics: the top leans right by a fifth of the height.
    float lean = g.style.italic ? q.height * 0.2f : 0;
    Vec3 bl = place({q.x, q.y}), br = place({q.xMax(), q.y});
    Vec3 tl = place({q.x + lean, q.yMax()}), tr = place({q.xMax() + lean, q.yMax()});
    Color c = g.style.color;
    float edge = g.style.bold ? kBoldOutline : kOutline;
    auto v = [&](Vec3 p, float u, float t) {
      return GpuVertex{p.x, p.y, p.z, u, t, c.r, c.g, c.b, c.a * alpha, kGlyph, edge};
    };
    // v0 is the glyph's top row in the atlas.
    for (const GpuVertex& gv : {v(bl, g.u0, g.v1), v(tl, g.u0, g.v0), v(tr, g.u1, g.v0), v(bl, g.u0, g.v1),
                                v(tr, g.u1, g.v0), v(br, g.u1, g.v1)})
      Push(gv, 0);
    ++quads_;
  }
}

void UiPainter::UploadAtlasRows(int begin, int end) {
  if (end <= begin) return;
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, Font::kAtlasSize, end - begin, GL_RED, GL_UNSIGNED_BYTE,
                  font_->atlas().data() + static_cast<size_t>(begin) * Font::kAtlasSize);
}

int UiPainter::AtlasTextureRows(int font_rows) {
  int rows = 1;
  while (rows < font_rows && rows < Font::kAtlasSize) rows *= 2;
  return rows;
}

void UiPainter::SyncAtlas() {
  // The texture holds the rows the font's glyphs reach, in the smallest power-of-two height
  // that fits them (a driver clears and keeps every row of a texture, and most of the font's
  // rows stay blank): the glyphs' v, fractions of the font's full height, are scaled to it
  // by a power of two, which is exact. Made before the first text, and made taller as the
  // font grows, so that the shader always meets the same kind of atlas.
  const int rows = font_ ? AtlasTextureRows(font_->atlasRows()) : 1;
  if (!atlas_ || rows > atlas_rows_) {
    if (atlas_) glDeleteTextures(1, &atlas_);
    atlas_rows_ = rows;
    atlas_ = MakeTexture(font_ ? Font::kAtlasSize : 1, rows, GL_RED, nullptr, false);
    if (font_) UploadAtlasRows(0, font_->atlasRows());
  } else if (font_ && font_->dirtyEnd() > font_->dirtyBegin()) {
    UploadAtlasRows(font_->dirtyBegin(), font_->dirtyEnd());
  }
  if (font_) font_->ClearDirty();
}

void UiPainter::Flush(const Mat4& view_proj) {
  if (vertices_.empty()) return;
  SyncAtlas();
  glUseProgram(program_);
  glUniformMatrix4fv(glGetUniformLocation(program_, "u_view_proj"), 1, GL_FALSE, view_proj.m);
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  glUniform1i(glGetUniformLocation(program_, "u_glyphs"), 1);
  glUniform1f(glGetUniformLocation(program_, "u_atlas_v_scale"),
              static_cast<float>(font_ ? Font::kAtlasSize : 1) / static_cast<float>(atlas_rows_));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = vertices_.size() * sizeof(GpuVertex);
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glActiveTexture(GL_TEXTURE0);
  for (const Run& r : runs_) {
    glBindTexture(GL_TEXTURE_2D, r.sprite ? r.sprite : white_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.begin), static_cast<GLsizei>(r.count));
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  vertices_.clear();
  runs_.clear();
}

}  // namespace zl
