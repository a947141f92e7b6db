#pragma once
// Range mapping on floats, without clamping: values outside the source range map outside
// the target range.
class MathMapUtil {
 public:
  // (value - min) / (max - min); an empty range gives 0 instead of dividing by zero.
  static float Normalize(float value, float min, float max);
  // The inverse of Normalize: (raw_max - raw_min) * normal_value + raw_min.
  static float Standardization(float normal_value, float raw_min, float raw_max);
  // Maps value from [before_min, before_max] onto [after_min, after_max]; an empty source
  // range maps every value to after_min.
  static float Map(float value, float before_min, float before_max, float after_min, float after_max);
};
