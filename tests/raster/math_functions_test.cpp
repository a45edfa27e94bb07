// The library's own sine, cosine, arc tangent and power against the C
// library's, to within one unit in the last place.
#include "raster/math_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace orvalune {
namespace {

// Distance in units in the last place between two doubles of the same sign.
int64_t UlpDistance(double a, double b) {
  // Equal values leave here, and so do 0.0 and -0.0, which compare equal; a test that cares about
  // the sign of zero has to check it separately.
  if (a == b) return 0;
  // Two NaNs count as a match whatever their bits, while a NaN on one side only exceeds every
  // bound the tests use.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  // Negative doubles have bit patterns that run backwards as signed integers. The subtraction puts
  // them in numeric order below zero: -0.0 becomes 0 and the smallest negative subnormal becomes
  // -1.
  if (ia < 0) ia = INT64_MIN - ia;
  if (ib < 0) ib = INT64_MIN - ib;
  return ia > ib ? ia - ib : ib - ia;
}

// The arguments the visualiser actually passes: angles of a few turns, tunnel
// rotations and phase products of up to a few hundred radians.
TEST(MathFunctions, SineAndCosineWithinOneUlp) {
  // The fixed seed repeats the same engine output on every run, so a failing argument can be
  // reproduced.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> small(-7.0, 7.0);
  std::uniform_real_distribution<double> wide(-2000.0, 2000.0);
  std::uniform_real_distribution<double> exponent(-30.0, 12.0);
  for (int i = 0; i < 300000; ++i) {
    double x;
    switch (i % 3) {
      case 0:
        x = small(random);
        break;
      case 1:
        x = wide(random);
        break;
      default:
        // The exponent is truncated to a whole power of two, so arguments run from tiny ones near
        // 2^-30 up to about 7 * 2048 = 14336.
        x = std::ldexp(1.0, static_cast<int>(exponent(random))) * small(random);
    }
    ASSERT_LE(UlpDistance(MathSin(x), std::sin(x)), 1) << "sin " << x;
    ASSERT_LE(UlpDistance(MathCos(x), std::cos(x)), 1) << "cos " << x;
  }
}

TEST(MathFunctions, SineAndCosineNearMultiplesOfHalfPi) {
  for (int k = -64; k <= 64; ++k) {
    // The product is only near the true multiple, so one of the two results is tiny. For k = 2 the
    // sine is about 1.2e-16, and one unit there demands a reduction finer than a double's half pi.
    const double x = k * 1.5707963267948966;
    // Even the smallest offset moves the argument: near k = 64 doubles lie about 1.4e-14 apart, so
    // 1e-13 is some seven steps.
    for (double offset : {0.0, 1e-9, -1e-9, 1e-13}) {
      const double v = x + offset;
      EXPECT_LE(UlpDistance(MathSin(v), std::sin(v)), 1) << v;
      EXPECT_LE(UlpDistance(MathCos(v), std::cos(v)), 1) << v;
    }
  }
  EXPECT_TRUE(std::isnan(MathSin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(MathCos(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(MathSin(0.0), 0.0);
  EXPECT_EQ(MathCos(0.0), 1.0);
}

// Comparing integers tells 0.0 from -0.0 and lets identical NaNs match, neither of which == on
// doubles does.
uint64_t BitsOf(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The callers that take both from one reduction must draw exactly what the
// separate calls drew: every bit, the sign of zero and NaN included.
TEST(MathFunctions, SineCosineGivesTheSeparateResultsBitForBit) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> turns(-2.0, 3.0);
  std::uniform_real_distribution<double> wide(-5000.0, 5000.0);
  std::uniform_int_distribution<uint64_t> anyBits;
  // The list holds both zeros, a subnormal, the adjacent doubles on either side of a quarter pi,
  // very large arguments and the non-finite values.
  std::vector<double> arguments = {0.0,
                                   -0.0,
                                   1e-300,
                                   -4.9e-324,
                                   0.7853981633974483,
                                   0.7853981633974484,
                                   -0.7853981633974483,
                                   1073741824.0 * 1.5707963267948966,
                                   1e300,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
  for (int k = -40; k <= 40; ++k) {
    for (double offset : {0.0, 1e-12, -1e-12, 1e-7})
      arguments.push_back(k * 1.5707963267948966 + offset);
  }
  for (int i = 0; i < 200000; ++i) {
    switch (i % 4) {
      case 0:  // a fraction of a turn as the overlays take it
        // The cast rounds to float before the multiplication in double, so these arguments carry
        // float precision.
        arguments.push_back(static_cast<float>(turns(random)) * 6.2832);
        break;
      case 1:
        arguments.push_back(wide(random));
        break;
      case 2: {
        // Random bits spread the exponents evenly and also reach subnormals and NaNs with
        // arbitrary payloads.
        const uint64_t bits = anyBits(random);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        arguments.push_back(x);
        break;
      }
      default:
        // Only i with i % 4 == 3 arrives here, so i % 60 takes 3, 7, ... 59 and the scale runs
        // from 2^-3 down to 2^-59.
        arguments.push_back(std::ldexp(turns(random), -static_cast<int>(i % 60)));
    }
  }
  for (const double x : arguments) {
    const SineCosine both = MathSinCos(x);
    ASSERT_EQ(BitsOf(both.sine), BitsOf(MathSin(x))) << "sin " << x;
    ASSERT_EQ(BitsOf(both.cosine), BitsOf(MathCos(x))) << "cos " << x;
  }
}

TEST(MathFunctions, ArcTangentWithinOneUlp) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(-64.0, 64.0);
  std::uniform_real_distribution<double> exponent(-40.0, 40.0);
  for (int i = 0; i < 300000; ++i) {
    double y = coordinate(random), x = coordinate(random);
    // Every fourth y is scaled far up or down, which makes y / x extremely large or small.
    if (i % 4 == 3) y *= std::ldexp(1.0, static_cast<int>(exponent(random)));
    ASSERT_LE(UlpDistance(MathAtan2(y, x), std::atan2(y, x)), 1) << y << ", " << x;
  }
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double y, x;
  };
  for (const Case c : {Case{0.0, 0.0}, Case{-0.0, 0.0}, Case{0.0, -0.0}, Case{-0.0, -0.0},
                       Case{1.0, 0.0}, Case{-1.0, -0.0}, Case{inf, inf}, Case{-inf, -inf},
                       Case{1.0, inf}, Case{1.0, -inf}, Case{-1.0, -inf}, Case{inf, 3.0},
                       Case{1e300, 1e-300}, Case{1e-300, -1e300}, Case{5.0, 1.0}}) {
    EXPECT_EQ(UlpDistance(MathAtan2(c.y, c.x), std::atan2(c.y, c.x)), 0) << c.y << ", " << c.x;
    // UlpDistance cannot tell 0.0 from -0.0, yet atan2(-0.0, 0.0) must keep its minus sign.
    EXPECT_EQ(std::signbit(MathAtan2(c.y, c.x)), std::signbit(std::atan2(c.y, c.x)));
  }
}

TEST(MathFunctions, PowerWithinOneUlp) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> base(0.0, 4.0);
  std::uniform_real_distribution<double> exponent(-8.0, 8.0);
  std::uniform_real_distribution<double> tiny(-1e-5, 1e-5);
  for (int i = 0; i < 100000; ++i) {
    const double x = base(random);
    // Odd rounds use exponents so close to zero that nearly every result lies just beside 1.
    const double y = i % 2 == 0 ? exponent(random) : tiny(random);
    ASSERT_LE(UlpDistance(MathPow(x, y), std::pow(x, y)), 1) << x << " ^ " << y;
  }
  // The sprite and coverage tables' own arguments.
  for (int k = 0; k <= 256; ++k) {
    // k / 256 is exact in a double, and here the results must be equal, not merely one unit apart.
    EXPECT_EQ(MathPow(k * 0.00390625, 0.5), std::pow(k * 0.00390625, 0.5));
  }
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y;
  };
  for (const Case c :
       {Case{0.0, 0.000002}, Case{0.0, -1.0}, Case{-0.0, 3.0}, Case{-0.0, -3.0}, Case{-2.0, 3.0},
        Case{-2.0, 2.0}, Case{2.0, 0.0}, Case{1.0, inf}, Case{0.5, inf}, Case{2.0, -inf},
        Case{inf, 2.0}, Case{inf, -1.0}, Case{10.0, 400.0}, Case{10.0, -400.0}}) {
    // Overflow and underflow are covered too: 10^400 gives infinity and 10^-400 gives zero, and
    // equal infinities have distance 0.
    EXPECT_EQ(UlpDistance(MathPow(c.x, c.y), std::pow(c.x, c.y)), 0) << c.x << " ^ " << c.y;
    EXPECT_EQ(std::signbit(MathPow(c.x, c.y)), std::signbit(std::pow(c.x, c.y)));
  }
  // A negative base with a fractional exponent has no real result; the sign of the NaN is not
  // compared.
  EXPECT_TRUE(std::isnan(MathPow(-2.0, 0.5)));
}

}  // namespace
}  // namespace orvalune
