/*
 * Keeps a copy of each joined mesh renderer that has a mesh, grouped into batches by mesh and
 * look, and within a batch into chunks by ground cell. Joining, moving or recolouring only queues
 * a renderer in touched_; Sync places the queued ones, frees batches left empty and refits stale
 * bounds, so read batches after it. Leaving takes effect at once. A chunk's owners, spheres and
 * copies are parallel arrays, and each owner's batch_, chunk_ and slot_ point back into them, so
 * both sides must change together.
 */
#include "platform/scene/render_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/engine.h"

namespace zl {
namespace {

// Negative when an odd number of axes is mirrored: a scale of (-1, 1, 1) gives -1, while (-1, -1,
// 1) gives 1 and counts as unmirrored.
float Determinant3(const Mat4& m) {
  Vec3 x{m.m[0], m.m[1], m.m[2]}, y{m.m[4], m.m[5], m.m[6]}, z{m.m[8], m.m[9], m.m[10]};
  return Dot(Cross(x, y), z);
}

float MaxAxisScale(const Mat4& m) {
  float sx = Vec3{m.m[0], m.m[1], m.m[2]}.SqrLength();
  float sy = Vec3{m.m[4], m.m[5], m.m[6]}.SqrLength();
  float sz = Vec3{m.m[8], m.m[9], m.m[10]}.SqrLength();
  return std::sqrt(std::max(sx, std::max(sy, sz)));
}

// The cell of the ground a point stands over, as one number.
int64_t CellOf(Vec3 p) {
  auto cell = [](float v) {
    // Clamped first, as converting a float beyond the integer's range is undefined. Rounding goes
    // down and not towards zero, so -0.5 and 0.5 fall in different cells.
    return static_cast<int64_t>(std::floor(std::clamp(v, -1e9f, 1e9f) / RenderScene::kCellSize));
  };
  // The mask keeps a negative z cell from spilling its sign bits into the x half.
  return (cell(p.x) << 32) ^ (cell(p.z) & 0xffffffff);
}

// The half height is that of the turned box and so tighter than the radius: a unit box turned 45
// degrees about z has 0.707 * 0.5 + 0.707 * 0.5 = 0.707, against a radius of 0.866.
RenderScene::Sphere SphereOf(const Mat4& m, const RenderScene::Batch& b) {
  const Vec3 h = b.mesh_half_size;
  return {m.MultiplyPoint(b.mesh_center), b.mesh_radius * MaxAxisScale(m),
          std::abs(m.m[1]) * h.x + std::abs(m.m[5]) * h.y + std::abs(m.m[9]) * h.z};
}

Mat4 MatrixOf(const float* copy) {
  Mat4 m;
  std::copy(copy, copy + 16, m.m);
  return m;
}

// Widens the chunk's bounds to take in `s`; the first sphere sets them.
void Include(RenderScene::Chunk& c, const RenderScene::Sphere& s, bool first) {
  Vec3 r{s.radius, s.radius, s.radius};
  if (first) {
    c.min = s.center - r, c.max = s.center + r;
    c.max_radius = s.radius;
    c.bottom = s.center.y - s.half_height, c.top = s.center.y + s.half_height;
    return;
  }
  c.min = {std::min(c.min.x, s.center.x - r.x), std::min(c.min.y, s.center.y - r.y),
           std::min(c.min.z, s.center.z - r.z)};
  c.max = {std::max(c.max.x, s.center.x + r.x), std::max(c.max.y, s.center.y + r.y),
           std::max(c.max.z, s.center.z + r.z)};
  c.max_radius = std::max(c.max_radius, s.radius);
  c.bottom = std::min(c.bottom, s.center.y - s.half_height), c.top = std::max(c.top, s.center.y + s.half_height);
}

}  // namespace

// The three flags take bits 0 to 2 and the stencil use starts at bit 3, so different looks of one
// mesh do not hash alike.
size_t RenderScene::KeyHash::operator()(const Key& k) const {
  return std::hash<const void*>()(k.mesh) ^ (k.mirrored ? 1u : 0u) ^ (k.casts_shadow ? 2u : 0u) ^
         (k.see_through ? 4u : 0u) ^ (static_cast<size_t>(k.stencil) << 3);
}

RenderScene& RenderScene::Of(Engine& engine) { return engine.Attachment<RenderScene>(); }
RenderScene& RenderScene::Current() { return Of(Engine::Current()); }

RenderScene::~RenderScene() {
  for (auto& b : batches_)
    if (b)
      for (Chunk& c : b->chunks)
        for (MeshRenderer* r : c.owners) r->scene_ = nullptr;
  for (MeshRenderer* r : touched_)
    if (r) r->scene_ = nullptr;
}

int RenderScene::copies() const {
  int n = 0;
  for (const auto& b : batches_) n += b ? b->copies : 0;
  return n;
}

void RenderScene::Join(MeshRenderer* r) {
  if (r->scene_) return;
  r->scene_ = this;
  r->node()->AddTransformListener(r);
  Touch(r);
}

void RenderScene::Leave(MeshRenderer* r) {
  if (r->scene_ != this) return;
  Remove(r);
  // The entry is emptied and not erased, since other renderers' touched_ are indices into this
  // list; Sync skips it.
  if (r->touched_ >= 0) touched_[static_cast<size_t>(r->touched_)] = nullptr;
  r->touched_ = -1;
  r->node()->RemoveTransformListener(r);
  r->scene_ = nullptr;
}

void RenderScene::Touch(MeshRenderer* r) {
  if (r->touched_ >= 0) return;
  r->touched_ = static_cast<int32_t>(touched_.size());
  touched_.push_back(r);
}

void RenderScene::Sync() {
  // By index: placing reads matrices, which tells no one, so the list stays as it is.
  for (size_t i = 0; i < touched_.size(); ++i) {
    MeshRenderer* r = touched_[i];
    if (!r) continue;
    r->touched_ = -1;
    Place(r);
  }
  touched_.clear();
  for (size_t i = 0; i < batches_.size(); ++i) {
    auto& b = batches_[i];
    if (!b) continue;
    if (b->copies == 0) {  // it lets its mesh go; the next new batch takes its place
      // The key holds the mesh's bare address, so it goes before the batch releases the mesh;
      // afterwards a new mesh could get the same address and match it.
      batch_of_key_.erase(Key{b->mesh.get(), b->mirrored, b->casts_shadow, b->see_through, b->stencil});
      b.reset();
      free_batches_.push_back(static_cast<int>(i));
      continue;
    }
    if (b->mesh->version != b->mesh_version) RefreshMeshBounds(*b);
    for (Chunk& c : b->chunks)
      if (c.bounds_stale) FitBounds(c);
  }
}

// Where the renderer's copy goes: its batch (by mesh and look) and its chunk (by where it stands).
void RenderScene::Place(MeshRenderer* r) {
  const MeshFilter* filter = MeshFilter::Of(*r->node());
  const MeshPtr* mesh = filter && filter->mesh() ? &filter->mesh() : nullptr;
  if (!mesh) {
    Remove(r);
    return;
  }
  const Mat4& m = r->node()->LocalToWorld();  // and the node tells the next move
  const Color color = r->color_;
  // For a lit renderer with shadows on, alpha 0.6 gives a see-through copy that still casts a
  // shadow and 0.4 one that casts none; from 0.999 on it counts as opaque.
  const Key key{mesh->get(), Determinant3(m) < 0, r->cast_shadow_ && !r->unlit_ && color.a >= 0.5f, color.a < 0.999f,
                r->stencil_};
  const int batch = BatchFor(key, *mesh);
  Batch& b = *batches_[static_cast<size_t>(batch)];
  const Sphere sphere = SphereOf(m, b);
  const int64_t cell = CellOf(sphere.center);
  auto [at, made] = b.chunk_of_cell.try_emplace(cell, static_cast<int>(b.chunks.size()));
  if (made) b.chunks.emplace_back();
  if (r->batch_ != batch || r->chunk_ != at->second) {
    Remove(r);
    Chunk& c = b.chunks[static_cast<size_t>(at->second)];
    r->batch_ = batch;
    r->chunk_ = at->second;
    r->slot_ = static_cast<int32_t>(c.size());
    c.owners.push_back(r);
    c.spheres.push_back(sphere);
    c.copies.resize(c.copies.size() + kFloatsPerCopy);
    ++b.copies;
  }
  Chunk& c = b.chunks[static_cast<size_t>(r->chunk_)];
  const auto slot = static_cast<size_t>(r->slot_);
  ++copies_written_;
  float* out = &c.copies[slot * kFloatsPerCopy];
  std::copy(m.m, m.m + 16, out);
  out[16] = color.r, out[17] = color.g, out[18] = color.b, out[19] = color.a;
  out[20] = r->unlit_ ? 1.0f : 0.0f, out[21] = out[22] = out[23] = 0;
  // A copy that moved within its cell may have left the chunk's bounds larger than they need
  // be; they are fitted again at the sync when it shrinks them.
  const Sphere old = c.spheres[slot];
  c.spheres[slot] = sphere;
  if (old.radius > sphere.radius || old.half_height > sphere.half_height || !(old.center == sphere.center))
    c.bounds_stale = true;
  if (!c.bounds_stale) Include(c, sphere, c.size() == 1);
}

// Fills the gap with the last copy, so the arrays stay dense: removing A from A, B, C leaves C, B,
// and C's slot_ becomes 0. The order within a chunk is therefore not kept. A renderer that is not
// placed has batch_ -1 and is passed over.
void RenderScene::Remove(MeshRenderer* r) {
  if (r->batch_ < 0) return;
  Batch& b = *batches_[static_cast<size_t>(r->batch_)];
  Chunk& c = b.chunks[static_cast<size_t>(r->chunk_)];
  const auto slot = static_cast<size_t>(r->slot_), last = c.size() - 1;
  if (slot != last) {  // the last copy takes its place
    MeshRenderer* moved = c.owners[last];
    c.owners[slot] = moved;
    c.spheres[slot] = c.spheres[last];
    std::copy_n(&c.copies[last * kFloatsPerCopy], kFloatsPerCopy, &c.copies[slot * kFloatsPerCopy]);
    moved->slot_ = static_cast<int32_t>(slot);
  }
  c.owners.pop_back();
  c.spheres.pop_back();
  c.copies.resize(c.copies.size() - kFloatsPerCopy);
  c.bounds_stale = true;
  r->batch_ = r->chunk_ = r->slot_ = -1;
  --b.copies;
}

int RenderScene::BatchFor(const Key& key, const MeshPtr& mesh) {
  if (auto it = batch_of_key_.find(key); it != batch_of_key_.end()) return it->second;
  auto b = std::make_unique<Batch>();
  b->mesh = mesh;
  b->mirrored = key.mirrored;
  b->casts_shadow = key.casts_shadow;
  b->see_through = key.see_through;
  b->stencil = key.stencil;
  RefreshMeshBounds(*b);
  int index;
  if (!free_batches_.empty()) {
    // Renderers store batch indices, so these must not shift: a freed place is refilled rather
    // than closed up.
    index = free_batches_.back();
    free_batches_.pop_back();
    batches_[static_cast<size_t>(index)] = std::move(b);
  } else {
    index = static_cast<int>(batches_.size());
    batches_.push_back(std::move(b));
  }
  batch_of_key_.emplace(key, index);
  return index;
}

// A mesh changed in place (a generated one): its copies' spheres follow its new bounds.
void RenderScene::RefreshMeshBounds(Batch& b) {
  Vec3 mn, mx;
  b.mesh->ComputeBounds(mn, mx);
  b.mesh_center = (mn + mx) * 0.5f;
  b.mesh_half_size = (mx - mn) * 0.5f;
  b.mesh_radius = (mx - mn).Length() * 0.5f;
  b.mesh_version = b.mesh->version;
  for (Chunk& c : b.chunks) {
    // The matrices come back out of the stored copies, so no node is asked and no renderer needs
    // queueing.
    for (size_t i = 0; i < c.size(); ++i) c.spheres[i] = SphereOf(MatrixOf(&c.copies[i * kFloatsPerCopy]), b);
    c.bounds_stale = true;
  }
}

// Shrinking takes a full pass over the spheres, as Include only widens. An empty chunk is left
// with min, max and max_radius at zero.
void RenderScene::FitBounds(Chunk& c) {
  c.bounds_stale = false;
  c.max_radius = 0;
  c.min = c.max = {};
  for (size_t i = 0; i < c.size(); ++i) Include(c, c.spheres[i], i == 0);
}

}  // namespace zl
