// Sine, cosine, arc tangent and power in plain IEEE double arithmetic.
//
// The C runtimes of the platforms we ship on round these functions
// differently in the last place, and a last-place difference in a rotation
// or a sprite texel can change a pixel.  These versions use only additions,
// multiplications and divisions, which every IEEE double unit rounds the
// same way, so every build computes identical values.  They agree with a
// correctly rounded library to within one unit in the last place.
//
// Sine and cosine reduce the argument by multiples of pi/2 with a three-step
// Cody-Waite subtraction (the pi/2 constant split in 33-bit pieces so each
// product is exact) and evaluate minimax polynomials on [-pi/4, pi/4].  The
// arc tangent reduces to |x| < 7/16 around four break points with
// double-length constants for atan at each.  The power is exp(y log x) carried
// in double-double arithmetic, then rounded once.
#include "raster/math_functions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace orvalune {

namespace {

uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The upper 32 bits without the sign: enough to classify magnitudes.
uint32_t HighMagnitude(double x) { return static_cast<uint32_t>(Bits(x) >> 32) & 0x7FFFFFFFu; }

bool IsNaN(double x) { return x != x; }

double Abs(double x) { return x < 0.0 ? -x : (x == 0.0 ? 0.0 : x); }

// --- sine and cosine --------------------------------------------------------

constexpr double InvPio2 = 6.36619772367581382433e-01;
constexpr double Pio2Part1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
constexpr double Pio2Tail1 = 6.07710050650619224932e-11;  // pi/2 - Pio2Part1
constexpr double Pio2Part2 = 6.07710050630396597660e-11;  // next 33 bits
constexpr double Pio2Tail2 = 2.02226624879595063154e-21;  // pi/2 - (part1 + part2)
constexpr double Pio2Part3 = 2.02226624871116645580e-21;  // next 33 bits
constexpr double Pio2Tail3 = 8.47842766036889956997e-32;  // what remains

// x - n pi/2 as head + tail, with n returned; |head| <= pi/4 (about).
int32_t ReduceByHalfPi(double x, double& head, double& tail) {
  const double magnitude = Abs(x);
  // Nearest multiple; beyond 2^30 the count no longer fits and the values
  // are meaningless for a picture anyway, but stay deterministic.
  double fn = magnitude * InvPio2 + 0.5;
  fn = fn < 1073741824.0 ? static_cast<double>(static_cast<int32_t>(fn)) : 1073741824.0;
  const int32_t exponent = static_cast<int32_t>(HighMagnitude(magnitude) >> 20);
  double r = magnitude - fn * Pio2Part1;
  double w = fn * Pio2Tail1;
  head = r - w;
  // When the first subtraction cancelled many bits, refine with the next
  // pieces of pi/2.
  if (exponent - static_cast<int32_t>(HighMagnitude(head) >> 20) > 16) {
    const double t1 = r;
    w = fn * Pio2Part2;
    r = t1 - w;
    w = fn * Pio2Tail2 - ((t1 - r) - w);
    head = r - w;
    if (exponent - static_cast<int32_t>(HighMagnitude(head) >> 20) > 49) {
      const double t2 = r;
      w = fn * Pio2Part3;
      r = t2 - w;
      w = fn * Pio2Tail3 - ((t2 - r) - w);
      head = r - w;
    }
  }
  tail = (r - head) - w;
  int32_t n = static_cast<int32_t>(fn);
  if (x < 0.0) {
    head = -head;
    tail = -tail;
    n = -n;
  }
  return n;
}

// sin(x + y) for |x| <= pi/4, y a tail much smaller than x.
double KernelSin(double x, double y) {
  constexpr double S1 = -1.66666666666666324348e-01;
  constexpr double S2 = 8.33333333332248946124e-03;
  constexpr double S3 = -1.98412698298579493134e-04;
  constexpr double S4 = 2.75573137070700676789e-06;
  constexpr double S5 = -2.50507602534068634195e-08;
  constexpr double S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4.
double KernelCos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02;
  constexpr double C2 = -1.38888888888741095749e-03;
  constexpr double C3 = 2.48015872894767294178e-05;
  constexpr double C4 = -2.75573143513906633035e-07;
  constexpr double C5 = 2.08757232129817482790e-09;
  constexpr double C6 = -1.13596475577881948265e-11;
  const uint32_t ix = HighMagnitude(x);
  if (ix < 0x3E400000u) return 1.0;  // |x| < 2^-27: cos is 1 to double precision
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  if (ix < 0x3FD33333u) return 1.0 - (0.5 * z - (z * r - x * y));  // |x| < 0.3
  // Take a quarter of x^2 off first so that 1 - x^2/2 loses nothing.
  const double qx =
      ix > 0x3FE90000u ? 0.28125 : FromBits(static_cast<uint64_t>(ix - 0x00200000u) << 32);
  const double hz = 0.5 * z - qx;
  return (1.0 - qx) - (hz - (z * r - x * y));
}

// --- arc tangent ------------------------------------------------------------

constexpr double AtanHigh[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                               9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double AtanLow[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                              1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr double AtanCoeff[] = {
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02};

double Atan(double x) {
  const uint32_t ix = HighMagnitude(x);
  const bool negative = x < 0.0;
  if (ix >= 0x44100000u) {  // |x| >= 2^66
    if (IsNaN(x)) return x + x;
    return negative ? -(AtanHigh[3] + AtanLow[3]) : AtanHigh[3] + AtanLow[3];
  }
  int id;
  if (ix < 0x3FDC0000u) {  // |x| < 7/16
    if (ix < 0x3E200000u) return x;
    id = -1;
  } else {
    x = Abs(x);
    if (ix < 0x3FF30000u) {    // |x| < 19/16
      if (ix < 0x3FE60000u) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000u) {  // |x| < 39/16
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {  // 39/16 <= |x| < 2^66
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double* a = AtanCoeff;
  const double s1 = z * (a[0] + w * (a[2] + w * (a[4] + w * (a[6] + w * (a[8] + w * a[10])))));
  const double s2 = w * (a[1] + w * (a[3] + w * (a[5] + w * (a[7] + w * a[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double result = AtanHigh[id] - ((x * (s1 + s2) - AtanLow[id]) - x);
  return negative ? -result : result;
}

// --- double-double arithmetic for the power ---------------------------------

struct DoubleDouble {
  double hi;
  double lo;
};

DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// Exact product by Dekker's splitting (no fused multiply-add needed).
DoubleDouble TwoProduct(double a, double b) {
  constexpr double Splitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = Splitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = Splitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return TwoSum(s.hi, s.lo);
}

DoubleDouble Mul(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return TwoSum(p.hi, p.lo);
}

DoubleDouble Scale(DoubleDouble a, double powerOfTwo) {
  return {a.hi * powerOfTwo, a.lo * powerOfTwo};
}

DoubleDouble DivideByInteger(DoubleDouble a, int n) {
  const double q = a.hi / n;
  const DoubleDouble back = TwoProduct(q, static_cast<double>(n));
  return TwoSum(q, (((a.hi - back.hi) - back.lo) + a.lo) / n);
}

constexpr DoubleDouble Ln2 = {6.93147180559945286227e-01, 2.31904681384629955842e-17};

// e^t for |t| < 710, to about 2^-100 relative: t = k ln2 + r, e^r from a
// Taylor series on r / 256, squared back eight times.
DoubleDouble ExpDD(DoubleDouble t) {
  const double k = static_cast<double>(
      static_cast<int32_t>(t.hi * 1.44269504088896338700 + (t.hi < 0.0 ? -0.5 : 0.5)));
  DoubleDouble r = Add(t, Scale(Mul(Ln2, {k, 0.0}), -1.0));
  r = Scale(r, 1.0 / 256.0);
  // 1 + r + r^2/2! + ... + r^12/12!, by Horner in double-double.
  DoubleDouble sum = {1.0, 0.0};
  for (int n = 12; n >= 1; --n) sum = Add({1.0, 0.0}, DivideByInteger(Mul(sum, r), n));
  for (int i = 0; i < 8; ++i) sum = Mul(sum, sum);
  // Scale by 2^k in two steps so that neither factor overflows.
  const auto half = static_cast<int32_t>(k) / 2;
  const auto rest = static_cast<int32_t>(k) - half;
  const double f1 = FromBits(static_cast<uint64_t>(1023 + half) << 52);
  const double f2 = FromBits(static_cast<uint64_t>(1023 + rest) << 52);
  return Scale(Scale(sum, f1), f2);
}

// Natural logarithm of a positive finite x, to about 2^-100 relative: a
// double estimate refined by one Newton step on e^y = x.
DoubleDouble LogDD(double x) {
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)).
  uint64_t bits = Bits(x);
  int32_t e = 0;
  if ((bits >> 52) == 0) {     // subnormal: normalise first
    x *= 18014398509481984.0;  // 2^54
    bits = Bits(x);
    e = -54;
  }
  e += static_cast<int32_t>(bits >> 52) - 1023;
  double m = FromBits((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  if (m > 1.41421356237309504880) {
    m *= 0.5;
    ++e;
  }
  // log m = 2 atanh(f), f = (m - 1) / (m + 1), |f| < 0.172.
  const double f = (m - 1.0) / (m + 1.0);
  const double f2 = f * f;
  double series = 0.0;
  for (int n = 41; n >= 3; n -= 2) series = series * f2 + 1.0 / n;
  const double estimate = 2.0 * (f + f * f2 * series);
  // Newton: y1 = y0 + (m e^-y0 - 1), carried in double-double.
  const DoubleDouble correction = Add(Mul({m, 0.0}, ExpDD({-estimate, 0.0})), {-1.0, 0.0});
  const DoubleDouble logM = Add({estimate, 0.0}, correction);
  return Add(Mul(Ln2, {static_cast<double>(e), 0.0}), logM);
}

bool IsOddInteger(double y) {
  if (Abs(y) >= 9007199254740992.0) return false;  // 2^53: every such double is even
  const auto i = static_cast<int64_t>(y);
  return static_cast<double>(i) == y && (i & 1) != 0;
}

bool IsInteger(double y) {
  if (Abs(y) >= 4503599627370496.0) return true;  // 2^52 and beyond
  return static_cast<double>(static_cast<int64_t>(y)) == y;
}

}  // namespace

double MathSin(double x) {
  if (HighMagnitude(x) <= 0x3FE921FBu) return KernelSin(x, 0.0);  // |x| <= pi/4
  if (HighMagnitude(x) >= 0x7FF00000u) return x - x;              // inf or NaN
  double head, tail;
  switch (ReduceByHalfPi(x, head, tail) & 3) {
    case 0:
      return KernelSin(head, tail);
    case 1:
      return KernelCos(head, tail);
    case 2:
      return -KernelSin(head, tail);
    default:
      return -KernelCos(head, tail);
  }
}

double MathCos(double x) {
  if (HighMagnitude(x) <= 0x3FE921FBu) return KernelCos(x, 0.0);
  if (HighMagnitude(x) >= 0x7FF00000u) return x - x;
  double head, tail;
  switch (ReduceByHalfPi(x, head, tail) & 3) {
    case 0:
      return KernelCos(head, tail);
    case 1:
      return -KernelSin(head, tail);
    case 2:
      return -KernelCos(head, tail);
    default:
      return KernelSin(head, tail);
  }
}

SineCosine MathSinCos(double x) {
  if (HighMagnitude(x) <= 0x3FE921FBu) return {KernelSin(x, 0.0), KernelCos(x, 0.0)};
  if (HighMagnitude(x) >= 0x7FF00000u) return {x - x, x - x};
  double head, tail;
  const int32_t quadrant = ReduceByHalfPi(x, head, tail) & 3;
  const double s = KernelSin(head, tail);
  const double c = KernelCos(head, tail);
  switch (quadrant) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

double MathAtan2(double y, double x) {
  constexpr double Pi = 3.1415926535897931160e+00;
  constexpr double PiLow = 1.2246467991473531772e-16;
  constexpr double HalfPi = 1.5707963267948965580e+00;
  constexpr double QuarterPi = 7.8539816339744827900e-01;
  if (IsNaN(x) || IsNaN(y)) return x + y;
  if (x == 1.0) return Atan(y);
  const bool yNegative = (Bits(y) >> 63) != 0;
  const bool xNegative = (Bits(x) >> 63) != 0;
  if (y == 0.0) {
    if (!xNegative) return y;  // +-0
    return yNegative ? -Pi : Pi;
  }
  if (x == 0.0) return yNegative ? -HalfPi : HalfPi;
  const bool xInfinite = HighMagnitude(x) >= 0x7FF00000u;
  const bool yInfinite = HighMagnitude(y) >= 0x7FF00000u;
  if (xInfinite) {
    double z;
    if (yInfinite) {
      z = xNegative ? 3.0 * QuarterPi : QuarterPi;
    } else {
      z = xNegative ? Pi : 0.0;
    }
    return yNegative ? -z : z;
  }
  if (yInfinite) return yNegative ? -HalfPi : HalfPi;

  const int32_t k =
      (static_cast<int32_t>(HighMagnitude(y) >> 20) - static_cast<int32_t>(HighMagnitude(x) >> 20));
  double z;
  if (k > 60) {
    z = HalfPi + 0.5 * PiLow;  // |y / x| > 2^60
  } else if (xNegative && k < -60) {
    z = 0.0;  // |y| / |x| < 2^-60 with x behind: the angle is pi
  } else {
    z = Atan(Abs(y / x));
  }
  if (!xNegative) return yNegative ? -z : z;
  const double angle = Pi - (z - PiLow);
  return yNegative ? -angle : angle;
}

double MathPow(double base, double exponent) {
  const double Infinity = HUGE_VAL;
  if (exponent == 0.0 || base == 1.0) return 1.0;
  if (IsNaN(base) || IsNaN(exponent)) return base + exponent;
  // A square root is exactly rounded, so this equals a correctly rounded pow.
  if (exponent == 0.5 && base > 0.0 && HighMagnitude(base) < 0x7FF00000u) return MathSqrt(base);
  if (HighMagnitude(exponent) >= 0x7FF00000u) {
    const double magnitude = Abs(base);
    if (magnitude == 1.0) return 1.0;
    return (magnitude > 1.0) == (exponent > 0.0) ? Infinity : 0.0;
  }
  const bool negativeResult = (Bits(base) >> 63) != 0 && IsOddInteger(exponent);
  if (base == 0.0) {
    if (exponent > 0.0) return negativeResult ? -0.0 : 0.0;
    return negativeResult ? -Infinity : Infinity;
  }
  if (base < 0.0) {
    if (!IsInteger(exponent)) return std::numeric_limits<double>::quiet_NaN();
    base = -base;
  }
  const double sign = negativeResult ? -1.0 : 1.0;
  if (HighMagnitude(base) >= 0x7FF00000u) return exponent > 0.0 ? sign * Infinity : sign * 0.0;

  const DoubleDouble t = Mul(LogDD(base), {exponent, 0.0});
  if (t.hi > 709.782712893384) return sign * Infinity;
  if (t.hi < -745.2) return sign * 0.0;
  const DoubleDouble result = ExpDD(t);
  return sign * (result.hi + result.lo);
}

// Square root and floor are exactly rounded by IEEE 754 on every platform.
double MathSqrt(double x) { return std::sqrt(x); }

double MathFloor(double x) { return std::floor(x); }

}  // namespace orvalune
