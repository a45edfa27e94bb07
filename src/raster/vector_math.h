// Three-component vectors, the 3 x 3 matrix, splines, rotations and the
// camera projection.
//
// Values are stored as 32-bit floats; each operation evaluates in double and
// rounds once when it stores its result.
#pragma once

namespace orvalune {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(float s, Vec3 v) { return {s * v.x, s * v.y, s * v.z}; }
constexpr Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

Vec3 Cross(Vec3 a, Vec3 b);

// Scales v to unit length in place.  A zero vector becomes NaN: callers only
// normalise directions that cannot vanish.
void Normalize(Vec3& v);

// a * t + b * (1 - t): the weight t belongs to the first argument.
Vec3 Mix(Vec3 a, Vec3 b, float t);

// side := forward x up, then up := side x forward; nothing is normalised.
void Orthogonalize(const Vec3& forward, Vec3& up, Vec3& side);

// Row-major; vectors are columns, so Transform computes M x v.
struct Mat3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  constexpr Mat3() = default;
  // The three vectors become the columns.
  constexpr Mat3(Vec3 c0, Vec3 c1, Vec3 c2)
      : m{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}} {}
};

Vec3 Transform(Vec3 v, const Mat3& matrix);

// Rotation by angle radians (right-hand rule) about a unit axis.
Mat3 RotationMatrix(Vec3 axis, float angle);

// The Catmull-Rom cubic through four samples, between p1 (t = 0) and p2 (t = 1).
float CatmullRom(float p0, float p1, float p2, float p3, float t);
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);

// The projection's constants: the centre of projection lies 10.5 behind the
// camera, its distance is kept at least ProjectionNearest, and x and y are
// scaled by the two gains before the division.
inline constexpr float ProjectionEyeDistance = 10.5f;
inline constexpr float ProjectionNearest = 0.001f;
inline constexpr float ProjectionGainX = 16.5f;
inline constexpr float ProjectionGainY = 21.945f;

// The camera looks along +z from the origin; the centre of projection sits
// 10.5 units behind it.  Returns normalised screen x and y and passes z
// through as the depth.  Points at or behind the centre are divided by 0.001
// and land far off screen.
Vec3 ProjectPoint(Vec3 v);

// Normalised screen size of one unit of length at depth z.
float ProjectedScale(float z);

}  // namespace orvalune
