/*
 * Computes eased values between two floats: a curve takes the change c = end - begin, shapes it by
 * how much of the duration has passed and adds begin back. Ease::Eval clamps the time and picks
 * the curve by type, while the EaseUtil functions can also be called directly with unclamped time.
 * No curve keeps state between calls. The Elastic curves share Shape and must settle their period
 * before calling it; EaseInBounce and EaseInOutBounce are built from EaseOutBounce. Where time is
 * stretched to h, it runs from 0 to 2 and the two halves meet at h = 1.
 */
#include "Easing/Ease.h"

#include <cmath>

namespace Easing {
// Products are formed from the inside out, as the curves are usually written:
// c × x³ is x × (x × (x × c)).
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 2.0f * kPi;

// Amplitude and phase shift of the Elastic curves; a = 0, or a below |c|, uses the change
// itself with a quarter-period shift.
struct ElasticShape {
  float amplitude;
  // In the same time unit as the period, not in radians.
  float shift;
};
// Picks the shift so that amplitude × sin(shift × 2π / p) equals c, which makes the wave meet the
// curve's resting value without a jump. p must already be nonzero. With c = 10, a = 20 and p =
// 0.3, asin(0.5) is about 0.5236 and the shift is 0.025.
ElasticShape Shape(float c, float a, float p) {
  // The zero test is needed beside the comparison: with c = 0 and a = 0 the second test fails and
  // c / a would be 0 / 0. A negative a also lands here. The amplitude keeps the sign of c, so
  // falling values work too.
  if (a == 0.0f || a < std::fabs(c)) return {c, p / 4.0f};
  return {a, p / kTwoPi * std::asin(c / a)};
}

}  // namespace

float EaseUtil::EaseLinear(float t, float total, float begin, float end) {
  float c = end - begin;
  return c * t / total + begin;
}

// The cosine falls from 1 to 0 over a quarter turn, so the result leaves begin slowly and reaches
// end at full speed.
float EaseUtil::EaseInSine(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return c - c * std::cos(x * kHalfPi) + begin;
}

float EaseUtil::EaseOutSine(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return c * std::sin(x * kHalfPi) + begin;
}

// Over half a turn the cosine minus 1 runs from 0 to -2; the factor c × -0.5 turns that into 0 to
// c, with exactly half the change at half time.
float EaseUtil::EaseInOutSine(float t, float total, float begin, float end) {
  float c = end - begin;
  return (std::cos(t * kPi / total) - 1.0f) * (c * -0.5f) + begin;
}

float EaseUtil::EaseInQuad(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return x * (x * c) + begin;
}

// Expands to c × (2x - x²): at x = 0.5 it has already covered 0.75 of the change.
float EaseUtil::EaseOutQuad(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return begin - (x - 2.0f) * (x * c);
}

float EaseUtil::EaseInOutQuad(float t, float total, float begin, float end) {
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return h * (h * (c * 0.5f)) + begin;
  // Continues the first half's parabola upside down. At h = 1 the bracket is -1 and gives c / 2,
  // matching the branch above; at h = 2 it is -2 and gives c.
  return (c * -0.5f) * ((h - 1.0f) * (h - 3.0f) - 1.0f) + begin;
}

float EaseUtil::EaseInCubic(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return x * (x * (x * c)) + begin;
}

float EaseUtil::EaseOutCubic(float t, float total, float begin, float end) {
  float c = end - begin;
  // u runs from -1 to 0, so the cube plus 1 climbs from 0 to 1. At half time u = -0.5 and the
  // curve stands at 0.875 of the change.
  float u = t / total - 1.0f;
  return c * (u * (u * u) + 1.0f) + begin;
}

float EaseUtil::EaseInOutCubic(float t, float total, float begin, float end) {
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return h * (h * (h * (c * 0.5f))) + begin;
  // g runs from -1 to 0 in the second half, so g³ + 2 goes from 1 to 2 and the result from half
  // the change to all of it.
  float g = h - 2.0f;
  return (c * 0.5f) * (g * (g * g) + 2.0f) + begin;
}

float EaseUtil::EaseInQuart(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return x * (x * (x * (x * c))) + begin;
}

float EaseUtil::EaseOutQuart(float t, float total, float begin, float end) {
  float c = end - begin;
  float u = t / total - 1.0f;
  // An even power loses the sign of u, so the form differs from the cubic: u⁴ - 1 runs from -1 to
  // 0... at the start it is 0 and at the end -1, and subtracting it gives the rise.
  return begin - c * (u * (u * (u * u)) - 1.0f);
}

float EaseUtil::EaseInOutQuart(float t, float total, float begin, float end) {
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return h * (h * (h * (h * (c * 0.5f)))) + begin;
  float g = h - 2.0f;
  // With the even power, g⁴ - 2 goes from -1 to -2, hence the negative factor in front.
  return (c * -0.5f) * (g * (g * (g * g)) - 2.0f) + begin;
}

float EaseUtil::EaseInQuint(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return x * (x * (x * (x * (x * c)))) + begin;
}

float EaseUtil::EaseOutQuint(float t, float total, float begin, float end) {
  float c = end - begin;
  float u = t / total - 1.0f;
  // The odd power keeps the sign of u, so this has the cubic's form; at half time it stands at
  // 31/32 of the change.
  return c * (u * (u * (u * (u * u))) + 1.0f) + begin;
}

float EaseUtil::EaseInOutQuint(float t, float total, float begin, float end) {
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return h * (h * (h * (h * (h * (c * 0.5f))))) + begin;
  float g = h - 2.0f;
  return (c * 0.5f) * (g * (g * (g * (g * g))) + 2.0f) + begin;
}

float EaseUtil::EaseInExpo(float t, float total, float begin, float end) {
  // Without this the curve would start at c / 1024 above begin, because 2^-10 is not 0.
  if (t <= 0.0f) return begin;
  float c = end - begin;
  float u = t / total - 1.0f;
  return c * std::exp2(10.0f * u) + begin;
}

float EaseUtil::EaseOutExpo(float t, float total, float begin, float end) {
  // The power only falls to 1/1024 at t = total, so the exact end has to be returned here.
  if (t >= total) return end;
  float c = end - begin;
  return c * (1.0f - std::exp2(t * -10.0f / total)) + begin;
}

float EaseUtil::EaseInOutExpo(float t, float total, float begin, float end) {
  // Both ends need a guard, since each half only approaches its limit. At h = 1 both formulas give
  // half the change.
  if (t <= 0.0f) return begin;
  if (t >= total) return end;
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return (c * 0.5f) * std::exp2(10.0f * (h - 1.0f)) + begin;
  return (c * 0.5f) * (2.0f - std::exp2(-10.0f * (h - 1.0f))) + begin;
}

// Follows a quarter circle: x = 0.6 gives a root of 0.8 and so 0.2 of the change. t must stay
// within [-total, total], or the root's argument turns negative and the result is not a number.
float EaseUtil::EaseInCirc(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  return begin - c * (std::sqrt(1.0f - x * x) - 1.0f);
}

float EaseUtil::EaseOutCirc(float t, float total, float begin, float end) {
  float c = end - begin;
  float u = t / total - 1.0f;
  return c * std::sqrt(1.0f - u * u) + begin;
}

float EaseUtil::EaseInOutCirc(float t, float total, float begin, float end) {
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return (c * -0.5f) * (std::sqrt(1.0f - h * h) - 1.0f) + begin;
  // The shift by 2 keeps g within [-1, 0] for the second half, so the root stays real; at g = -1
  // it is 0 and the halves meet at c / 2.
  float g = h - 2.0f;
  return (c * 0.5f) * (std::sqrt(1.0f - g * g) + 1.0f) + begin;
}

float EaseUtil::EaseInBack(float t, float total, float begin, float end, float s) {
  float c = end - begin;
  float x = t / total;
  // The last factor is negative while x is below s / (s + 1), about 0.63 with the default s, so
  // the value first backs away from begin by up to about 10% of the change.
  return x * (x * c) * (x * (s + 1.0f) - s) + begin;
}

float EaseUtil::EaseOutBack(float t, float total, float begin, float end, float s) {
  float c = end - begin;
  float u = t / total - 1.0f;
  // Mirrors EaseInBack: with the default s it passes end at about x = 0.37, overshoots by about
  // 10% and comes back.
  return c * (u * u * (u * (s + 1.0f) + s) + 1.0f) + begin;
}

float EaseUtil::EaseInOutBack(float t, float total, float begin, float end, float s) {
  float c = end - begin;
  // Each half covers only half the change, which would shrink the overshoot; the larger factor
  // keeps it near 10% of the whole change for the default s.
  float s2 = s * 1.525f;
  float h = t / (total * 0.5f);
  if (h < 1.0f) return (c * 0.5f) * (h * h * (h * (s2 + 1.0f) - s2)) + begin;
  float g = h - 2.0f;
  return (c * 0.5f) * (g * g * (s2 + g * (s2 + 1.0f)) + 2.0f) + begin;
}

// Four parabolas of the same steepness, each reaching the full change where it meets the next. The
// later ones dip to 0.75, 0.9375 and 0.984375 of the change at their middles, so the rebounds get
// smaller.
float EaseUtil::EaseOutBounce(float t, float total, float begin, float end) {
  float c = end - begin;
  float x = t / total;
  if (x < 0.36363637f) return c * (x * (x * 7.5625f)) + begin;
  if (x < 0.72727275f) {
    // y is measured from the arc's middle: at either edge it is about 0.1818, and 7.5625 × y² adds
    // the missing 0.25.
    float y = x - 0.54545456f;
    return c * (y * (y * 7.5625f) + 0.75f) + begin;
  }
  if (x < 0.90909094f) {
    float y = x - 0.8181818f;
    return c * (y * (y * 7.5625f) + 0.9375f) + begin;
  }
  float y = x - 0.95454544f;
  return c * (y * (y * 7.5625f) + 0.984375f) + begin;
}

float EaseUtil::EaseInBounce(float t, float total, float begin, float end) {
  float c = end - begin;
  // Runs EaseOutBounce backwards in time on a range from 0 to c and takes the result from c; begin
  // is added only once, at the end.
  return c - EaseOutBounce(total - t, total, 0.0f, c) + begin;
}

float EaseUtil::EaseInOutBounce(float t, float total, float begin, float end) {
  float c = end - begin;
  // Each half plays at double speed and half height. At a quarter of total, EaseOutBounce at half
  // time gives 0.765625 c, leaving about 0.117 c here.
  if (t < total * 0.5f) return (c - EaseOutBounce(total - t * 2.0f, total, 0.0f, c)) * 0.5f + begin;
  return EaseOutBounce(t * 2.0f - total, total, 0.0f, c) * 0.5f + begin + c * 0.5f;
}

float EaseUtil::EaseInElastic(float t, float total, float begin, float end, float a, float p) {
  if (t == 0.0f) return begin;
  float c = end - begin;
  float x = t / total;
  if (x == 1.0f) return c + begin;
  // Must come before Shape and the sine, which both depend on p.
  if (p == 0.0f) p = total * 0.3f;
  ElasticShape e = Shape(c, a, p);
  float u = x - 1.0f;
  // The power grows the swing from 1/1024 to full size. At u = 0 the sine is -c / amplitude, so
  // the formula arrives at begin + c.
  return begin - e.amplitude * std::exp2(10.0f * u) * std::sin((u * total - e.shift) * kTwoPi / p);
}

float EaseUtil::EaseOutElastic(float t, float total, float begin, float end, float a, float p) {
  if (t == 0.0f) return begin;
  float c = end - begin;
  float x = t / total;
  if (x == 1.0f) return c + begin;
  if (p == 0.0f) p = total * 0.3f;
  ElasticShape e = Shape(c, a, p);
  // The swing fades instead of growing: at x = 0 the wave term is -c and cancels the change, and
  // it then oscillates around end.
  return e.amplitude * std::exp2(-10.0f * x) * std::sin((x * total - e.shift) * kTwoPi / p) + c + begin;
}

float EaseUtil::EaseInOutElastic(float t, float total, float begin, float end, float a, float p) {
  if (t == 0.0f) return begin;
  float c = end - begin;
  float h = t / (total * 0.5f);
  if (h == 2.0f) return c + begin;
  if (p == 0.0f) p = total * 0.45000002f;
  ElasticShape e = Shape(c, a, p);
  // v runs from -1 to 1, and at v = 0 both branches give half the change.
  float v = h - 1.0f;
  float wave = std::sin((v * total - e.shift) * kTwoPi / p);
  if (h < 1.0f) return begin - 0.5f * e.amplitude * std::exp2(10.0f * v) * wave;
  return 0.5f * e.amplitude * std::exp2(-10.0f * v) * wave + c + begin;
}

// The clamp also keeps the Circ roots real, as those curves do not check their range.
float Ease::Eval(EaseType type, float t, float total, float begin, float end) {
  if (t < 0.0f) {
    t = 0.0f;
  } else if (t > total) {
    t = total;
  }
  switch (type) {
    case EaseType::Linear:
      return EaseUtil::EaseLinear(t, total, begin, end);
    case EaseType::InSine:
      return EaseUtil::EaseInSine(t, total, begin, end);
    case EaseType::OutSine:
      return EaseUtil::EaseOutSine(t, total, begin, end);
    case EaseType::InOutSine:
      return EaseUtil::EaseInOutSine(t, total, begin, end);
    case EaseType::InQuad:
      return EaseUtil::EaseInQuad(t, total, begin, end);
    case EaseType::OutQuad:
      return EaseUtil::EaseOutQuad(t, total, begin, end);
    case EaseType::InOutQuad:
      return EaseUtil::EaseInOutQuad(t, total, begin, end);
    case EaseType::InCubic:
      return EaseUtil::EaseInCubic(t, total, begin, end);
    case EaseType::OutCubic:
      return EaseUtil::EaseOutCubic(t, total, begin, end);
    case EaseType::InOutCubic:
      return EaseUtil::EaseInOutCubic(t, total, begin, end);
    case EaseType::InQuart:
      return EaseUtil::EaseInQuart(t, total, begin, end);
    case EaseType::OutQuart:
      return EaseUtil::EaseOutQuart(t, total, begin, end);
    case EaseType::InOutQuart:
      return EaseUtil::EaseInOutQuart(t, total, begin, end);
    case EaseType::InQuint:
      return EaseUtil::EaseInQuint(t, total, begin, end);
    case EaseType::OutQuint:
      return EaseUtil::EaseOutQuint(t, total, begin, end);
    case EaseType::InOutQuint:
      return EaseUtil::EaseInOutQuint(t, total, begin, end);
    case EaseType::InExpo:
      return EaseUtil::EaseInExpo(t, total, begin, end);
    case EaseType::OutExpo:
      return EaseUtil::EaseOutExpo(t, total, begin, end);
    case EaseType::InOutExpo:
      return EaseUtil::EaseInOutExpo(t, total, begin, end);
    case EaseType::InCirc:
      return EaseUtil::EaseInCirc(t, total, begin, end);
    case EaseType::OutCirc:
      return EaseUtil::EaseOutCirc(t, total, begin, end);
    case EaseType::InOutCirc:
      return EaseUtil::EaseInOutCirc(t, total, begin, end);
    case EaseType::InElastic:
      return EaseUtil::EaseInElastic(t, total, begin, end);
    case EaseType::OutElastic:
      return EaseUtil::EaseOutElastic(t, total, begin, end);
    case EaseType::InOutElastic:
      return EaseUtil::EaseInOutElastic(t, total, begin, end);
    case EaseType::InBack:
      return EaseUtil::EaseInBack(t, total, begin, end);
    case EaseType::OutBack:
      return EaseUtil::EaseOutBack(t, total, begin, end);
    case EaseType::InOutBack:
      return EaseUtil::EaseInOutBack(t, total, begin, end);
    case EaseType::InBounce:
      return EaseUtil::EaseInBounce(t, total, begin, end);
    case EaseType::OutBounce:
      return EaseUtil::EaseOutBounce(t, total, begin, end);
    case EaseType::InOutBounce:
      return EaseUtil::EaseInOutBounce(t, total, begin, end);
  }
  return 0.0f;
}

float Ease::Eval(EaseType type, float t, float begin, float end) {
  if (t < 0.0f) {
    t = 0.0f;
  } else if (t > 1.0f) {
    t = 1.0f;
  }
  // With a duration of 1 the time is itself the fraction: InQuad at 0.5 from 10 to 20 gives 12.5.
  return Eval(type, t, 1.0f, begin, end);
}

}  // namespace Easing
