// The vector, colour, clamp, ramp and random functions every component
// shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "raster/color.h"
#include "raster/random_unit.h"
#include "raster/scalar_math.h"
#include "raster/vector_math.h"

namespace orvalune {
namespace {

TEST(HueWheel, PrimariesThirdsAndMiddles) {
  struct Case {
    float hue;
    ColorRGB expected;
  };
  const Case cases[] = {
      {0.0f, {255, 0, 0}},          {1.0f / 3.0f, {0, 255, 0}},   {2.0f / 3.0f, {0, 0, 255}},
      {1.0f / 6.0f, {191, 191, 0}}, {-0.5f, {0, 191, 191}},       {1.0f, {255, 0, 0}},
      {1.0f / 9.0f, {255, 127, 0}},  // a third into a segment: lead still full
      {-1.5f, {0, 191, 191}},        // below -1 the wheel mirrors
      {0.5f, {0, 191, 191}},        {5.0f / 6.0f, {191, 0, 191}},
  };
  for (const Case& c : cases) {
    const ColorRGB got = HueToColor(c.hue);
    EXPECT_EQ(got, c.expected) << "hue " << c.hue << " gave " << got.r << "," << got.g << ","
                               << got.b;
  }
}

TEST(HueWheel, SharpHoldsEachPrimaryForAQuarterOfItsSegment) {
  struct Case {
    float hue;
    ColorRGB expected;
  };
  const Case cases[] = {{1.0f / 12.0f, {255, 0, 0}},   // t = 0.25: still the lead alone
                        {1.0f / 6.0f, {191, 191, 0}},  // the middle is unchanged
                        {0.25f, {0, 255, 0}},          // t = 0.75: the next one alone
                        {0.5f, {0, 191, 191}}};
  for (const Case& c : cases) {
    const ColorRGB got = HueToColorSharp(c.hue);
    EXPECT_EQ(got, c.expected) << "hue " << c.hue << " gave " << got.r << "," << got.g << ","
                               << got.b;
  }
}

TEST(ColorArithmetic, PackClampAddScale) {
  EXPECT_EQ(PackColor({300.7f, 128.9f, 0.2f}), 0x00FF8000u);
  EXPECT_EQ(PackColor({255.0f, 254.99f, 1.0f}), 0x00FFFE01u);

  ColorRGB c{-5.0f, 300.0f, 12.5f};
  ClampColor(c);
  EXPECT_EQ(c, (ColorRGB{0.0f, 255.0f, 12.5f}));
  ColorRGB n{std::numeric_limits<float>::quiet_NaN(), 255.5f, -0.0f};
  ClampColor(n);
  EXPECT_EQ(n.r, 0.0f);
  EXPECT_EQ(n.g, 255.0f);

  EXPECT_EQ(AddColors({1.9f, 2.9f, -1.5f}, {1.9f, 0.5f, 0.0f}), (ColorRGB{2.0f, 2.0f, -1.0f}));
  EXPECT_EQ(ScaleColor(0.5f, {4.0f, 10.0f, -2.0f}), (ColorRGB{2.0f, 5.0f, -1.0f}));
  EXPECT_EQ(BrightestGrey(0x00102030u), 0x00303030u);
  EXPECT_EQ(BrightestGrey(0xFF80FF00u), 0x00FFFFFFu);  // the top byte is no channel
}

TEST(Projection, ConstantsAndTheNearLimit) {
  const Vec3 p = ProjectPoint({1.0f, 1.0f, 0.0f});
  EXPECT_FLOAT_EQ(p.x, 1.5714285f);
  EXPECT_FLOAT_EQ(p.y, 2.09f);
  EXPECT_EQ(p.z, 0.0f);
  // At or behind the centre of projection the distance is held at 0.001.
  for (float z : {-10.5f, -11.0f, -1000.0f}) {
    const Vec3 q = ProjectPoint({0.001f, -0.002f, z});
    EXPECT_FLOAT_EQ(q.x, 16.5f) << z;
    EXPECT_FLOAT_EQ(q.y, -43.89f) << z;
    EXPECT_EQ(q.z, z);
  }
  EXPECT_FLOAT_EQ(ProjectedScale(0.0f), 16.5f / 10.5f);
  EXPECT_FLOAT_EQ(ProjectedScale(-20.0f), 16500.0f);
}

TEST(VectorFunctions, CrossMixNormalizeTransformRotate) {
  EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(Cross({0, 1, 0}, {1, 0, 0}), (Vec3{0, 0, -1}));
  const Vec3 a{1, 2, 3}, b{-4, 5, 6};
  EXPECT_EQ(Mix(a, b, 1.0f), a);
  EXPECT_EQ(Mix(a, b, 0.0f), b);
  EXPECT_EQ(Mix(a, b, 0.25f), (Vec3{-2.75f, 4.25f, 5.25f}));
  Vec3 v{3, 4, 0};
  Normalize(v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.8f);

  // Columns in, M x v out.
  const Mat3 m({1, 4, 7}, {2, 5, 8}, {3, 6, 9});
  EXPECT_EQ(m.m[0][1], 2.0f);
  EXPECT_EQ(Transform({1, 0, 0}, m), (Vec3{1, 4, 7}));
  EXPECT_EQ(Transform({1, 1, 1}, Mat3()), (Vec3{1, 1, 1}));

  // A quarter turn about z takes x to y (right-hand rule).
  const Vec3 r = Transform({1, 0, 0}, RotationMatrix({0, 0, 1}, 1.5707963267948966f));
  EXPECT_NEAR(r.x, 0.0f, 1e-7f);
  EXPECT_NEAR(r.y, 1.0f, 1e-7f);
  EXPECT_NEAR(r.z, 0.0f, 1e-7f);

  Vec3 up{0, 1, 0}, side;
  Orthogonalize({0, 0, 1}, up, side);
  EXPECT_EQ(side, (Vec3{-1, 0, 0}));
  EXPECT_EQ(up, (Vec3{0, 1, 0}));
}

TEST(VectorFunctions, CatmullRomPassesThroughTheInnerSamples) {
  EXPECT_EQ(CatmullRom(7.0f, 1.0f, 2.0f, -3.0f, 0.0f), 1.0f);
  EXPECT_EQ(CatmullRom(7.0f, 1.0f, 2.0f, -3.0f, 1.0f), 2.0f);
  EXPECT_EQ(CatmullRom(0.0f, 1.0f, 2.0f, 3.0f, 0.5f), 1.5f);  // evenly spaced: a straight line
  // Tangents from the outer samples: 0, 0, 1, 1 overshoots neither end but
  // eases, below the straight line a quarter of the way in.
  EXPECT_FLOAT_EQ(CatmullRom(0.0f, 0.0f, 1.0f, 1.0f, 0.25f), 0.203125f);
  EXPECT_EQ(CatmullRom(Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{2, 4, 6}, Vec3{3, 6, 9}, 0.5f),
            (Vec3{1.5f, 3.0f, 4.5f}));
}

TEST(ScalarFunctions, TriangleRampsAndClamps) {
  struct Case {
    float t, expected;
  };
  const Case triangle[] = {{0.0f, 0.0f}, {1.0f, 1.0f},   {1.5f, 0.5f}, {-1.0f, 1.0f},
                           {2.0f, 0.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}, {-2.5f, 0.5f}};
  for (const Case& c : triangle) EXPECT_FLOAT_EQ(Triangle(c.t), c.expected) << c.t;

  const Case ramp2[] = {{0.25f, 0.0f}, {0.75f, 1.0f}, {0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
  for (const Case& c : ramp2) EXPECT_FLOAT_EQ(Ramp2(c.t), c.expected) << c.t;
  const Case ramp4[] = {{0.375f, 0.0f}, {0.625f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
  for (const Case& c : ramp4) EXPECT_FLOAT_EQ(Ramp4(c.t), c.expected) << c.t;

  EXPECT_EQ(ClampFloat(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(ClampFloat(-5.0f, 0.0f, 1.0f), 0.0f);
  // The upper bound is tested first: with lo > hi the result is lo.
  EXPECT_EQ(ClampFloat(0.5f, 2.0f, 1.0f), 2.0f);
  EXPECT_EQ(ClampInt(7, -3, 3), 3);
  EXPECT_EQ(ClampInt(-7, -3, 3), -3);

  EXPECT_EQ(TruncToInt(-2.9), -2);
  EXPECT_EQ(TruncToInt(1e300), INT32_MAX);
  EXPECT_EQ(TruncToInt(-1e300), INT32_MIN);
  EXPECT_EQ(TruncToInt(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
}

TEST(RandomUnitTest, FirstDrawAfterLoadAndTheRangeOfAllDraws) {
  const uint32_t saved = RandomState();
  SetRandomState(1);
  EXPECT_EQ(RandomUnit(), static_cast<float>(31 * static_cast<double>(0.0001f)));  // draw 41
  EXPECT_EQ(RandomState(), 2745024u);
  bool sawZeroish = false, sawTop = false;
  for (int i = 0; i < 20000; ++i) {
    const float v = RandomUnit();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    const double k = v / 0.0001;
    ASSERT_NEAR(k, std::round(k), 1e-3) << v;
    sawZeroish |= v < 0.001f;
    sawTop |= v > 0.999f;
  }
  EXPECT_TRUE(sawZeroish);
  EXPECT_TRUE(sawTop);
  SetRandomState(saved);
}

TEST(RandomUnitTest, DrawsThatMapOutsideTheUnitAreDrawnAgain) {
  const auto step = [](uint32_t s) { return s * 214013u + 2531011u; };
  const auto k = [](uint32_t s) { return static_cast<int>(((s >> 16) & 0x7FFFu) % 10020u) - 10; };
  const auto kept = [&](uint32_t s) { return k(s) >= 0 && k(s) < 10000; };
  // k below 0, and k = 10000, whose product with 0.0001f is just below 1 but
  // is stored as 1.
  const std::function<bool(int)> rejected[] = {[](int v) { return v < 0; },
                                               [](int v) { return v == 10000; }};
  for (const auto& rejects : rejected) {
    // A state whose next draw is rejected and whose draw after that is kept.
    uint32_t state = 1;
    while (!(rejects(k(step(state))) && kept(step(step(state))))) state = step(state);
    const uint32_t saved = RandomState();
    SetRandomState(state);
    const float v = RandomUnit();
    EXPECT_EQ(RandomState(), step(step(state)));
    EXPECT_EQ(v, static_cast<float>(k(step(step(state))) * static_cast<double>(0.0001f)));
    SetRandomState(saved);
  }
}

}  // namespace
}  // namespace orvalune
