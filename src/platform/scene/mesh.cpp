#include "platform/scene/mesh.h"

#include <cmath>
#include <map>

#include "platform/core/engine.h"

namespace zl {
namespace {

// Meshes the game adds under a name of its own, next to the built-in primitives.
std::map<std::string, std::shared_ptr<const Mesh>>& NamedMeshes() {
  static std::map<std::string, std::shared_ptr<const Mesh>> meshes;
  return meshes;
}

void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {a, b, c, d});
  m.normals.insert(m.normals.end(), {n, n, n, n});
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::shared_ptr<Mesh> MakeBox() {
  auto m = std::make_shared<Mesh>();
  const float h = 0.5f;
  // Each face: four corners clockwise seen from outside.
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
      // A cone's tip closes the quad into one triangle.
      if (r0 > 0) m->indices.insert(m->indices.end(), {base, base + 2, base + 1});
      if (r1 > 0) m->indices.insert(m->indices.end(), {base, base + 3, base + 2});
    }
    auto cap = [&](float r, float y, Vec3 n, bool flip) {
      auto base = static_cast<uint32_t>(m->vertices.size());
      m->vertices.insert(m->vertices.end(), {Vec3{0, y, 0}, d0 * r + Vec3{0, y, 0}, d1 * r + Vec3{0, y, 0}});
      m->normals.insert(m->normals.end(), {n, n, n});
      m->uv.insert(m->uv.end(),
                   {{0.5f, 0.5f}, {0.5f + d0.x * 0.5f, 0.5f + d0.z * 0.5f}, {0.5f + d1.x * 0.5f, 0.5f + d1.z * 0.5f}});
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
  // Each cell between two rings is two triangles; at the poles one of them has no area
  // and is left out.
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      if (r > 0) m->indices.insert(m->indices.end(), {a, b, a + 1});
      if (r < rings - 1) m->indices.insert(m->indices.end(), {a + 1, b, b + 1});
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
  if (name == "box") return box;
  if (name == "plane") return plane;
  if (name == "cylinder") return cylinder;
  if (name == "cone") return cone;
  if (name == "disc") return disc;
  if (name == "sphere") return sphere;
  auto named = NamedMeshes().find(name);
  return named == NamedMeshes().end() ? nullptr : named->second;
}

void Mesh::Register(const std::string& name, std::shared_ptr<const Mesh> mesh) {
  NamedMeshes()[name] = std::move(mesh);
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
  std::optional<std::string> name = ReadJsonOptionalString(j, ctx, "a mesh name");
  if (!name) {
    v = nullptr;
    return;
  }
  v = Mesh::Primitive(*name);
  if (!v)
    ctx.Fail("unknown mesh \"" + *name + "\" (box, cylinder, sphere, plane, disc, cone or one the game registers)");
}

void FieldCodec<StencilUse>::Read(const Json& j, StencilUse& v, const LoadContext& ctx) {
  const std::string s = ReadJsonString(j, ctx, "a stencil use");
  if (s == "None")
    v = StencilUse::None;
  else if (s == "Mark")
    v = StencilUse::Mark;
  else if (s == "Inside")
    v = StencilUse::Inside;
  else
    ctx.Fail("unknown stencil use \"" + s + "\" (None, Mark or Inside)");
}

ZL_REGISTER(MeshFilter) { t.Field("mesh", &MeshFilter::mesh); }

ZL_REGISTER(MeshRenderer) {
  t.Field("color", &MeshRenderer::color);
  t.Field("unlit", &MeshRenderer::unlit);
  t.Field("cast_shadow", &MeshRenderer::cast_shadow);
  t.Field("stencil", &MeshRenderer::stencil);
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
