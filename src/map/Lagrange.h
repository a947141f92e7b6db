#pragma once
// Smooth course paths: a three-point curve with a shape factor k, a blend of two such
// curves over a middle segment, and the curved interpolation function built on them.
#include "map/KeyFrameList.h"
#include "platform/core/math.h"

class Lagrange {
 public:
  // The curve through p1 (t = 0), p2 (t = 0.5) and p3 (t = 1); k = 4 is the quadratic
  // Lagrange polynomial, other factors change the shape between the points.
  static zl::Vec3 Calc3(float t, float k, zl::Vec3 p1, zl::Vec3 p2, zl::Vec3 p3);
  // The segment from p1 (t = 0) to p2 (t = 1), the mean of the curves through p0, p1, p2
  // and through p1, p2, p3.
  static zl::Vec3 Calc4(float t, float k, zl::Vec3 p0, zl::Vec3 p1, zl::Vec3 p2, zl::Vec3 p3);
  // Curved interpolation along key frames; at or past the path's end it answers the last
  // point, and a path of two key frames is a straight segment.
  static KeyFrameList::LerpFunc GetLerpFunc(float k);
};
