#include "map/KeyFrameList.h"

#include <algorithm>

KeyFrameList::List KeyFrameList::CreateFromPosList(const std::vector<zl::Vec3>& pos_list) {
  List list;
  if (pos_list.empty()) return list;
  list.reserve(pos_list.size());
  zl::Vec3 prev = pos_list.front();
  float sum = 0;
  for (const zl::Vec3& p : pos_list) {
    sum += zl::Distance(prev, p);
    list.push_back({sum, p});
    prev = p;
  }
  return list;
}

int KeyFrameList::FindIndex(float t, const List& list) {
  // Key frames never decrease, so the first one beyond t is found by halving.
  auto beyond = std::upper_bound(list.begin(), list.end(), t, [](float d, const ELEM& e) { return d < e.keyframe; });
  return static_cast<int>(beyond - list.begin()) - 1;
}

zl::Vec3 KeyFrameList::LerpKeyFrame(float t, const List& list, const LerpFunc& fnc) {
  return fnc(t, list, FindIndex(t, list));
}

zl::Vec3 KeyFrameList::DefaultLerpFunc(float t, const List& list, int idx) {
  if (list.empty()) return {};
  const int n = static_cast<int>(list.size());
  // Before the first key frame the path has not begun: answer its first point.
  if (idx < 0) return list.front().pos;
  if (idx < n - 1) {
    const ELEM& a = list[idx];
    const ELEM& b = list[idx + 1];
    float span = b.keyframe - a.keyframe;
    // FindIndex never answers a segment of zero length, but a caller's index may.
    float u = span > 0 ? zl::Clamp01((t - a.keyframe) / span) : 1.0f;
    return a.pos + (b.pos - a.pos) * u;
  }
  return list.back().pos;
}
