#pragma once
// The renderer's painter for flat things: coloured triangles, sprite images and text glyphs,
// collected in one vertex list and drawn with one shader (sprites on texture unit 0, the font's
// atlas on unit 1). Used for the UI, in screen pixels (overlay canvases) or in the world
// (world-space canvases).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/font.h"
#include "platform/render/gl.h"

namespace zl {

class Graphic;

class UiPainter {
 public:
  // Takes over `program`, made by BuildShader.
  explicit UiPainter(GLuint program);
  ~UiPainter();
  static GLuint BuildShader();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  struct Vertex {
    Vec3 position;
    Vec2 uv;
    Color color;
  };
  // Triangles (three vertices each) of flat colour, or over the sprite's image when
  // `sprite` names one ("" for none).
  void Triangles(const std::vector<Vertex>& vertices, const std::string& sprite = "");
  // The glyphs of a laid-out text; `place` maps a point of the text's rectangle (pixels
  // from its bottom left) to the painter's space.
  void Glyphs(const TextLayout& layout, const std::function<Vec3(Vec2)>& place, float alpha = 1);
  // A graphic of the UI toolkit: its mesh (images with their sprites and fills, panels) or
  // its text, placed by its layout in screen pixels or in the world.
  void Paint(Graphic& graphic);
  // Draws everything added since the last flush with `view_proj`, then forgets it. It is
  // tested against what the 3D pass left in the depth buffer (one pipeline state for all the
  // UI: a software renderer compiles the shader anew for each); screen canvases lie on the
  // near plane.
  void Flush(const Mat4& view_proj);
  int quads() const { return quads_; }
  void ResetStats() { quads_ = 0; }

 private:
  enum Mode { kColour = 0, kSprite = 1, kGlyph = 2 };
  struct GpuVertex {
    float x, y, z, u, v, r, g, b, a, mode, edge;
  };
  struct Run {  // consecutive vertices drawn with one sprite
    GLuint sprite;
    size_t begin, count;
  };
  void Push(const GpuVertex& v, GLuint sprite);  // 0: a vertex that needs no sprite
  GLuint SpriteTexture(const std::string& name);
  // Rows of the atlas texture for a font whose atlas has `font_rows`: a power of two.
  static int AtlasTextureRows(int font_rows);
  void SyncAtlas();                          // makes the atlas texture the first time, and again as the font grows
  void UploadAtlasRows(int begin, int end);  // rows [begin, end) of the font's atlas

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, atlas_ = 0, white_ = 0;
  int atlas_rows_ = 0;  // of the atlas texture
  size_t capacity_ = 0;
  std::vector<GpuVertex> vertices_;
  std::vector<Run> runs_;
  std::unordered_map<std::string, GLuint> sprites_;  // 0: could not be loaded
  std::shared_ptr<Font> font_;
  int quads_ = 0;
};

}  // namespace zl
