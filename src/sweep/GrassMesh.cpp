// The lawn's grass as meshes: "blade", a three-sided pyramid (a low-poly grass blade), and
// "tuft", five blades of different heights in one mesh standing on y = -0.5, so that a lawn
// of tufts is one copy per tuft. Registered with the engine's named meshes before the game
// starts, for the Grass template and the lawns to use by name.
#include <cmath>
#include <memory>

#include "platform/core/math.h"
#include "platform/scene/mesh.h"

namespace {

using zl::Mesh;
using zl::Vec3;

// One flat-shaded face of a blade, from base corner p0 to base corner p1 and up to the tip.
void AddBladeFace(Mesh& m, Vec3 p0, Vec3 p1, Vec3 tip) {
  Vec3 n = zl::Cross(tip - p0, p1 - p0).Normalized();
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {p0, p1, tip});
  m.normals.insert(m.normals.end(), {n, n, n});
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {0.5f, 1}});
  m.indices.insert(m.indices.end(), {base, base + 2, base + 1});  // clockwise seen from outside
}

// A blade standing at (x, z) on y = -0.5: a three-sided pyramid of base radius `r` and
// height `h`, its tip leaning `lean` units toward `yaw` (radians).
void AddBlade(Mesh& m, float x, float z, float r, float h, float yaw, float lean) {
  const Vec3 tip{x + std::cos(yaw) * lean, -0.5f + h, z + std::sin(yaw) * lean};
  for (int i = 0; i < 3; ++i) {
    float a0 = yaw + 2 * zl::kPi * i / 3, a1 = yaw + 2 * zl::kPi * (i + 1) / 3;
    AddBladeFace(m, {x + r * std::cos(a0), -0.5f, z + r * std::sin(a0)},
                 {x + r * std::cos(a1), -0.5f, z + r * std::sin(a1)}, tip);
  }
}

// A grass blade: a three-sided pyramid, its base a triangle on y = -0.5 inside the circle of
// radius 0.5, its tip at y = 0.5. Flat-shaded faces, no base (it stands on the ground).
std::shared_ptr<Mesh> MakeGrassBlade() {
  auto m = std::make_shared<Mesh>();
  AddBlade(*m, 0, 0, 0.5f, 1, 0, 0);
  return m;
}

// A tuft of grass: five blades of different heights leaning outward, in one mesh so that a
// lawn of tufts is one copy per tuft. Inside the unit cube, standing on y = -0.5.
std::shared_ptr<Mesh> MakeGrassTuft() {
  auto m = std::make_shared<Mesh>();
  AddBlade(*m, 0, 0, 0.12f, 1, 0.3f, 0.05f);
  for (int i = 0; i < 4; ++i) {
    float yaw = 0.6f + i * (zl::kPi / 2);
    float d = 0.2f;
    AddBlade(*m, std::cos(yaw) * d, std::sin(yaw) * d, 0.1f, 0.62f + 0.1f * (i % 2), yaw, 0.16f);
  }
  return m;
}

// Scene data names them "blade" and "tuft".
const bool kGrassMeshesRegistered = [] {
  Mesh::Register("blade", MakeGrassBlade());
  Mesh::Register("tuft", MakeGrassTuft());
  return true;
}();

}  // namespace
