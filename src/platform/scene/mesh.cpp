/*
 * Generates the built-in primitive meshes, finds meshes by name for scene data, and connects the
 * mesh and camera components to the RenderScene. A setter, a new mesh or a moved node ends in
 * Changed(), which only queues the renderer with the scene it has joined; the scene reads the new
 * state when it syncs. A disabled renderer has no scene, so changes made meanwhile are read once
 * it joins again. Cameras stand in a plain list there, from which the main one is chosen on each
 * request.
 */
#include "platform/scene/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/scene/render_scene.h"

namespace zl {
namespace {

// Meshes the game adds under a name of its own, next to the built-in primitives.
std::map<std::string, std::shared_ptr<const Mesh>>& NamedMeshes() {
  static std::map<std::string, std::shared_ptr<const Mesh>> meshes;
  return meshes;
}

// The corners go round clockwise seen from the side `n` points to, and the triangles a b c and a c
// d keep that order. Corners are not shared between quads, which gives each face its own flat
// normal.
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

// A ring of `segments` around y from radius r0 at y0 to r1 at y1, with optional caps. Neighbouring
// quads share their edge's vertices and a cap's triangles its centre and rim (a cylinder is 102
// vertices rather than 240: the renderer shades each vertex of each copy).
std::shared_ptr<Mesh> MakeRevolved(float r0, float y0, float r1, float y1, bool cap0, bool cap1, int segments) {
  auto m = std::make_shared<Mesh>();
  // Tilts the side's normals: the cone gives (0.5 - 0) / 1 = 0.5, so they lean upwards, and the
  // cylinder gives 0. For the disc this is 0 / 0, not a number, but a ring without height gets no
  // side to use it.
  const float slope = (r0 - r1) / (y1 - y0);
  auto direction = [&](int i) {
    float a = 2 * kPi * i / segments;
    return Vec3{std::cos(a), 0, std::sin(a)};
  };
  auto add = [&](Vec3 p, Vec3 n, Vec2 uv) {
    m->vertices.push_back(p);
    m->normals.push_back(n);
    m->uv.push_back(uv);
    return static_cast<uint32_t>(m->vertices.size() - 1);
  };
  // The side: vertex 2 i at the bottom and 2 i + 1 at the top of the ring's edge i (0 to segments).
  const uint32_t side = 0;
  if (y1 != y0)
    for (int i = 0; i <= segments; ++i) {
      Vec3 d = direction(i), n = Vec3{d.x, slope, d.z}.Normalized();
      float u = static_cast<float>(i) / segments;
      add(d * r0 + Vec3{0, y0, 0}, n, {u, 0});
      add(d * r1 + Vec3{0, y1, 0}, n, {u, 1});
    }
  // A cap: its centre, then its rim's edges 0 to segments.
  auto make_cap = [&](bool wanted, float r, float y, Vec3 n) -> uint32_t {
    // This 0 is no usable centre; the index loop below repeats the same conditions and so never
    // reads it.
    if (!wanted || r <= 0) return 0;
    uint32_t center = add({0, y, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
      Vec3 d = direction(i);
      add(d * r + Vec3{0, y, 0}, n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
    }
    return center;
  };
  // The bottom is added before the top: with 24 segments the side takes vertices 0 to 49, the
  // bottom centre is 50 with its rim at 51 to 75, and the top centre is 76 with its rim at 77 to
  // 101.
  const uint32_t bottom = make_cap(cap0, r0, y0, {0, -1, 0}), top = make_cap(cap1, r1, y1, {0, 1, 0});
  for (int i = 0; i < segments; ++i) {
    const auto k = static_cast<uint32_t>(i);
    if (y1 != y0) {
      uint32_t a = side + 2 * k, b = a + 2, c = b + 1, d = a + 1;  // bottom i, bottom i+1, top i+1, top i
      // A cone's tip closes the quad into one triangle.
      if (r0 > 0) m->indices.insert(m->indices.end(), {a, c, b});
      if (r1 > 0) m->indices.insert(m->indices.end(), {a, d, c});
    }
    if (cap0 && r0 > 0) m->indices.insert(m->indices.end(), {bottom, bottom + 1 + k, bottom + 2 + k});
    if (cap1 && r1 > 0) m->indices.insert(m->indices.end(), {top, top + 2 + k, top + 1 + k});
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
      // b lies one row above a: with 18 segments, the cell r = 1, s = 0 has a = 19 and b = 38. In
      // the lowest row a and a + 1 are both the pole, in the highest b and b + 1 are.
      uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      if (r > 0) m->indices.insert(m->indices.end(), {a, b, a + 1});
      if (r < rings - 1) m->indices.insert(m->indices.end(), {a + 1, b, b + 1});
    }
  return m;
}

}  // namespace

// The first call builds all six shapes, whichever name it asks for. Built-in names are tested
// first, so a mesh registered as "box" is never found here.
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

// Replaces an earlier mesh of that name, though whoever holds the old one keeps it. Scene data
// looks names up as it is read, so register before loading.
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
    ctx.Fail("unknown mesh " + Log::Quote(*name) +
             " (box, cylinder, sphere, plane, disc, cone or one the game registers)");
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
    ctx.Fail("unknown stencil use " + Log::Quote(s) + " (None, Mark or Inside)");
}

void MeshFilter::SetMesh(MeshPtr mesh) {
  mesh_ = std::move(mesh);
  TellRenderers();
}

void MeshFilter::OnCreate() { TellRenderers(); }
void MeshFilter::OnDestroy() { TellRenderers(); }

// Reaches each MeshRenderer on the node, not just the first; one that has joined no scene ignores
// the call.
void MeshFilter::TellRenderers() const {
  if (!node()) return;
  for (const auto& c : node()->components())
    if (&c->Type() == &MeshRenderer::StaticType()) static_cast<MeshRenderer*>(c.get())->Changed();
}

const MeshFilter* MeshFilter::Of(const Node& node) {
  for (const auto& c : node.components())
    if (&c->Type() == &MeshFilter::StaticType()) return static_cast<const MeshFilter*>(c.get());
  return nullptr;
}

// Covers a renderer destroyed while still in the scene, whose lists would otherwise keep pointing
// to it. Leave uses node(), so the node must still exist here.
MeshRenderer::~MeshRenderer() {
  if (scene_) scene_->Leave(this);
}

// The alpha does more than tint: RenderScene::Place derives from it whether the copy is
// see-through and may cast a shadow, so a new colour can move it to another batch.
void MeshRenderer::SetColor(Color color) {
  color_ = color;
  Changed();
}
void MeshRenderer::SetUnlit(bool unlit) {
  unlit_ = unlit;
  Changed();
}
void MeshRenderer::SetCastShadow(bool cast) {
  cast_shadow_ = cast;
  Changed();
}
void MeshRenderer::SetStencil(StencilUse use) {
  stencil_ = use;
  Changed();
}

void MeshRenderer::OnEnable() { RenderScene::Current().Join(this); }
void MeshRenderer::OnDisable() {
  if (scene_) scene_->Leave(this);
}
void MeshRenderer::OnTransformChanged(Node*) { Changed(); }
void MeshRenderer::Changed() {
  if (scene_) scene_->Touch(this);
}

void Camera::OnEnable() { RenderScene::Current().cameras_.push_back(this); }
void Camera::OnDisable() {
  auto& list = RenderScene::Current().cameras_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ZL_REGISTER(MeshFilter) { t.Field("mesh", &MeshFilter::mesh_); }

// Scene files use these keys, so renaming one breaks the files that name it. The scene_, batch_,
// chunk_, slot_ and touched_ members stay out, being the RenderScene's bookkeeping for this one
// renderer.
ZL_REGISTER(MeshRenderer) {
  t.Field("color", &MeshRenderer::color_);
  t.Field("unlit", &MeshRenderer::unlit_);
  t.Field("cast_shadow", &MeshRenderer::cast_shadow_);
  t.Field("stencil", &MeshRenderer::stencil_);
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

// A camera marked main beats one that is not, whatever their depths; between equals the greater
// depth wins, then the one enabled later. With A (main, depth 0), B (not main, depth 5) and C
// (main, depth 0), B fails against A and C replaces it.
Camera* Camera::Main() {
  Camera* best = nullptr;
  for (Camera* c : RenderScene::Current().cameras())
    if (!best || (c->main && !best->main) || (c->main == best->main && c->depth >= best->depth)) best = c;
  return best;
}

}  // namespace zl
