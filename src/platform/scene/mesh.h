#pragma once
// Meshes and the components that show them: MeshFilter holds the mesh of a node,
// MeshRenderer its material; Camera is a view of the world. The renderer draws them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/fields.h"

namespace zl {

struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<uint32_t> indices;  // triangle list
  std::string name;
  uint64_t version = 0;  // bumped by whoever changes the arrays, so the renderer re-uploads

  // Built-in primitives of unit size centred on the origin: "box", "cylinder", "sphere",
  // "plane" (1 x 1 in x/z, facing up), "disc", "cone"; then the meshes registered under a
  // name. Null for an unknown name.
  static std::shared_ptr<const Mesh> Primitive(const std::string& name);
  // Makes `mesh` known to scene data as `name` (a game's own shapes: grass tufts).
  static void Register(const std::string& name, std::shared_ptr<const Mesh> mesh);
  void ComputeBounds(Vec3& min, Vec3& max) const;
};
using MeshPtr = std::shared_ptr<const Mesh>;

template <>
struct FieldCodec<MeshPtr> {  // a primitive's name
  static void Read(const Json& j, MeshPtr& v, const LoadContext& ctx);
  static void Copy(const MeshPtr& s, MeshPtr& d, const CloneContext&) { d = s; }
};

class MeshFilter : public Component {
  ZL_COMPONENT(MeshFilter)
 public:
  MeshPtr mesh;
};

// What a mesh (or a world canvas) does with the stencil buffer, which each camera clears:
// "Mark" meshes (a floor) mark every pixel they cover, and "Inside" meshes and canvases (the
// hole that opens in that floor) show only on marked pixels, however large they grow. Marking
// meshes are drawn before all others and "Inside" ones after them.
enum class StencilUse : int32_t { None = 0, Mark = 1, Inside = 2 };

template <>
struct FieldCodec<StencilUse> {  // "None", "Mark" or "Inside"
  static void Read(const Json& j, StencilUse& v, const LoadContext& ctx);
  static void Copy(const StencilUse& s, StencilUse& d, const CloneContext&) { d = s; }
};

class MeshRenderer : public Component {
  ZL_COMPONENT(MeshRenderer)
 public:
  Color color = Color::White();
  bool unlit = false;  // flat colour, no lighting (the hole's dark opening)
  bool cast_shadow = true;
  StencilUse stencil = StencilUse::None;
};

class Camera : public Component {
  ZL_COMPONENT(Camera)
 public:
  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half of the visible height
  float nearClip = 0.3f;
  float farClip = 1000;
  Rect rect{0, 0, 1, 1};  // normalised viewport rectangle
  Color backgroundColor{0.55f, 0.78f, 0.95f, 1};
  int depth = 0;      // cameras draw in increasing depth
  bool main = false;  // "MainCamera": the one billboards face

  // The enabled main camera that draws last, else any enabled camera; null when none.
  static Camera* Main();
};

}  // namespace zl
