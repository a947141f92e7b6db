#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/fields.h"
#include "platform/ui/canvas.h"

namespace zl {

ZL_REGISTER(Graphic) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

ZL_REGISTER(Image) {
  t.Base<Graphic>();
  t.Field("sprite", &Image::sprite);
  t.Field("imageType", &Image::type);  // "type" names the component itself in scene data
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

void VertexHelper::AddQuad(Rect r, Color color, Rect uv) {
  auto base = static_cast<uint32_t>(vertices_.size());
  AddVert({r.x, r.y}, color, {uv.x, uv.y});
  AddVert({r.x, r.yMax()}, color, {uv.x, uv.yMax()});
  AddVert({r.xMax(), r.yMax()}, color, {uv.xMax(), uv.yMax()});
  AddVert({r.xMax(), r.y}, color, {uv.xMax(), uv.y});
  // Counter-clockwise seen from the front (y up).
  AddTriangle(base, base + 2, base + 1);
  AddTriangle(base, base + 3, base + 2);
}

Canvas* Graphic::canvas() const { return node()->GetComponentInParent<Canvas>(); }

void Graphic::OnPopulateMesh(VertexHelper* vh) {
  if (!vh) return;
  vh->Clear();
  vh->AddQuad(Layout().rect, DrawColor());
}

// ---- Image ----

float Image::DrawnFill() const {
  if (!(fillAmount > 0)) return 0;  // also a value that is not a number
  return std::min(fillAmount, 1.0f);
}

namespace {

// A fan from the rectangle's centre sweeping `fill` of a turn from `origin`.
void AddRadialFill(VertexHelper& vh, Rect r, Color color, float fill, int32_t origin, bool clockwise) {
  constexpr float kTurn = 2 * kPi;
  const float start = (((origin % 4) + 4) % 4 - 1) * (kPi / 2);  // bottom, right, top, left
  const float dir = clockwise ? -1.0f : 1.0f;
  const float sweep = fill * kTurn;
  std::vector<float> steps{0};  // angles travelled from the start, in sweep direction
  for (int k = 0; k < 4; ++k) {
    float corner = kPi / 4 + k * (kPi / 2);
    float along = std::fmod(dir * (corner - start) + 2 * kTurn, kTurn);
    if (along > 0 && along < sweep) steps.push_back(along);
  }
  std::sort(steps.begin(), steps.end());
  steps.push_back(sweep);

  Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
  auto base = static_cast<uint32_t>(vh.currentVertCount());
  vh.AddVert(centre, color, {0.5f, 0.5f});
  for (float along : steps) {
    float a = start + dir * along;
    float cx = std::cos(a), cy = std::sin(a);
    float m = std::max(std::abs(cx), std::abs(cy));
    Vec2 sq{cx / m, cy / m};  // on the square [-1, 1]^2
    vh.AddVert({centre.x + sq.x * r.width / 2, centre.y + sq.y * r.height / 2}, color,
               {(sq.x + 1) / 2, (sq.y + 1) / 2});
  }
  for (uint32_t i = 1; i < steps.size(); ++i) {  // point i to point i + 1
    if (clockwise)
      vh.AddTriangle(base, base + i + 1, base + i);
    else
      vh.AddTriangle(base, base + i, base + i + 1);
  }
}

// Nine quads over `r`: corners of `corner` canvas units showing `edge` of the sprite's
// texture at each side, stretched edges and middle. The corners shrink on a rectangle too
// small for them.
void AddSliced(VertexHelper& vh, Rect r, Color color, float corner, float edge) {
  corner = std::max(0.0f, std::min({corner, r.width / 2, r.height / 2}));
  const float xs[4] = {r.x, r.x + corner, r.xMax() - corner, r.xMax()};
  const float ys[4] = {r.y, r.y + corner, r.yMax() - corner, r.yMax()};
  const float uv[4] = {0, edge, 1 - edge, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      vh.AddQuad(Rect(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), color,
                 Rect(uv[i], uv[j], uv[i + 1] - uv[i], uv[j + 1] - uv[j]));
    }
}

}  // namespace

void Image::OnPopulateMesh(VertexHelper* vh) {
  if (!vh) return;
  vh->Clear();
  Rect r = Layout().rect;
  Color c = DrawColor();
  const bool bordered = sprite && sprite->border > 0 && sprite->size > 0;
  const float corner = bordered && pixelsPerUnitMultiplier > 0 ? sprite->border / pixelsPerUnitMultiplier : 0;
  const float edge = bordered ? static_cast<float>(sprite->border) / sprite->size : 0;
  // A part of the rectangle, sliced when the sprite has a border, else with its share of the texture.
  auto part = [&](Rect p, Rect uv) {
    if (bordered)
      AddSliced(*vh, p, c, corner, edge);
    else
      vh->AddQuad(p, c, uv);
  };
  if (type == ImageType::Sliced) {
    part(r, Rect(0, 0, 1, 1));
    return;
  }
  if (type != ImageType::Filled) {
    vh->AddQuad(r, c);
    return;
  }
  float f = DrawnFill();
  if (f <= 0) return;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      if (fillOrigin == 1)
        part(Rect(r.x + r.width * (1 - f), r.y, r.width * f, r.height), Rect(1 - f, 0, f, 1));
      else
        part(Rect(r.x, r.y, r.width * f, r.height), Rect(0, 0, f, 1));
      return;
    case FillMethod::Vertical:
      if (fillOrigin == 1)
        part(Rect(r.x, r.y + r.height * (1 - f), r.width, r.height * f), Rect(0, 1 - f, 1, f));
      else
        part(Rect(r.x, r.y, r.width, r.height * f), Rect(0, 0, 1, f));
      return;
    case FillMethod::Radial360:
      AddRadialFill(*vh, r, c, f, fillOrigin, fillClockwise);
      return;
  }
}

}  // namespace zl
