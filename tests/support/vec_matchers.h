/*
 * Prints vectors as bracketed coordinates and compares two Vec3 within a tolerance, so that a
 * failure shows both values.
 */
#pragma once
// Comparing vectors in tests, with a readable failure message.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/math.h"

namespace zl {
inline std::ostream& operator<<(std::ostream& os, const Vec3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vec2& v) { return os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace zl

inline testing::AssertionResult VecNear(const zl::Vec3& a, const zl::Vec3& b, float eps = 1e-5f) {
  // The bound holds per axis, not for the distance: at eps 0.1, differences of 0.09 on all three
  // axes pass.
  if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << a << " is not within " << eps << " of " << b;
}
