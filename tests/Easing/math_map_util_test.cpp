/*
 * Tests the linear conversions between a range and its 0..1 fraction, and from one range to
 * another. None of them clamps, and reversed ranges are valid.
 */
#include <gtest/gtest.h>

#include "Easing/MathMapUtil.h"

TEST(MathMapUtil, NormalizeAndItsInverse) {
  // The fourth case has an empty range, where the result is 0 instead of a division by zero.
  const struct {
    float value, min, max, want;
  } cases[] = {
      {5, 0, 10, 0.5f}, {15, 0, 10, 1.5f}, {-5, 0, 10, -0.5f}, {3, 2, 2, 0}, {5, 10, 0, 0.5f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(MathMapUtil::Normalize(c.value, c.min, c.max), c.want)
        << c.value << " in [" << c.min << ", " << c.max << "]";
  }
  EXPECT_FLOAT_EQ(MathMapUtil::Standardization(0.25f, 10, 20), 12.5f);
  EXPECT_FLOAT_EQ(MathMapUtil::Standardization(1.5f, 10, 20), 25.0f);
  // The round trip passes through (7 - 4) / 5 = 0.6 and back.
  EXPECT_FLOAT_EQ(MathMapUtil::Standardization(MathMapUtil::Normalize(7, 4, 9), 4, 9), 7.0f);
}

TEST(MathMapUtil, MapBetweenRanges) {
  const struct {
    float value, before_min, before_max, after_min, after_max, want;
  } cases[] = {
      {5, 0, 10, 100, 200, 150},
      {7, 4, 4, 100, 200, 100},   // empty source range
      {5, 10, 0, 0, 1, 0.5f},     // reversed source range
      {12, 0, 10, 0, -1, -1.2f},  // no clamping, reversed target
  };
  // In the last case 12 is 1.2 of the source range, which gives -1.2 in the target.
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(MathMapUtil::Map(c.value, c.before_min, c.before_max, c.after_min, c.after_max), c.want) << c.value;
  }
}
