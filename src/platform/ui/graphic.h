#pragma once
// Graphics: what a canvas draws and what the pointer hits.
//
// A Graphic has a colour, a raycast-target flag and a mesh that it builds on request: the
// renderer calls PopulateMesh with a VertexHelper and draws the triangles, whose positions
// are in the graphic's own rectangle space (UiLayout::ToScreen / ToWorld take them further).
// Derived graphics override OnPopulateMesh; the default is one quad over the rectangle.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/enums.h"
#include "platform/ui/rect.h"
#include "platform/ui/sprite.h"

namespace zl {

constexpr Color MulColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct UIVertex {
  Vec2 position;  // own rectangle space
  Color color;
  Vec2 uv;  // 0..1 over the sprite
};

class VertexHelper {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(Vec2 position, Color color, Vec2 uv) { vertices_.push_back({position, color, uv}); }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }
  // Two triangles over `r`, with texture coordinates `uv` (x, y, width, height in 0..1).
  void AddQuad(Rect r, Color color, Rect uv = {0, 0, 1, 1});
  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<uint32_t> indices_;
};

class Graphic : public Component {
  ZL_COMPONENT(Graphic)
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  UiLayout Layout() const { return ComputeUiLayout(node()); }
  // The nearest canvas above (or on) the graphic's node; null outside every canvas.
  class Canvas* canvas() const;
  // The colour to draw with: `color` times the tint of a button that uses this graphic.
  Color DrawColor() const { return MulColor(color, tint_); }
  void SetTint(Color tint) { tint_ = tint; }
  Color tint() const { return tint_; }
  // Fills `vh` with this graphic's triangles (clearing it first).
  void PopulateMesh(VertexHelper& vh) { OnPopulateMesh(&vh); }

 protected:
  Graphic() = default;
  // Builds the mesh; `vh` may be null when there is nothing to fill.
  virtual void OnPopulateMesh(VertexHelper* vh);

 private:
  Color tint_ = Color::White();
};

// An image: a sprite (or a flat colour when none is named), drawn whole or filled in part.
// "Sliced" keeps the sprite's border (the round corners of "rounded") at its size and
// stretches the middle; a horizontal or vertical fill of a sprite with a border is drawn
// sliced over the filled part, so a bar keeps its round ends.
class Image : public Graphic {
  ZL_COMPONENT(Image)
 public:
  enum class ImageType : int32_t { Simple = 0, Sliced = 1, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 4 };
  // Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
  // Radial360 0 bottom, 1 right, 2 top, 3 left.

  SpriteRef sprite;  // none draws the colour alone
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int32_t fillOrigin = 0;
  // Kept as given (a bar may be handed 1.2); drawing clamps it into [0, 1] and treats a value
  // that is not a number as 0.
  float fillAmount = 1;
  bool fillClockwise = true;
  // Canvas units per sprite texel are 1 / this: 2 halves the border of a sliced image.
  float pixelsPerUnitMultiplier = 1;

  float DrawnFill() const;

 protected:
  void OnPopulateMesh(VertexHelper* vh) override;
};

template <>
struct FieldCodec<Image::ImageType> : NamedEnumCodec<Image::ImageType, FieldCodec<Image::ImageType>> {
  static constexpr NamedEnumEntry<Image::ImageType> names[] = {
      {"Simple", Image::ImageType::Simple}, {"Sliced", Image::ImageType::Sliced}, {"Filled", Image::ImageType::Filled}};
};
template <>
struct FieldCodec<Image::FillMethod> : NamedEnumCodec<Image::FillMethod, FieldCodec<Image::FillMethod>> {
  static constexpr NamedEnumEntry<Image::FillMethod> names[] = {{"Horizontal", Image::FillMethod::Horizontal},
                                                                {"Vertical", Image::FillMethod::Vertical},
                                                                {"Radial360", Image::FillMethod::Radial360}};
};

}  // namespace zl
