/*
 * Rescales a float by finding its fraction of one range and applying that to another: Map(5, 0,
 * 10, 100, 200) goes through 0.5 to 150.
 */
#include "Easing/MathMapUtil.h"

float MathMapUtil::Normalize(float value, float min, float max) {
  float range = max - min;
  if (range == 0.0f) return 0.0f;
  return (value - min) / range;
}

float MathMapUtil::Standardization(float normal_value, float raw_min, float raw_max) {
  return (raw_max - raw_min) * normal_value + raw_min;
}

float MathMapUtil::Map(float value, float before_min, float before_max, float after_min, float after_max) {
  return (after_max - after_min) * Normalize(value, before_min, before_max) + after_min;
}
