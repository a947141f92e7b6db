#include "platform/scene/mesh.h"

#include <cmath>

#include "platform/core/engine.h"

namespace zl {
namespace {

void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {a, b, c, d});
  m.normals.insert(m.normals.end(), {n, n, n, n});
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

std::shared_ptr<Mesh> MakeBox() {
  auto m = std::make_shared<Mesh>();
  const float h = 0.5f;
  // Each face: four corners counter-clockwise seen from outside (left-handed: clockwise).
  AddQuad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  AddQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
  AddQuad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
  AddQuad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  AddQuad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>();
  AddQuad(*m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
  return m;
}

// A ring of `segments` around y from radius r0 at y0 to r1 at y1, with optional caps.
std::shared_ptr<Mesh> MakeRevolved(float r0, float y0, float r1, float y1, bool cap0, bool cap1, int segments) {
  auto m = std::make_shared<Mesh>();
  float slope = (r0 - r1) / (y1 - y0);
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
    Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
    if (y1 != y0) {
      auto base = static_cast<uint32_t>(m->vertices.size());
      Vec3 n0 = Vec3{d0.x, slope, d0.z}.Normalized(), n1 = Vec3{d1.x, slope, d1.z}.Normalized();
      m->vertices.insert(m->vertices.end(), {d0 * r0 + Vec3{0, y0, 0}, d1 * r0 + Vec3{0, y0, 0},
                                             d1 * r1 + Vec3{0, y1, 0}, d0 * r1 + Vec3{0, y1, 0}});
      m->normals.insert(m->normals.end(), {n0, n1, n1, n0});
      float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
      m->uv.insert(m->uv.end(), {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}});
      m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto cap = [&](float r, float y, Vec3 n, bool flip) {
      auto base = static_cast<uint32_t>(m->vertices.size());
      m->vertices.insert(m->vertices.end(), {Vec3{0, y, 0}, d0 * r + Vec3{0, y, 0}, d1 * r + Vec3{0, y, 0}});
      m->normals.insert(m->normals.end(), {n, n, n});
      m->uv.insert(m->uv.end(), {{0.5f, 0.5f}, {0.5f + d0.x * 0.5f, 0.5f + d0.z * 0.5f}, {0.5f + d1.x * 0.5f, 0.5f + d1.z * 0.5f}});
      if (flip)
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
      else
        m->indices.insert(m->indices.end(), {base, base + 2, base + 1});
    };
    if (cap0 && r0 > 0) cap(r0, y0, {0, -1, 0}, true);
    if (cap1 && r1 > 0) cap(r1, y1, {0, 1, 0}, false);
  }
  return m;
}

std::shared_ptr<Mesh> MakeSphere(int rings, int segments) {
  auto m = std::make_shared<Mesh>();
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings;
    float phi = kPi * v;
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float th = 2 * kPi * u;
      Vec3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
      m->vertices.push_back(n * 0.5f);
      m->normals.push_back(n);
      m->uv.push_back({u, v});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      m->indices.insert(m->indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  return m;
}

// One flat-shaded face of a blade, from base corner p0 to base corner p1 and up to the tip.
void AddBladeFace(Mesh& m, Vec3 p0, Vec3 p1, Vec3 tip) {
  Vec3 n = Cross(tip - p0, p1 - p0).Normalized();
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {p0, p1, tip});
  m.normals.insert(m.normals.end(), {n, n, n});
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {0.5f, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A blade standing at (x, z) on y = -0.5: a three-sided pyramid of base radius `r` and
// height `h`, its tip leaning `lean` units toward `yaw` (radians).
void AddBlade(Mesh& m, float x, float z, float r, float h, float yaw, float lean) {
  const Vec3 tip{x + std::cos(yaw) * lean, -0.5f + h, z + std::sin(yaw) * lean};
  for (int i = 0; i < 3; ++i) {
    float a0 = yaw + 2 * kPi * i / 3, a1 = yaw + 2 * kPi * (i + 1) / 3;
    AddBladeFace(m, {x + r * std::cos(a0), -0.5f, z + r * std::sin(a0)}, {x + r * std::cos(a1), -0.5f, z + r * std::sin(a1)},
                 tip);
  }
}

// A grass blade: a three-sided pyramid, its base a triangle on y = -0.5 inside the circle of
// radius 0.5, its tip at y = 0.5. Flat-shaded faces, no base (it stands on the ground).
std::shared_ptr<Mesh> MakeBlade() {
  auto m = std::make_shared<Mesh>();
  AddBlade(*m, 0, 0, 0.5f, 1, 0, 0);
  return m;
}

// A tuft of grass: five blades of different heights leaning outward, in one mesh so that a
// lawn of tufts is one copy per tuft. Inside the unit cube, standing on y = -0.5.
std::shared_ptr<Mesh> MakeTuft() {
  auto m = std::make_shared<Mesh>();
  AddBlade(*m, 0, 0, 0.12f, 1, 0.3f, 0.05f);
  for (int i = 0; i < 4; ++i) {
    float yaw = 0.6f + i * (kPi / 2);
    float d = 0.2f;
    AddBlade(*m, std::cos(yaw) * d, std::sin(yaw) * d, 0.1f, 0.62f + 0.1f * (i % 2), yaw, 0.16f);
  }
  return m;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Primitive(const std::string& name) {
  static const auto box = MakeBox();
  static const auto plane = MakePlane();
  static const auto cylinder = MakeRevolved(0.5f, -0.5f, 0.5f, 0.5f, true, true, 24);
  static const auto cone = MakeRevolved(0.5f, -0.5f, 0.0f, 0.5f, true, false, 24);
  static const auto disc = MakeRevolved(0.5f, 0.0f, 0.5f, 0.0f, false, true, 32);
  static const auto sphere = MakeSphere(12, 18);
  static const auto blade = MakeBlade();
  static const auto tuft = MakeTuft();
  if (name == "box") return box;
  if (name == "plane") return plane;
  if (name == "cylinder") return cylinder;
  if (name == "cone") return cone;
  if (name == "disc") return disc;
  if (name == "sphere") return sphere;
  if (name == "blade") return blade;
  if (name == "tuft") return tuft;
  return nullptr;
}

void Mesh::ComputeBounds(Vec3& mn, Vec3& mx) const {
  if (vertices.empty()) {
    mn = mx = {};
    return;
  }
  mn = mx = vertices[0];
  for (const Vec3& v : vertices) {
    mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
    mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
  }
}

void FieldCodec<MeshPtr>::Read(const Json& j, MeshPtr& v, const LoadContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) ctx.Fail(std::string("expected a mesh name, got ") + JsonTypeName(j));
  v = Mesh::Primitive(j.get<std::string>());
  if (!v) ctx.Fail("unknown mesh \"" + j.get<std::string>() + "\" (box, cylinder, sphere, plane, disc, cone)");
}

ZL_REGISTER(MeshFilter) { t.Field("mesh", &MeshFilter::mesh); }

ZL_REGISTER(MeshRenderer) {
  t.Field("color", &MeshRenderer::color);
  t.Field("unlit", &MeshRenderer::unlit);
  t.Field("cast_shadow", &MeshRenderer::cast_shadow);
}

ZL_REGISTER(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("nearClip", &Camera::nearClip);
  t.Field("farClip", &Camera::farClip);
  t.Field("rect", &Camera::rect);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("depth", &Camera::depth);
  t.Field("main", &Camera::main);
}

Camera* Camera::Main() {
  std::vector<Camera*> all;
  for (const auto& r : Engine::Current().roots()) r->GetComponentsInChildren<Camera>(all, false);
  Camera* best = nullptr;
  for (Camera* c : all) {
    if (!c->IsActiveAndEnabled()) continue;
    if (!best || (c->main && !best->main) || (c->main == best->main && c->depth >= best->depth)) best = c;
  }
  return best;
}

}  // namespace zl
