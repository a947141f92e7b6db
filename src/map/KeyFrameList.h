#pragma once
// A course path as key frames: every point carries its distance along the path from the
// first point. Positions between key frames come from an interpolation function.
#include <functional>
#include <vector>

#include "platform/core/math.h"

class KeyFrameList {
 public:
  struct ELEM {
    float keyframe = 0;  // distance from the path's first point
    zl::Vec3 pos;
  };
  using List = std::vector<ELEM>;
  // (distance, key frames, index of the segment that holds the distance) -> position
  using LerpFunc = std::function<zl::Vec3(float t, const List& list, int idx)>;

  // One key frame per point with cumulative distances; an empty list gives no key frames.
  static List CreateFromPosList(const std::vector<zl::Vec3>& pos_list);
  // Index of the last key frame whose distance is not greater than t; -1 before the first.
  static int FindIndex(float t, const List& list);
  static zl::Vec3 LerpKeyFrame(float t, const List& list, const LerpFunc& fnc);
  // Straight segments; at or past the last key frame, the last position.
  static zl::Vec3 DefaultLerpFunc(float t, const List& list, int idx);
};
