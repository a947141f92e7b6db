/*
 * Checks that a yaw of 90 degrees turns forward onto positive x, within 1e-5.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>
using namespace zl;
TEST(Math, YawTurnsForwardTowardRight) {
  Vec3 f = Quat::Euler(0, 90, 0) * Vec3::Forward();
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
}
