/*
 * Does the vector, spline, rotation and projection arithmetic in double and rounds to float
 * through Store. Orthogonalize is built from two Cross calls, so its up is computed from an
 * already rounded side. Both CatmullRom overloads end in Hermite, and ProjectPoint and
 * ProjectedScale share the clamped divisor from ProjectionDistance, so a point and its size agree
 * at any depth.
 */
#include "raster/vector_math.h"

#include "raster/math_functions.h"

namespace orvalune {

namespace {

constexpr float Store(double v) { return static_cast<float>(v); }

// Distance of a depth from the centre of projection, kept off zero.
double ProjectionDistance(float z) {
  const double d = static_cast<double>(z) + ProjectionEyeDistance;
  // A z of -10.5 gives d = 0, which becomes 0.001 and keeps the divisor positive; a NaN fails the
  // test and passes through.
  return d < ProjectionNearest ? ProjectionNearest : d;
}

double Hermite(double p0, double p1, double p2, double p3, double t) {
  // The tangents at p1 and p2 are half the difference of their neighbours. SplinePd and
  // TunnelPathTerms repeat this order of operations, so a regrouping here would make their last
  // bits differ.
  const double m1 = (p2 - p0) / 2.0;
  const double m2 = (p3 - p1) / 2.0;
  return p1 + t * (m1 + t * ((3.0 * (p2 - p1) - 2.0 * m1 - m2) + t * (2.0 * (p1 - p2) + m1 + m2)));
}

}  // namespace

Vec3 Cross(Vec3 a, Vec3 b) {
  const double ax = a.x, ay = a.y, az = a.z;
  return {Store(ay * b.z - az * b.y), Store(az * b.x - ax * b.z), Store(ax * b.y - ay * b.x)};
}

void Normalize(Vec3& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double inverse = 1.0 / MathSqrt(x * x + y * y + z * z);
  v = {Store(x * inverse), Store(y * inverse), Store(z * inverse)};
}

Vec3 Mix(Vec3 a, Vec3 b, float t) {
  const double w = t;
  const double rest = 1.0 - w;
  return {Store(a.x * w + b.x * rest), Store(a.y * w + b.y * rest), Store(a.z * w + b.z * rest)};
}

void Orthogonalize(const Vec3& forward, Vec3& up, Vec3& side) {
  // side must come first, since it needs the old up. For a unit forward, the new up is the old one
  // less its part along forward.
  side = Cross(forward, up);
  up = Cross(side, forward);
}

Vec3 Transform(Vec3 v, const Mat3& matrix) {
  const auto& m = matrix.m;
  const double x = v.x, y = v.y, z = v.z;
  return {Store(m[0][0] * x + m[0][1] * y + m[0][2] * z),
          Store(m[1][0] * x + m[1][1] * y + m[1][2] * z),
          Store(m[2][0] * x + m[2][1] * y + m[2][2] * z)};
}

Mat3 RotationMatrix(Vec3 axis, float angle) {
  const double sa = MathSin(angle);
  const double ca = MathCos(angle);
  const double ka = 1.0 - ca;
  const double x = axis.x, y = axis.y, z = axis.z;
  Mat3 r;
  // With axis (0, 0, 1) and a quarter turn, m[1][0] is 1 and m[0][1] is -1, so x turns into y.
  r.m[0][0] = Store(ka * x * x + ca);
  r.m[0][1] = Store(ka * x * y - z * sa);
  r.m[0][2] = Store(ka * x * z + y * sa);
  r.m[1][0] = Store(ka * x * y + z * sa);
  r.m[1][1] = Store(ka * y * y + ca);
  r.m[1][2] = Store(ka * y * z - x * sa);
  r.m[2][0] = Store(ka * x * z - y * sa);
  r.m[2][1] = Store(ka * y * z + x * sa);
  r.m[2][2] = Store(ka * z * z + ca);
  return r;
}

float CatmullRom(float p0, float p1, float p2, float p3, float t) {
  return Store(Hermite(p0, p1, p2, p3, t));
}

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  return {CatmullRom(p0.x, p1.x, p2.x, p3.x, t), CatmullRom(p0.y, p1.y, p2.y, p3.y, t),
          CatmullRom(p0.z, p1.z, p2.z, p3.z, t)};
}

Vec3 ProjectPoint(Vec3 v) {
  const double d = ProjectionDistance(v.z);
  // At z = 6 the divisor is 16.5, so x = 1 projects to 1 and y = 1 to about 1.33.
  return {Store(ProjectionGainX * static_cast<double>(v.x) / d),
          Store(ProjectionGainY * static_cast<double>(v.y) / d), v.z};
}

float ProjectedScale(float z) { return Store(ProjectionGainX / ProjectionDistance(z)); }

}  // namespace orvalune
