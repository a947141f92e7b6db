#pragma once
// Penner's easing curves in single precision: a value moves from `begin` to `end` over the
// duration `total`. EaseUtil holds one function per curve (no clamping); Ease picks a curve
// by type, clamps the time and can remember a curve with its range.
#include <cstdint>

namespace Easing {

// The Elastic group comes before the Back group, and Bounce is last.
enum class EaseType : int32_t {
  Linear = 0,
  InSine = 1,
  OutSine = 2,
  InOutSine = 3,
  InQuad = 4,
  OutQuad = 5,
  InOutQuad = 6,
  InCubic = 7,
  OutCubic = 8,
  InOutCubic = 9,
  InQuart = 10,
  OutQuart = 11,
  InOutQuart = 12,
  InQuint = 13,
  OutQuint = 14,
  InOutQuint = 15,
  InExpo = 16,
  OutExpo = 17,
  InOutExpo = 18,
  InCirc = 19,
  OutCirc = 20,
  InOutCirc = 21,
  InElastic = 22,
  OutElastic = 23,
  InOutElastic = 24,
  InBack = 25,
  OutBack = 26,
  InOutBack = 27,
  InBounce = 28,
  OutBounce = 29,
  InOutBounce = 30,
};

// Every function takes (t, total, begin, end) and does not clamp t. `total` must not be 0.
// The Elastic amplitude `a` and period `p` default to 0, which derives them from the change
// and the duration.
class EaseUtil {
 public:
  static constexpr float kBackOvershoot = 1.70158f;

  static float EaseLinear(float t, float total, float begin, float end);
  static float EaseInSine(float t, float total, float begin, float end);
  static float EaseOutSine(float t, float total, float begin, float end);
  static float EaseInOutSine(float t, float total, float begin, float end);
  static float EaseInQuad(float t, float total, float begin, float end);
  static float EaseOutQuad(float t, float total, float begin, float end);
  static float EaseInOutQuad(float t, float total, float begin, float end);
  static float EaseInCubic(float t, float total, float begin, float end);
  static float EaseOutCubic(float t, float total, float begin, float end);
  static float EaseInOutCubic(float t, float total, float begin, float end);
  static float EaseInQuart(float t, float total, float begin, float end);
  static float EaseOutQuart(float t, float total, float begin, float end);
  static float EaseInOutQuart(float t, float total, float begin, float end);
  static float EaseInQuint(float t, float total, float begin, float end);
  static float EaseOutQuint(float t, float total, float begin, float end);
  static float EaseInOutQuint(float t, float total, float begin, float end);
  static float EaseInExpo(float t, float total, float begin, float end);
  static float EaseOutExpo(float t, float total, float begin, float end);
  static float EaseInOutExpo(float t, float total, float begin, float end);
  static float EaseInCirc(float t, float total, float begin, float end);
  static float EaseOutCirc(float t, float total, float begin, float end);
  static float EaseInOutCirc(float t, float total, float begin, float end);
  static float EaseInBack(float t, float total, float begin, float end, float s = kBackOvershoot);
  static float EaseOutBack(float t, float total, float begin, float end, float s = kBackOvershoot);
  static float EaseInOutBack(float t, float total, float begin, float end, float s = kBackOvershoot);
  static float EaseInBounce(float t, float total, float begin, float end);
  static float EaseOutBounce(float t, float total, float begin, float end);
  static float EaseInOutBounce(float t, float total, float begin, float end);
  static float EaseInElastic(float t, float total, float begin, float end, float a = 0, float p = 0);
  static float EaseOutElastic(float t, float total, float begin, float end, float a = 0, float p = 0);
  static float EaseInOutElastic(float t, float total, float begin, float end, float a = 0, float p = 0);
};

class Ease {
 public:
  Ease(EaseType type, float total, float begin, float end) : type(type), total(total), begin(begin), end(end) {}

  float Eval(float t) const { return Eval(type, t, total, begin, end); }

  // Clamps t into [0, total] (a time that is not a number passes through) and evaluates the
  // curve with its default parameters; a type outside the enumeration gives 0.
  static float Eval(EaseType type, float t, float total, float begin, float end);
  // The normalised form: t in [0, 1].
  static float Eval(EaseType type, float t, float begin, float end);

 private:
  EaseType type;
  float total;
  float begin;
  float end;
};

}  // namespace Easing
