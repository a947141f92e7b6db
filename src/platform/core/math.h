/*
 * Small value types for vectors, quaternions, colours, rectangles and matrices, used by the scene
 * nodes for every transform. Apart from the compound assignments, operators return new values and
 * leave their operands alone. Nothing here checks for division by zero except Vec3::Normalized,
 * and comparisons are exact, so callers bring their own tolerances. Rotations and matrices both
 * compose with the outer transform on the left: parent * child.
 */
#pragma once
// Vectors, quaternions and colours in single precision.
// World axes: x right, y up, z forward (a left-handed frame); Euler angles are degrees,
// applied about z, then x, then y, so that (pitch, yaw, roll) reads naturally.
#include <cmath>
#include <cstdint>

namespace zl {

constexpr float kPi = 3.1415927f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  // Exact comparison of both floats: values that differ only by rounding are unequal, and a NaN
  // never equals itself.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  // The factor is passed by value, so v *= v.x scales all three components by the old x.
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Spares the square root; compare it with a squared limit, as node.cpp does with 1e-12 for a
  // length of 0.000001.
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  // Unit vector, or zero when shorter than 0.00001.
  Vec3 Normalized() const {
    // The length serves both the test and the division: (3, 0, 4) has length 5 and gives (0.6, 0,
    // 0.8). A NaN length fails the test and gives zero too.
    float l = Length();
    return l > 0.00001f ? *this / l : Vec3{};
  }
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters, since swapping the operands flips the sign: Cross(Up(), Forward()) is (1, 0, 0),
// which is Right().
constexpr Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
// t is not clamped: 0 gives a, 0.5 the midpoint, and 1.5 runs past b by half the distance.
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Spherical interpolation of directions: the angle is interpolated, the length linearly.
Vec3 Slerp(Vec3 a, Vec3 b, float t);

struct Quat {
  // The default is the identity rotation, so a node that was never turned needs no special case.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat Identity() { return {}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  static Quat Euler(Vec3 degrees);
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  static Quat FromToRotation(Vec3 from, Vec3 to);
  Vec3 EulerAngles() const;  // degrees in [0, 360)
  // This is the conjugate, which equals the inverse only for a unit quaternion; normalize first if
  // the length may have drifted.
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;
  // Not commutative: a * b turns by b first, then by a. Squaring a 90 degree turn about z, (0, 0,
  // 0.7071, 0.7071), gives z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0, a 180 degree turn.
  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(Vec3 v) const;
  // Compares components, not rotations: q and its negation turn vectors alike but are unequal
  // here.
  bool operator==(const Quat&) const = default;
};
float Angle(Quat a, Quat b);  // degrees between two rotations

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};
// Alpha is blended like the other channels, and t is not clamped, so values outside 0 to 1 can
// leave the colour range.
constexpr Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  // The low edges are inside and the high edges outside, so a point on the border of two adjoining
  // rectangles belongs to one of them. Rect(0, 0, 10, 10) contains (0, 0) but not (10, 5); a zero
  // or negative size contains nothing.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// Column-major 4x4 matrix for transforms and cameras.
struct Mat4 {
  // Starts as the identity. Row r of column c is at m[c * 4 + r], which puts the translation in
  // m[12] to m[14].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  static Mat4 Perspective(float fov_y_degrees, float aspect, float near, float far);
  static Mat4 Orthographic(float half_height, float aspect, float near, float far);
  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;
  Vec3 MultiplyVector(Vec3 v) const;
  Mat4 InverseAffine() const;
};

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Expects lo <= hi. The low bound is tested first, so with reversed bounds Clamp(5, 10, 0) gives
// 10.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace zl
