/*
 * Computes smooth positions on a path from weighted point triples. GetLerpFunc picks the curve by
 * the segment's place: middle segments blend two curves through Calc4, end segments use half of
 * one.
 */
#include "map/Lagrange.h"

zl::Vec3 Lagrange::Calc3(float t, float k, zl::Vec3 p1, zl::Vec3 p2, zl::Vec3 p3) {
  float w1 = (1 - t) * (1 - 2 * t);
  float w2 = k * t * (1 - t);
  float w3 = t * (2 * t - 1);
  // Dividing by the sum keeps the weights totalling 1; for k = 4 the sum is already 1.
  return (p1 * w1 + p2 * w2 + p3 * w3) / (w1 + w2 + w3);
}

zl::Vec3 Lagrange::Calc4(float t, float k, zl::Vec3 p0, zl::Vec3 p1, zl::Vec3 p2, zl::Vec3 p3) {
  // The segment is the second half of the first curve and the first half of the second.
  zl::Vec3 a = Calc3(0.5f * t + 0.5f, k, p0, p1, p2);
  zl::Vec3 b = Calc3(0.5f * t, k, p1, p2, p3);
  return a + (b - a) * 0.5f;
}

KeyFrameList::LerpFunc Lagrange::GetLerpFunc(float k) {
  return [k](float t, const KeyFrameList::List& list, int idx) -> zl::Vec3 {
    const int n = static_cast<int>(list.size());
    if (n == 0) return {};
    if (idx < 0) return list.front().pos;
    if (idx >= n - 1) return list.back().pos;
    // Two key frames give no third point to bend through.
    if (n == 2) return KeyFrameList::DefaultLerpFunc(t, list, idx);
    float span = list[idx + 1].keyframe - list[idx].keyframe;
    float u = span > 0 ? (t - list[idx].keyframe) / span : 1.0f;
    if (idx + 2 < n && idx >= 1) {
      return Calc4(u, k, list[idx - 1].pos, list[idx].pos, list[idx + 1].pos, list[idx + 2].pos);
    }
    if (idx + 2 < n) return Calc3(0.5f * u, k, list[0].pos, list[1].pos, list[2].pos);
    return Calc3(0.5f * u + 0.5f, k, list[idx - 1].pos, list[idx].pos, list[idx + 1].pos);
  };
}
