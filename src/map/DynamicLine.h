#pragma once
// Ribbon meshes along polylines: a flat band of a given width across an up direction, put
// on the mesh filter of this component's node. CreateLine maps the texture once per segment
// and can leave segments out of the pattern (dashes); CreateLineRepeat runs the texture on
// along the line by a fixed amount per segment.
#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/mesh.h"

class DynamicLine : public zl::Component {
  ZL_COMPONENT(DynamicLine)
 public:
  // The unit vector across the segment p_0 -> p_1, perpendicular to it and to up_vec; zero
  // when the segment has no length or runs along up_vec.
  static zl::Vec3 CalcSideVec(zl::Vec3 p_0, zl::Vec3 p_1, zl::Vec3 up_vec);

  // Build the ribbon, set it as the mesh of this node's mesh filter and return it.
  // Fewer than two points give an empty mesh; a negative skip_num counts as 0.
  zl::MeshPtr CreateLine(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                         int skip_num);
  zl::MeshPtr CreateLineRepeat(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                               float tex_scale);

  // The meshes themselves, without a node.
  static zl::Mesh BuildLine(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                            int skip_num);
  static zl::Mesh BuildLineRepeat(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                                  float tex_scale);

 private:
  // Texture rows (v at the segment's start, v at its end) of segment i, counted from 1.
  using SegmentV = std::function<std::pair<float, float>(int i)>;
  static zl::Mesh Build(const std::vector<zl::Vec3>& pos_list, zl::Vec3 up_vec, float wd, zl::Vec3 offset,
                        const SegmentV& segment_v);
  zl::MeshPtr SetOnFilter(zl::Mesh mesh);
};
