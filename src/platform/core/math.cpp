/*
 * Holds the longer vector, quaternion and matrix routines. Angles are degrees in the public
 * functions and radians inside, and quaternions are stored as x, y, z, w. Matrices are
 * column-major, with row r of column c at m[c * 4 + r], and multiply column vectors. Degenerate
 * input such as a zero direction or a singular matrix takes an explicit fallback branch where one
 * is provided.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace zl {

// Turns the direction by a share of the angle and blends the length linearly. From (1,0,0) to
// (0,3,0) at t = 0.5 the length is 2 and the turn 45 degrees, giving about (1.41, 1.41, 0).
Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  float la = a.Length(), lb = b.Length();
  if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN.
  float d = std::clamp(Dot(na, nb), -1.0f, 1.0f);
  float len = la + (lb - la) * t;
  float theta = std::acos(d);
  // Nearly parallel vectors have a cross product too short to give a reliable axis.
  if (theta < 1e-5f) return Lerp(a, b, t).Normalized() * len;
  Vec3 axis;
  if (d < -0.99999f) {
    // Opposite directions: turn about any axis perpendicular to `a`, preferring up.
    axis = Cross(na, Vec3::Up());
    if (axis.SqrLength() < 1e-8f) axis = Cross(na, Vec3::Right());
    axis = axis.Normalized();
  } else {
    axis = Cross(na, nb).Normalized();
  }
  Vec3 dir = Quat::AngleAxis(theta * t * kRad2Deg, axis) * na;
  return dir * len;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  // A quaternion holds half the angle: 90 degrees about up gives about (0, 0.707, 0, 0.707).
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
  // z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) * AngleAxis(d.z, Vec3::Forward());
}

Quat Quat::Normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return Identity();
  return {x / l, y / l, z / l, w / l};
}

// Equals q * v * inverse(q) for a unit quaternion, with two cross products instead of two
// quaternion products. Any other length distorts the result.
Vec3 Quat::operator*(Vec3 v) const {
  Vec3 u{x, y, z};
  Vec3 t = Cross(u, v) * 2.0f;
  return v + t * w + Cross(u, t);
}

static float NormalizeAngle(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360; this keeps the result below it.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Euler(): rotation matrix entries of qy*qx*qz.
  Quat q = Normalized();
  float sx = 2.0f * (q.w * q.x - q.y * q.z);
  sx = std::clamp(sx, -1.0f, 1.0f);
  // asin limits x to -90..90, so the angles given to Euler() may come back as another triple for
  // the same rotation: (100, 0, 0) returns as (80, 180, 180).
  float ex = std::asin(sx);
  float ey, ez;
  // Beyond about 89.7 degrees of x, the arguments of both atan2 calls approach zero and no longer
  // separate y from z.
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Gimbal lock: put all of the remaining turn into y.
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  }
  return {NormalizeAngle(ex * kRad2Deg), NormalizeAngle(ey * kRad2Deg), NormalizeAngle(ez * kRad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() < 1e-12f) return Identity();
  Vec3 r = Cross(up, f);
  if (r.SqrLength() < 1e-12f) {
    // Looking straight along `up`: pick any right vector.
    r = Cross(Vec3::Forward(), f);
    if (r.SqrLength() < 1e-12f) r = Cross(Vec3::Right(), f);
  }
  r = r.Normalized();
  // Recomputed from f and r, so the given `up` need not be perpendicular to `forward`.
  Vec3 u = Cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch takes the root for a component that is well away from zero, where s is four times
  // that component, and divides by s for the others. Facing (0,0,-1) has trace -1 and m11 = 1, so
  // the third branch gets s = 4 and the result (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.Normalized(), b = to.Normalized();
  float d = Dot(a, b);
  if (d > 0.999999f) return Identity();
  // At a half turn the cross product and 1 + d both vanish, so any axis perpendicular to `a` is
  // chosen.
  if (d < -0.999999f) {
    Vec3 axis = Cross(Vec3::Right(), a);
    if (axis.SqrLength() < 1e-8f) axis = Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vec3 c = Cross(a, b);
  // The cross product has length sin and w is 1 + cos, whose ratio is the tangent of the half
  // angle; normalizing gives the rotation without trigonometry.
  return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

float Angle(Quat a, Quat b) {
  // q and -q are the same rotation, so the sign is dropped to measure the shorter turn. Both
  // inputs must have unit length.
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  d = std::min(d, 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  Mat4 o;
  // The columns are the rotated, scaled axes: a point is scaled first, then rotated, then moved.
  Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
  o.m[0] = cx.x;
  o.m[1] = cx.y;
  o.m[2] = cx.z;
  o.m[3] = 0;
  o.m[4] = cy.x;
  o.m[5] = cy.y;
  o.m[6] = cy.z;
  o.m[7] = 0;
  o.m[8] = cz.x;
  o.m[9] = cz.y;
  o.m[10] = cz.z;
  o.m[11] = 0;
  o.m[12] = t.x;
  o.m[13] = t.y;
  o.m[14] = t.z;
  o.m[15] = 1;
  return o;
}

Mat4 Mat4::Perspective(float fov_y_degrees, float aspect, float n, float f) {
  // Maps the left-handed view space (looking along +z) to OpenGL clip space.
  Mat4 o;
  float t = 1.0f / std::tan(fov_y_degrees * kDeg2Rad * 0.5f);
  for (float& v : o.m) v = 0;
  o.m[0] = t / aspect;
  o.m[5] = t;
  o.m[10] = (f + n) / (f - n);
  // Copies view z into clip w for the perspective divide. With n = 1 and f = 3, depth is (2z - 3)
  // / z: -1 at the near plane and 1 at the far one.
  o.m[11] = 1.0f;
  o.m[14] = -2.0f * f * n / (f - n);
  return o;
}

Mat4 Mat4::Orthographic(float half_height, float aspect, float n, float f) {
  Mat4 o;
  // The entries not written here keep the values of a default Mat4.
  o.m[0] = 1.0f / (half_height * aspect);
  o.m[5] = 1.0f / half_height;
  o.m[10] = 2.0f / (f - n);
  o.m[14] = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      // Row r of this matrix times column c of b, so the product applies b first.
      for (int k = 0; k < 4; ++k) s += m[k * 4 + r] * b.m[c * 4 + k];
      o.m[c * 4 + r] = s;
    }
  return o;
}

// Ignores the bottom row and does not divide by w, so it suits affine matrices, not a perspective
// projection.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::InverseAffine() const {
  // Inverse of the upper 3x3 by cofactors, then the translation.
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  Mat4 o;
  // A singular matrix yields a default Mat4. Very small scales count as singular too: 1e-7 on each
  // axis has a determinant of 1e-21.
  if (std::fabs(det) < 1e-20f) return o;
  float inv = 1.0f / det;
  o.m[0] = A * inv;
  o.m[1] = B * inv;
  o.m[2] = C * inv;
  o.m[4] = -(b * i - c * h) * inv;
  o.m[5] = (a * i - c * g) * inv;
  o.m[6] = -(a * h - b * g) * inv;
  o.m[8] = (b * f - c * e) * inv;
  o.m[9] = -(a * f - c * d) * inv;
  o.m[10] = (a * e - b * d) * inv;
  Vec3 t{m[12], m[13], m[14]};
  // From p = M * x + t follows x = inverse(M) * p - inverse(M) * t, so the translation needs the
  // finished 3x3 part.
  Vec3 nt = o.MultiplyVector(t);
  o.m[12] = -nt.x;
  o.m[13] = -nt.y;
  o.m[14] = -nt.z;
  return o;
}

}  // namespace zl
