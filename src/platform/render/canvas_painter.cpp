// The UI toolkit's graphics, as the renderer's painter draws them.
#include <algorithm>

#include "platform/render/ui_painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace zl {
namespace {

// The default case covers the three anchors of the centre column.
TextAlign HorizontalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return TextAlign::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return TextAlign::Right;
    default:
      return TextAlign::Center;
  }
}

TextVAlign VerticalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      return TextVAlign::Top;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return TextVAlign::Bottom;
    default:
      return TextVAlign::Middle;
  }
}

}  // namespace

// Text is laid out here and drawn as glyph quads; any other graphic fills a mesh that is drawn as
// triangles. Both work in the graphic's own rectangle first, and layout.ToWorld then carries each
// point into the world.
void UiPainter::Paint(Graphic& graphic) {
  UiLayout layout = graphic.Layout();
  if (auto* text = dynamic_cast<TextBase*>(&graphic)) {
    // Without a font, text is skipped while other graphics still draw.
    if (!font_) return;
    std::vector<TextSpan> spans;
    for (const TextRun& r : text->Runs())
      spans.push_back(TextSpan{DecodeUtf8(r.text), TextStyle{r.color, r.size, r.bold, r.italic}});
    TextLayoutOptions o;
    o.width = layout.rect.width;
    o.height = layout.rect.height;
    o.align = HorizontalOf(text->alignment);
    o.valign = VerticalOf(text->alignment);
    TextLayout tl = LayoutText(*font_, spans, o);
    const Color sc = text->shadowColor;
    // The shadow reuses the finished layout, so its glyphs match the text's exactly, and it goes
    // in first so that the text covers it. Its alpha is multiplied by each glyph's: a shadow of
    // 0.5 under text faded to 0.4 draws at 0.2, so both fade together.
    if (sc.a > 0) {
      TextLayout shadow = tl;
      for (PlacedGlyph& g : shadow.glyphs) g.style.color = {sc.r, sc.g, sc.b, sc.a * g.style.color.a};
      const Vec2 d = text->shadowOffset;
      Glyphs(shadow, [&](Vec2 p) { return layout.ToWorld({layout.rect.x + p.x + d.x, layout.rect.y + p.y + d.y}); });
    }
    Glyphs(tl, [&](Vec2 p) { return layout.ToWorld({layout.rect.x + p.x, layout.rect.y + p.y}); });
    return;
  }
  VertexHelper mesh;
  graphic.PopulateMesh(mesh);
  // A graphic wholly transparent (the fade's panel between fades, over the whole screen) would
  // only cost a pass of blending over every pixel.
  if (std::all_of(mesh.vertices().begin(), mesh.vertices().end(), [](const UIVertex& v) { return v.color.a <= 0; }))
    return;
  std::vector<Vertex> tris;
  tris.reserve(mesh.indices().size());
  for (uint32_t i : mesh.indices()) {
    if (i >= mesh.vertices().size()) continue;  // a custom graphic's bad index
    const UIVertex& v = mesh.vertices()[i];
    tris.push_back(Vertex{layout.ToWorld(v.position), v.uv, v.color});
  }
  // Skipped indices can leave a count that is no multiple of three: 7 vertices are cut to 6.
  tris.resize(tris.size() / 3 * 3);
  auto* image = dynamic_cast<Image*>(&graphic);
  Triangles(tris, image && image->sprite ? image->sprite->name : std::string());
}

}  // namespace zl
