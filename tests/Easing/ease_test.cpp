/*
 * Checks the single-precision easing curves against an independent double-precision calculation.
 * AllCurves pairs each type with its function, and the main test runs that table over several
 * ranges and fractions, comparing the direct function, the static Eval and the Ease object. The
 * remaining tests pin what a tolerance would hide: exact end values, clamping, unknown types,
 * times outside the range, overshoot and explicit curve parameters. The table must stay in
 * enumeration order, because tests also index it by type.
 */
#include "Easing/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Easing::Ease;
using Easing::EaseType;
using Easing::EaseUtil;

namespace {

// Penner's equations in double precision, written in their usual textbook form, as an
// independent reference for the single-precision curves.
double Bounce(double t, double d, double b, double c) {
  // From here `t` is the fraction of the duration. The curve is four parabolas with the same
  // steepness, each centred on its own low point and raised by its own offset.
  t /= d;
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    // For a fraction of 0.5 the distance from the centre is -0.04545, which adds 0.015625 to 0.75
    // and gives 0.765625 of the change.
    t -= 1.5 / 2.75;
    return c * (7.5625 * t * t + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return c * (7.5625 * t * t + 0.9375) + b;
  }
  t -= 2.625 / 2.75;
  return c * (7.5625 * t * t + 0.984375) + b;
}

// `kind` selects the curve: 0 is In, 1 is Out and 2 is InOut. `a` is the amplitude and `p` the
// period of the wave; zero for either asks for its default.
double Elastic(int kind, double t, double d, double b, double c, double a, double p) {
  const double pi = M_PI;
  if (t == 0) return b;
  // InOut counts in half durations, so its end lies at 2 instead of 1.
  double x = kind == 2 ? t / (d / 2) : t / d;
  // The end needs its own return because the wave has not died out there: with the defaults, Out
  // would still be off by c / 2048.
  if (x == (kind == 2 ? 2 : 1)) return b + c;
  if (p == 0) p = d * (kind == 2 ? 0.3 * 1.5 : 0.3);
  double s;
  // An amplitude smaller than the change cannot span it, and c / a would fall outside the domain
  // of asin. The amplitude then becomes the change itself, with a shift of a quarter period.
  if (a == 0 || a < std::fabs(c)) {
    a = c;
    s = p / 4;
  } else {
    // The shift is chosen so that a * sin(2 * pi * s / p) equals c, which makes the wave of Out
    // cancel the change at time zero and start at `b`.
    s = p / (2 * pi) * std::asin(c / a);
  }
  if (kind == 0) {
    // Moves the time to -1..0, so the power grows from 2^-10 to 1 and the swings widen toward the
    // end.
    x -= 1;
    return -(a * std::pow(2, 10 * x) * std::sin((x * d - s) * (2 * pi) / p)) + b;
  }
  if (kind == 1) return a * std::pow(2, -10 * x) * std::sin((x * d - s) * (2 * pi) / p) + c + b;
  // Centres the time on the midpoint: the negative half swells like In and the positive half
  // decays like Out, each at half strength.
  x -= 1;
  if (x < 0) return -0.5 * (a * std::pow(2, 10 * x) * std::sin((x * d - s) * (2 * pi) / p)) + b;
  return a * std::pow(2, -10 * x) * std::sin((x * d - s) * (2 * pi) / p) * 0.5 + c + b;
}

// Takes the end value `e` rather than the change, as the tested functions do. `s` matters only to
// the Back curves, `a` and `p` only to the Elastic ones. `x` runs over 0..1 across the duration
// and `h` over 0..2, so that h = 1 is the midpoint where the InOut curves switch formula.
double Reference(EaseType type, double t, double d, double b, double e, double s = 1.70158, double a = 0,
                 double p = 0) {
  const double pi = M_PI;
  double c = e - b;
  double x = t / d;
  double h = t / (d / 2);
  switch (type) {
    case EaseType::Linear:
      return c * x + b;
    case EaseType::InSine:
      return -c * std::cos(x * pi / 2) + c + b;
    case EaseType::OutSine:
      return c * std::sin(x * pi / 2) + b;
    case EaseType::InOutSine:
      return -c / 2 * (std::cos(pi * x) - 1) + b;
    case EaseType::InQuad:
      return c * x * x + b;
    case EaseType::OutQuad:
      return -c * x * (x - 2) + b;
    case EaseType::InOutQuad:
      // Each half carries c / 2. At three quarters of the duration `h` is 1.5, becomes 0.5 after
      // the shift, and the result is 0.875 * c + b.
      if (h < 1) return c / 2 * h * h + b;
      h -= 1;
      return -c / 2 * (h * (h - 2) - 1) + b;
    case EaseType::InCubic:
      return c * std::pow(x, 3) + b;
    case EaseType::OutCubic:
      return c * (std::pow(x - 1, 3) + 1) + b;
    case EaseType::InOutCubic:
      if (h < 1) return c / 2 * std::pow(h, 3) + b;
      return c / 2 * (std::pow(h - 2, 3) + 2) + b;
    case EaseType::InQuart:
      return c * std::pow(x, 4) + b;
    case EaseType::OutQuart:
      // An even power of the negative x - 1 is positive, so this curve is negated where the Cubic
      // and Quint forms add 1.
      return -c * (std::pow(x - 1, 4) - 1) + b;
    case EaseType::InOutQuart:
      if (h < 1) return c / 2 * std::pow(h, 4) + b;
      return -c / 2 * (std::pow(h - 2, 4) - 2) + b;
    case EaseType::InQuint:
      return c * std::pow(x, 5) + b;
    case EaseType::OutQuint:
      return c * (std::pow(x - 1, 5) + 1) + b;
    case EaseType::InOutQuint:
      if (h < 1) return c / 2 * std::pow(h, 5) + b;
      return c / 2 * (std::pow(h - 2, 5) + 2) + b;
    case EaseType::InExpo:
      // Without the exact case the curve would start at b + c / 1024, since 2^-10 is not zero.
      return t == 0 ? b : c * std::pow(2, 10 * (x - 1)) + b;
    case EaseType::OutExpo:
      return t == d ? b + c : c * (1 - std::pow(2, -10 * x)) + b;
    case EaseType::InOutExpo:
      // Both ends need an exact case: the power leaves a remainder of c / 2048 at either one.
      if (t == 0) return b;
      if (t == d) return b + c;
      if (h < 1) return c / 2 * std::pow(2, 10 * (h - 1)) + b;
      return c / 2 * (2 - std::pow(2, -10 * (h - 1))) + b;
    case EaseType::InCirc:
      return -c * (std::sqrt(1 - x * x) - 1) + b;
    case EaseType::OutCirc:
      return c * std::sqrt(1 - (x - 1) * (x - 1)) + b;
    case EaseType::InOutCirc:
      if (h < 1) return -c / 2 * (std::sqrt(1 - h * h) - 1) + b;
      return c / 2 * (std::sqrt(1 - (h - 2) * (h - 2)) + 1) + b;
    case EaseType::InElastic:
      return Elastic(0, t, d, b, c, a, p);
    case EaseType::OutElastic:
      return Elastic(1, t, d, b, c, a, p);
    case EaseType::InOutElastic:
      return Elastic(2, t, d, b, c, a, p);
    case EaseType::InBack:
      return c * x * x * ((s + 1) * x - s) + b;
    case EaseType::OutBack:
      return c * ((x - 1) * (x - 1) * ((s + 1) * (x - 1) + s) + 1) + b;
    case EaseType::InOutBack:
      // Each half covers only half of the change, so the overshoot factor is enlarged: the default
      // 1.70158 becomes about 2.59491.
      s *= 1.525;
      if (h < 1) return c / 2 * (h * h * ((s + 1) * h - s)) + b;
      h -= 2;
      return c / 2 * (h * h * ((s + 1) * h + s) + 2) + b;
    case EaseType::InBounce:
      // OutBounce mirrored in both time and value; the start value is added afterwards, which is
      // why Bounce gets 0 for it.
      return c - Bounce(d - t, d, 0, c) + b;
    case EaseType::OutBounce:
      return Bounce(t, d, b, c);
    case EaseType::InOutBounce:
      // Two half-size bounces joined at the midpoint. At a quarter of the duration the inner
      // Bounce gives 0.765625 * c, so the result is 0.1171875 * c + b.
      if (t < d / 2) return (c - Bounce(d - 2 * t, d, 0, c)) * 0.5 + b;
      return Bounce(2 * t - d, d, 0, c) * 0.5 + c * 0.5 + b;
  }
  // Reached only by a type outside the enumeration.
  return 0;
}

// The EaseUtil function of each type with its default parameters.
using CurveFn = float (*)(float, float, float, float);
// `name` serves only the failure messages; `type` also has to equal the entry's position in
// AllCurves.
struct Curve {
  EaseType type;
  const char* name;
  CurveFn fn;
};
// Built once, on the first call. The Elastic and Back entries are wrapped in lambdas because those
// functions take further parameters: default arguments are not part of a function pointer's type,
// so their addresses do not fit CurveFn.
const std::vector<Curve>& AllCurves() {
  static const std::vector<Curve> curves = {
      {EaseType::Linear, "Linear", EaseUtil::EaseLinear},
      {EaseType::InSine, "InSine", EaseUtil::EaseInSine},
      {EaseType::OutSine, "OutSine", EaseUtil::EaseOutSine},
      {EaseType::InOutSine, "InOutSine", EaseUtil::EaseInOutSine},
      {EaseType::InQuad, "InQuad", EaseUtil::EaseInQuad},
      {EaseType::OutQuad, "OutQuad", EaseUtil::EaseOutQuad},
      {EaseType::InOutQuad, "InOutQuad", EaseUtil::EaseInOutQuad},
      {EaseType::InCubic, "InCubic", EaseUtil::EaseInCubic},
      {EaseType::OutCubic, "OutCubic", EaseUtil::EaseOutCubic},
      {EaseType::InOutCubic, "InOutCubic", EaseUtil::EaseInOutCubic},
      {EaseType::InQuart, "InQuart", EaseUtil::EaseInQuart},
      {EaseType::OutQuart, "OutQuart", EaseUtil::EaseOutQuart},
      {EaseType::InOutQuart, "InOutQuart", EaseUtil::EaseInOutQuart},
      {EaseType::InQuint, "InQuint", EaseUtil::EaseInQuint},
      {EaseType::OutQuint, "OutQuint", EaseUtil::EaseOutQuint},
      {EaseType::InOutQuint, "InOutQuint", EaseUtil::EaseInOutQuint},
      {EaseType::InExpo, "InExpo", EaseUtil::EaseInExpo},
      {EaseType::OutExpo, "OutExpo", EaseUtil::EaseOutExpo},
      {EaseType::InOutExpo, "InOutExpo", EaseUtil::EaseInOutExpo},
      {EaseType::InCirc, "InCirc", EaseUtil::EaseInCirc},
      {EaseType::OutCirc, "OutCirc", EaseUtil::EaseOutCirc},
      {EaseType::InOutCirc, "InOutCirc", EaseUtil::EaseInOutCirc},
      {EaseType::InElastic, "InElastic",
       [](float t, float d, float b, float e) { return EaseUtil::EaseInElastic(t, d, b, e); }},
      {EaseType::OutElastic, "OutElastic",
       [](float t, float d, float b, float e) { return EaseUtil::EaseOutElastic(t, d, b, e); }},
      {EaseType::InOutElastic, "InOutElastic",
       [](float t, float d, float b, float e) { return EaseUtil::EaseInOutElastic(t, d, b, e); }},
      {EaseType::InBack, "InBack", [](float t, float d, float b, float e) { return EaseUtil::EaseInBack(t, d, b, e); }},
      {EaseType::OutBack, "OutBack",
       [](float t, float d, float b, float e) { return EaseUtil::EaseOutBack(t, d, b, e); }},
      {EaseType::InOutBack, "InOutBack",
       [](float t, float d, float b, float e) { return EaseUtil::EaseInOutBack(t, d, b, e); }},
      {EaseType::InBounce, "InBounce", EaseUtil::EaseInBounce},
      {EaseType::OutBounce, "OutBounce", EaseUtil::EaseOutBounce},
      {EaseType::InOutBounce, "InOutBounce", EaseUtil::EaseInOutBounce},
  };
  return curves;
}

struct Range {
  float total, begin, end;
};
// The unit range, a falling one with a start other than zero (a change of -8), and one with a
// duration below 1 that crosses zero.
const Range kRanges[] = {{1, 0, 1}, {2, 3, -5}, {0.5f, -10, 30}};
// Contains both ends and the midpoint where the InOut curves switch, and reaches all four arcs of
// the bounce, whose borders lie near 0.364, 0.727 and 0.909.
const float kFractions[] = {0.0f, 0.05f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 0.97f, 1.0f};

TEST(Ease, EveryCurveMatchesTheDoublePrecisionReference) {
  ASSERT_EQ(AllCurves().size(), 31u);
  for (size_t i = 0; i < AllCurves().size(); ++i) {
    const Curve& curve = AllCurves()[i];
    // Fatal on a mismatch, because a shifted table would compare curves under the wrong type from
    // here on.
    ASSERT_EQ(static_cast<size_t>(curve.type), i) << curve.name;
    for (const Range& r : kRanges) {
      // The allowance grows with the size of the numbers: 3e-5 for the range 0 to 1, but 1.5e-3
      // for -10 to 30, where the start contributes 10 and the change 40.
      double tolerance = 3e-5 * (std::fabs(r.begin) + std::fabs(r.end - r.begin));
      for (float f : kFractions) {
        float t = f * r.total;
        // The reference receives the already rounded float time, so the rounding of f * total does
        // not count as an error of the curve.
        double want = Reference(curve.type, t, r.total, r.begin, r.end);
        SCOPED_TRACE(std::string(curve.name) + " t=" + std::to_string(t) + " total=" + std::to_string(r.total) +
                     " begin=" + std::to_string(r.begin) + " end=" + std::to_string(r.end));
        EXPECT_NEAR(curve.fn(t, r.total, r.begin, r.end), want, tolerance);
        // Through Ease the same type gives the same value on times inside the range.
        EXPECT_EQ(Ease::Eval(curve.type, t, r.total, r.begin, r.end), curve.fn(t, r.total, r.begin, r.end));
        // The object form fixes type, duration and range at construction and must give the very
        // same float, not merely a close one.
        EXPECT_EQ(Ease(curve.type, r.total, r.begin, r.end).Eval(t), curve.fn(t, r.total, r.begin, r.end));
      }
    }
  }
}

TEST(Ease, EveryCurveStartsAtBeginAndEndsAtEnd) {
  for (const Curve& curve : AllCurves()) {
    SCOPED_TRACE(curve.name);
    // A small tolerance is used because not every curve has an exact case for its ends.
    EXPECT_NEAR(Ease::Eval(curve.type, 0.0f, 2.0f, 3.0f, -5.0f), 3.0f, 1e-5);
    EXPECT_NEAR(Ease::Eval(curve.type, 2.0f, 2.0f, 3.0f, -5.0f), -5.0f, 1e-5);
    // The normalised form clamps into [0, 1]: a time past the end gives the end value.
    EXPECT_EQ(Ease::Eval(curve.type, 1.5f, 3.0f, -5.0f), Ease::Eval(curve.type, 1.0f, 3.0f, -5.0f));
    // The other side of the clamp: a time before the start gives the start value.
    EXPECT_EQ(Ease::Eval(curve.type, -0.5f, 3.0f, -5.0f), Ease::Eval(curve.type, 0.0f, 3.0f, -5.0f));
  }
}

// Each case runs from 2 to 7 over a duration of 4 and is compared exactly. Unguarded, InExpo at
// time zero would give about 2.0049 instead of 2.
TEST(Ease, GuardedCurvesHitTheirEndsExactly) {
  struct Case {
    EaseType type;
    float t, want;
  };
  const Case cases[] = {
      {EaseType::InExpo, 0.0f, 2.0f},       {EaseType::OutExpo, 4.0f, 7.0f},    {EaseType::InOutExpo, 0.0f, 2.0f},
      {EaseType::InOutExpo, 4.0f, 7.0f},    {EaseType::InElastic, 0.0f, 2.0f},  {EaseType::InElastic, 4.0f, 7.0f},
      {EaseType::OutElastic, 0.0f, 2.0f},   {EaseType::OutElastic, 4.0f, 7.0f}, {EaseType::InOutElastic, 0.0f, 2.0f},
      {EaseType::InOutElastic, 4.0f, 7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ease::Eval(c.type, c.t, 4.0f, 2.0f, 7.0f), c.want) << static_cast<int>(c.type) << " at " << c.t;
  }
  // Both fractions lie 0.04545 from the centre of their arc, which adds 0.015625: 0.984375 becomes
  // exactly 1 here, and 0.75 becomes 0.765625 below.
  EXPECT_EQ(EaseUtil::EaseOutBounce(1.0f, 1.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(EaseUtil::EaseOutBounce(0.5f, 1.0f, 0.0f, 1.0f), 0.765625f);
}

TEST(Ease, TimeIsClampedButNotANumberPassesThrough) {
  EXPECT_EQ(Ease::Eval(EaseType::Linear, -1.0f, 2.0f, 0.0f, 10.0f), 0.0f);
  EXPECT_EQ(Ease::Eval(EaseType::Linear, 3.0f, 2.0f, 0.0f, 10.0f), 10.0f);
  // The direct function does not clamp: -1 of 2 is -0.5 of the change of 10, and 3 of 2 is 1.5 of
  // it.
  EXPECT_EQ(EaseUtil::EaseLinear(-1.0f, 2.0f, 0.0f, 10.0f), -5.0f);
  EXPECT_EQ(EaseUtil::EaseLinear(3.0f, 2.0f, 0.0f, 10.0f), 15.0f);
  // Comparisons with NaN are false, so a clamp could turn it into an end value; both Eval
  // overloads must let it through instead.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(Ease::Eval(EaseType::Linear, nan, 2.0f, 0.0f, 10.0f)));
  EXPECT_TRUE(std::isnan(Ease::Eval(EaseType::Linear, nan, 0.0f, 10.0f)));
}

TEST(Ease, TypeOutsideTheEnumerationGivesZero) {
  // 31 is the first value after InOutBounce, which is 30. The range 3 to 7 keeps the expected 0
  // apart from any value on the way from begin to end.
  for (int value : {31, -1, 1000}) {
    EaseType type = static_cast<EaseType>(value);
    EXPECT_EQ(Ease::Eval(type, 0.5f, 1.0f, 3.0f, 7.0f), 0.0f) << value;
    EXPECT_EQ(Ease::Eval(type, 0.5f, 3.0f, 7.0f), 0.0f) << value;
    EXPECT_EQ(Ease(type, 1.0f, 3.0f, 7.0f).Eval(0.5f), 0.0f) << value;
  }
}

TEST(Ease, DirectCallsOutsideTheRangeExtrapolate) {
  // Polynomials extrapolate, the Expo guards hold the ends, Circ leaves its domain.
  EXPECT_NEAR(EaseUtil::EaseInQuad(2.0f, 1.0f, 0.0f, 1.0f), 4.0f, 1e-6);
  EXPECT_EQ(EaseUtil::EaseInExpo(-1.0f, 1.0f, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(EaseUtil::EaseOutExpo(3.0f, 1.0f, 2.0f, 5.0f), 5.0f);
  EXPECT_EQ(EaseUtil::EaseInOutExpo(-1.0f, 1.0f, 2.0f, 5.0f), 2.0f);
  EXPECT_EQ(EaseUtil::EaseInOutExpo(3.0f, 1.0f, 2.0f, 5.0f), 5.0f);
  // Both times make the square root's argument 1 - 2.25, which is negative, so the result is NaN.
  EXPECT_TRUE(std::isnan(EaseUtil::EaseInCirc(1.5f, 1.0f, 0.0f, 1.0f)));
  EXPECT_TRUE(std::isnan(EaseUtil::EaseOutCirc(-0.5f, 1.0f, 0.0f, 1.0f)));
  // Through Ease the same times stay inside the domain.
  EXPECT_EQ(Ease::Eval(EaseType::InCirc, 1.5f, 1.0f, 0.0f, 1.0f), 1.0f);
}

// Scans a curve finely and returns the extreme value and the fraction where it lies.
struct Extreme {
  float value, at;
};
// Samples 10001 points from 0 to 1. The strict comparison keeps the first of several equal
// extremes, and `at` is accurate only to the step of 0.0001.
Extreme Scan(CurveFn fn, bool maximum) {
  Extreme best{fn(0, 1, 0, 1), 0};
  for (int i = 1; i <= 10000; ++i) {
    float x = i / 10000.0f;
    float v = fn(x, 1, 0, 1);
    if (maximum ? v > best.value : v < best.value) best = {v, x};
  }
  return best;
}

TEST(Ease, BackCurvesOvershootByTenPercent) {
  Extreme out = Scan(AllCurves()[static_cast<int>(EaseType::OutBack)].fn, true);
  // With s = 1.70158 the slope is zero at x - 1 = -2s / (3(s + 1)), about -0.42, so the peak lies
  // near 0.58. InBack is the mirror image, with its low point near 0.42.
  EXPECT_NEAR(out.value, 1.1000041f, 2e-6);
  EXPECT_NEAR(out.at, 0.58f, 0.01f);
  Extreme in = Scan(AllCurves()[static_cast<int>(EaseType::InBack)].fn, false);
  EXPECT_NEAR(in.value, -0.1000041f, 2e-6);
  EXPECT_NEAR(in.at, 0.42f, 0.01f);
}

TEST(Ease, ExpoAndElasticNearTheirEnds) {
  // Just after time zero the exact case no longer applies and the curve jumps to 4 / 1024, about
  // 0.0039.
  EXPECT_NEAR(EaseUtil::EaseInExpo(1e-6f, 1.0f, 0.0f, 4.0f), 4.0f * 0.0009766f, 1e-6);
  // At the midpoint the envelope is 2^-5 and the sine is 0.5, so the wave is 0.015625 away from
  // the end value here and from the start value in the next check.
  EXPECT_NEAR(EaseUtil::EaseOutElastic(0.5f, 1.0f, 0.0f, 1.0f), 1.015625f, 1e-6);
  EXPECT_NEAR(EaseUtil::EaseInElastic(0.5f, 1.0f, 0.0f, 1.0f), -0.015625f, 1e-7);
}

TEST(Ease, ExplicitCurveParameters) {
  for (float f : kFractions) {
    float t = f * 2.0f;
    SCOPED_TRACE(t);
    // An amplitude below the change behaves as the default.
    EXPECT_EQ(EaseUtil::EaseInElastic(t, 2.0f, 1.0f, 5.0f, 3.0f), EaseUtil::EaseInElastic(t, 2.0f, 1.0f, 5.0f, 0.0f));
    // A larger amplitude and an explicit period shape the wave.
    const struct {
      // The pointer type spells out all six parameters, so amplitude and period have to be passed
      // explicitly.
      EaseType type;
      float (*fn)(float, float, float, float, float, float);
    } elastic[] = {{EaseType::InElastic, EaseUtil::EaseInElastic},
                   {EaseType::OutElastic, EaseUtil::EaseOutElastic},
                   {EaseType::InOutElastic, EaseUtil::EaseInOutElastic}};
    // The change is 4, so an amplitude of 6 takes the asin branch; the period of 0.7 replaces the
    // default that depends on the duration.
    for (const auto& e : elastic) {
      EXPECT_NEAR(e.fn(t, 2.0f, 1.0f, 5.0f, 6.0f, 0.7f), Reference(e.type, t, 2.0, 1.0, 5.0, 1.70158, 6.0, 0.7), 1e-4)
          << static_cast<int>(e.type);
    }
    const struct {
      EaseType type;
      float (*fn)(float, float, float, float, float);
    } back[] = {{EaseType::InBack, EaseUtil::EaseInBack},
                {EaseType::OutBack, EaseUtil::EaseOutBack},
                {EaseType::InOutBack, EaseUtil::EaseInOutBack}};
    // An overshoot factor of 3 instead of 1.70158 shows that the parameter reaches the formula,
    // including its enlargement in InOutBack.
    for (const auto& b : back) {
      EXPECT_NEAR(b.fn(t, 2.0f, 1.0f, 5.0f, 3.0f), Reference(b.type, t, 2.0, 1.0, 5.0, 3.0), 1e-4)
          << static_cast<int>(b.type);
    }
  }
}

}  // namespace
