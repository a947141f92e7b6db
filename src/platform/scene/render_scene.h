#pragma once
// What the cameras can draw, kept as the scene changes rather than gathered from it every
// frame: the enabled cameras, and the enabled mesh renderers on active nodes as copies of
// their meshes in batches of one mesh each.
//
// A mesh renderer joins when it is enabled on an active node and leaves at once when it is
// disabled, its node becomes inactive or either is destroyed. Its copy (world matrix, colour,
// bounding sphere) is written at the next Sync() after it joined, moved (its node or a parent
// was moved, turned or scaled), or changed its mesh or its look, and not again until the next
// change: a stage of thousands of floor tiles and tufts that stand still costs nothing a
// frame. Within a batch, copies lie in chunks, one per square cell of the ground, so that a
// view passes over the chunks it cannot see without looking at their copies.
//
// The renderer calls Sync() before it draws; one renderer per engine reads the batches.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/mesh.h"

namespace zl {

class Engine;

class RenderScene {
 public:
  static RenderScene& Of(Engine& engine);
  static RenderScene& Current();
  RenderScene() = default;
  RenderScene(const RenderScene&) = delete;
  RenderScene& operator=(const RenderScene&) = delete;
  ~RenderScene();

  // A copy's data for the GPU: its model matrix (16), colour (4), then unlit (1 or 0) and 3 zeros.
  static constexpr int kFloatsPerCopy = 24;
  static constexpr float kCellSize = 8;  // metres; a chunk holds the copies centred in one cell

  struct Sphere {
    Vec3 center;
    float radius = 0;
    float half_height = 0;  // the copy's mesh reaches this far above and below the centre
  };
  struct Chunk {
    std::vector<float> copies;  // kFloatsPerCopy a copy
    std::vector<Sphere> spheres;
    std::vector<MeshRenderer*> owners;
    Vec3 min, max;              // around the spheres
    float bottom = 0, top = 0;  // the lowest and highest points of the copies' meshes
    float max_radius = 0;       // of the largest copy
    bool bounds_stale = false;
    size_t size() const { return owners.size(); }
  };
  // The copies of one mesh that are drawn alike: mirrored (a negative scale turns the winding
  // of its triangles over), casting shadows (opaque enough and lit), see-through (blended),
  // with one use of the stencil buffer.
  struct Batch {
    MeshPtr mesh;
    bool mirrored = false, casts_shadow = false, see_through = false;
    StencilUse stencil = StencilUse::None;
    std::vector<Chunk> chunks;
    std::unordered_map<int64_t, int> chunk_of_cell;
    int copies = 0;
    uint64_t mesh_version = 0;  // of the mesh when its bounds below were taken
    Vec3 mesh_center, mesh_half_size;
    float mesh_radius = 0;
  };

  // Writes the copies of the renderers that joined, moved or changed since the last call.
  void Sync();
  // Batches by the order in which they were made; null where one emptied.
  const std::vector<std::unique_ptr<Batch>>& batches() const { return batches_; }
  // The enabled cameras on active nodes, in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  int copies() const;
  // Copies written since the scene began: once for each join, move or change, none for what stands still.
  int64_t copiesWritten() const { return copies_written_; }

 private:
  friend class MeshRenderer;
  friend class MeshFilter;
  friend class Camera;
  struct Key {
    const Mesh* mesh;
    bool mirrored, casts_shadow, see_through;
    StencilUse stencil;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  void Join(MeshRenderer* r);
  void Leave(MeshRenderer* r);
  void Touch(MeshRenderer* r);
  void Place(MeshRenderer* r);
  void Remove(MeshRenderer* r);
  int BatchFor(const Key& key, const MeshPtr& mesh);
  void RefreshMeshBounds(Batch& b);
  static void FitBounds(Chunk& c);

  std::vector<std::unique_ptr<Batch>> batches_;
  std::unordered_map<Key, int, KeyHash> batch_of_key_;
  std::vector<int> free_batches_;
  std::vector<MeshRenderer*> touched_;  // null where one left before the sync
  std::vector<Camera*> cameras_;
  int64_t copies_written_ = 0;
};

}  // namespace zl
