#pragma once
// Meshes and the components that show them: MeshFilter holds the mesh of a node,
// MeshRenderer its material; Camera is a view of the world. The renderer draws them, as the
// RenderScene (render_scene.h) keeps them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/fields.h"

namespace zl {

class RenderScene;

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

// The mesh of a node; its renderers take up a new one at the next frame.
class MeshFilter final : public Component {
  ZL_COMPONENT(MeshFilter)
 public:
  const MeshPtr& mesh() const { return mesh_; }
  void SetMesh(MeshPtr mesh);
  // The node's first filter, found by its type alone (a stage's build asks thousands of nodes).
  static const MeshFilter* Of(const Node& node);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  void TellRenderers() const;
  MeshPtr mesh_;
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

// Draws its node's mesh (that of the node's first MeshFilter) in a colour. Changes to its look
// go through the setters, so that the renderer hears of them.
class MeshRenderer final : public Component, public TransformListener {
  ZL_COMPONENT(MeshRenderer)
 public:
  ~MeshRenderer() override;
  Color color() const { return color_; }
  void SetColor(Color color);
  // Flat colour, no lighting (the hole's dark opening).
  bool unlit() const { return unlit_; }
  void SetUnlit(bool unlit);
  bool castShadow() const { return cast_shadow_; }
  void SetCastShadow(bool cast);
  StencilUse stencil() const { return stencil_; }
  void SetStencil(StencilUse use);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderScene;
  friend class MeshFilter;
  void OnTransformChanged(Node* node) override;
  void Changed();

  Color color_ = Color::White();
  bool unlit_ = false;
  bool cast_shadow_ = true;
  StencilUse stencil_ = StencilUse::None;
  // Where its copy is while it takes part (kept by the RenderScene).
  RenderScene* scene_ = nullptr;
  int32_t batch_ = -1, chunk_ = -1, slot_ = -1, touched_ = -1;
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

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace zl
