/*
 * Turns a list of points into a band of quads and shows it through the node's mesh filter. Build
 * makes the geometry for both kinds of line and asks a callback for the texture rows of each
 * segment, so BuildLine and BuildLineRepeat differ only in that callback. The Create methods hand
 * the finished mesh to SetOnFilter, which gives it a version and shares it.
 */
#include "map/DynamicLine.h"

#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(DynamicLine) {}

zl::Vec3 DynamicLine::CalcSideVec(zl::Vec3 p_0, zl::Vec3 p_1, zl::Vec3 up_vec) {
  zl::Vec3 dir = (p_1 - p_0).Normalized();
  zl::Vec3 up = up_vec.Normalized();
  // The cross product of two unit vectors is shorter than 1 unless they meet at a right angle, so
  // it is normalized again; otherwise the band would narrow on slopes.
  return zl::Cross(dir, up).Normalized();
}

zl::Mesh DynamicLine::Build(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                            const SegmentV& segment_v) {
  zl::Mesh mesh;
  mesh.name = "DynamicLine";
  if (pos_list.size() < 2) {
    zl::Log::Error("DynamicLine: a line needs at least two points, got " + std::to_string(pos_list.size()));
    return mesh;
  }
  const size_t segments = pos_list.size() - 1;
  mesh.vertices.reserve(segments * 4);
  mesh.normals.reserve(segments * 4);
  mesh.uv.reserve(segments * 4);
  mesh.indices.reserve(segments * 6);
  // The first segment has no predecessor, so its own side is used and the line starts square.
  zl::Vec3 prev = CalcSideVec(pos_list[0], pos_list[1], up_vec);
  const float hw = wd * 0.5f;
  for (size_t i = 1; i < pos_list.size(); ++i) {
    const zl::Vec3 p0 = pos_list[i - 1];
    const zl::Vec3 p1 = pos_list[i];
    const zl::Vec3 side = CalcSideVec(p0, p1, up_vec);
    // Joint points are stored once per adjoining segment because each segment has its own texture
    // rows. The third segment therefore starts at vertex 8.
    const auto b = static_cast<uint32_t>(mesh.vertices.size());
    // The start takes the incoming segment's side, so that the ribbon is closed at joints.
    mesh.vertices.push_back(offset + (p0 - prev * hw));
    mesh.vertices.push_back(offset + (p0 + prev * hw));
    mesh.vertices.push_back(offset + (p1 - side * hw));
    mesh.vertices.push_back(offset + (p1 + side * hw));
    auto [v_start, v_end] = segment_v(static_cast<int>(i));
    mesh.uv.insert(mesh.uv.end(), {{0, v_start}, {1, v_start}, {0, v_end}, {1, v_end}});
    mesh.normals.insert(mesh.normals.end(), 4, up_vec);
    // Both triangles share the edge b + 1 to b + 2 and wind the same way; keep that if the vertex
    // order changes.
    mesh.indices.insert(mesh.indices.end(), {b + 1, b + 2, b, b + 1, b + 3, b + 2});
    prev = side;
  }
  return mesh;
}

zl::Mesh DynamicLine::BuildLine(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                                int skip_num) {
  if (skip_num < 0) {
    zl::Log::Error("DynamicLine: skip_num " + std::to_string(skip_num) + " is negative; using 0");
    skip_num = 0;
  }
  // With skip_num 1 the period is 2: segment 1 gets rows 1 to 1 and segment 2 gets 0 to 1. Skipped
  // segments still have geometry.
  const int period = skip_num + 1;
  return Build(pos_list, up_vec, wd, offset, [period](int i) {
    // Every period-th segment spans the whole texture; the others show only its last row.
    return std::pair<float, float>(i % period == 0 ? 0.0f : 1.0f, 1.0f);
  });
}

zl::Mesh DynamicLine::BuildLineRepeat(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                                      float tex_scale) {
  float s = 0;
  // Relies on Build calling once per segment, in order, before s goes out of scope. A tex_scale of
  // 0.5 gives 0 to 0.5, then 0.5 to 1.
  return Build(pos_list, up_vec, wd, offset, [&s, tex_scale](int) {
    float start = s;
    s += tex_scale;
    return std::pair<float, float>(start, s);
  });
}

zl::MeshPtr DynamicLine::SetOnFilter(zl::Mesh mesh) {
  auto filter = GetComponent<zl::MeshFilter>();
  auto shared = std::make_shared<zl::Mesh>(std::move(mesh));
  if (!filter) {
    zl::Log::Error("DynamicLine on \"" + name() + "\": the node has no mesh filter to show the line");
    return shared;
  }
  // One more than the version of the mesh being replaced, so the two can be told apart; the first
  // mesh gets 1.
  shared->version = filter->mesh() ? filter->mesh()->version + 1 : 1;
  filter->SetMesh(shared);
  return shared;
}

zl::MeshPtr DynamicLine::CreateLine(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                                    int skip_num) {
  return SetOnFilter(BuildLine(pos_list, up_vec, wd, offset, skip_num));
}

zl::MeshPtr DynamicLine::CreateLineRepeat(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd,
                                          zl::Vec3 offset, float tex_scale) {
  return SetOnFilter(BuildLineRepeat(pos_list, up_vec, wd, offset, tex_scale));
}
