// Clamps, shaping ramps and the float-to-integer conversions shared by every
// component.
//
// Numbers, in every component: a tuning constant is the 32-bit float nearest
// to the value its rule gives (0.98 is 0.98f, 4.2 x 3 is 4.2f x 3 =
// 12.5999994f); only a constant given as a double, or written with more
// digits than a float holds (0.016666666666666666, beside the float
// 0.016666668 of other rules), stays double.  Expressions take
// their floats and float constants into double arithmetic (a double operand
// beside a float constant, or a cast) and round once where a result is stored
// as a float.
#pragma once

#include <cstdint>

namespace orvalune {

// Limits v to lo..hi, testing the upper bound first: a NaN passes through
// the first test and fails the second, so it comes out as NaN.
constexpr float ClampFloat(float v, float lo, float hi) {
  if (v > hi) v = hi;
  return v < lo ? lo : v;
}

constexpr int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
  if (v > hi) v = hi;
  return v < lo ? lo : v;
}

// 2t - 0.5 limited to 0..1: 0 up to t = 0.25, 1 from t = 0.75.
constexpr float Ramp2(float t) { return ClampFloat(static_cast<float>(2.0 * t - 0.5), 0.0f, 1.0f); }

// 4t - 1.5 limited to 0..1: 0 up to t = 0.375, 1 from t = 0.625.
constexpr float Ramp4(float t) { return ClampFloat(static_cast<float>(4.0 * t - 1.5), 0.0f, 1.0f); }

// Truncation toward zero that is defined for every double: values beyond the
// int32 range saturate and NaN gives 0.  The visualiser's own values always
// lie well inside the range; this only keeps hostile inputs from reaching an
// undefined conversion.
constexpr int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// x minus x truncated toward zero.
constexpr double Frac(double x) {
  if (!(x > -9007199254740992.0 && x < 9007199254740992.0)) return 0.0;
  return x - static_cast<double>(static_cast<int64_t>(x));
}

// 0 at even t, 1 at odd t, linear in between.
float Triangle(float t);

}  // namespace orvalune
