// PlanSprite and PlanSpriteScalar, field by field, against the set-up
// written out step by step with every conversion saturating, over random
// and adversarial sprites on frames of every shape.
//
// A failing case names its number; ORVALUNE_PLAN_CASE=n replays that case
// alone and ORVALUNE_PLAN_CASES=n changes how many run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "plan_test_cases.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"

namespace orvalune {
namespace {

using rastertest::CaseRandom;
using rastertest::FrameShape;
using rastertest::Nudge;

// ---------------------------------------------------------------------------
// The set-up one step after another, kept here as it was first written: the
// definition that the optimised PlanSprite must reproduce bit for bit.  Its
// saturating conversion is the tests' own copy, so that a change to the
// library's helper cannot move the definition along with it.

namespace stepwise {

using rastertest::Trunc64;

struct Axis {
  int64_t first, further, start, step;
};

Axis Place(float left, float extent, float texels) {
  const int64_t edgePixel = Trunc64(left);
  Axis axis;
  axis.start = Trunc64((1.0 - (static_cast<double>(left) - edgePixel)) * texels * 65536.0);
  axis.step = Trunc64(texels * 65536.0);
  axis.first = edgePixel + 1;
  axis.further = Trunc64(static_cast<double>(left) + extent) - axis.first;
  return axis;
}

bool Plan(float cx, float cy, float size, SpritePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  if (!(size > 0.0001)) return false;
  const float w = static_cast<float>(frame.width * static_cast<double>(size) * 0.5);
  const float h = static_cast<float>(frame.height * static_cast<double>(size) * 0.5);
  const float du = static_cast<float>(128.0 / w);
  const float dv = static_cast<float>(128.0 / h);
  const float left = static_cast<float>((cx + 1.0) * frame.width * 0.5 - w * 0.5);
  const float top = static_cast<float>((cy + 1.0) * frame.height * 0.5 - h * 0.5);
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(left) || !std::isfinite(top)) {
    return false;
  }
  Axis across = Place(left, w, du);
  Axis down = Place(top, h, dv);
  if (across.first < 0) {
    across.further += across.first;
    if (across.further < 0) return false;
    across.start -= across.first * across.step;
    across.first = 0;
  }
  if (down.first < 0) {
    down.further += down.first;
    if (down.further < 0) return false;
    down.start -= down.first * down.step;
    down.first = 0;
  }
  if (across.first + across.further >= frame.width) {
    if (across.first >= frame.width) return false;
    across.further = frame.width - across.first - 1;
  }
  if (down.first + down.further >= frame.height - 1) {
    if (down.first >= frame.height) return false;
    down.further = frame.height - down.first - 1;
  }
  if (across.further < 0 || down.further < 0) return false;
  plan.x0 = static_cast<int32_t>(across.first);
  plan.y0 = static_cast<int32_t>(down.first);
  plan.columns = static_cast<int32_t>(across.further + 1);
  plan.rows = static_cast<int32_t>(down.further + 1);
  plan.uStart = static_cast<uint32_t>(across.start);
  plan.vStart = static_cast<uint32_t>(down.start);
  plan.uStep = static_cast<uint32_t>(across.step);
  plan.vStep = static_cast<uint32_t>(down.step);
  return true;
}

}  // namespace stepwise

// ---------------------------------------------------------------------------

FrameShape ShapeFor(CaseRandom& r) {
  // The classic window, full HD, long thin frames, frames both sides of
  // the sizes whose sprites reach 2^29 pixels, and frames far beyond any
  // screen.
  constexpr FrameShape named[] = {{640, 480},           {1920, 1080},           {16384, 3},
                                  {3, 16384},           {65536, 300},           {100000, 100},
                                  {1 << 24, 1 << 24},   {1 << 29, 7},           {7, (1 << 30) + 1},
                                  {INT32_MAX, 1 << 20}, {INT32_MAX, INT32_MAX}, {2, 2}};
  switch (r.Int(0, 9)) {
    case 0:
      return {1, 1};
    case 1:
      return {r.Int(1, 3), r.Int(1, 3)};
    case 2:
    case 3:
      return named[r.Int(0, 11)];
    case 4:
      return r.OneIn(8) ? FrameShape{r.Int(-2, 0), r.Int(-1, 5)} : FrameShape{r.Int(1, 5), 1};
    default:
      return {r.Int(1, 700), r.Int(1, 500)};
  }
}

const float Extremes[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          3e38f,
                          -1e30f,
                          1e12f,
                          1e-40f,
                          -0.0f,
                          0.0f};

// A size: the glows callers draw, sizes about the smallest drawn, sizes
// below a pixel, sizes that reach the bounds of the fast set-up, and worse.
float SizeFor(CaseRandom& r, int32_t pixels) {
  switch (r.Int(0, 11)) {
    case 0:
      return Extremes[r.Int(0, 10)];
    case 1: {
      const float named[] = {0.0001f, 0.00011f, 0.000100001f, -0.01f, 2.0f, 1.0f, 4.0f};
      return Nudge(r, named[r.Int(0, 6)]);
    }
    case 2:  // a whole number of pixels, or an eighth of one, at any scale
      return Nudge(r, static_cast<float>(r.Int(1, 64) / 8.0 / (pixels * 0.5)));
    case 3:  // about where a pixel holds 2^14 texels (2^-7 pixels across) and smaller
      return Nudge(r, static_cast<float>(std::ldexp(1.0, -r.Int(7, 12)) *
                                         (1.0 + (r.Unit() - 0.5) * 0.01) / (pixels * 0.5)));
    case 4:  // about 2^29 pixels across
      return Nudge(r, static_cast<float>(std::ldexp(1.0, 29) * (1.0 + (r.Unit() - 0.5) * 0.01) /
                                         (pixels * 0.5)));
    case 5:
      return static_cast<float>(std::pow(10.0, -4.5 + r.Unit() * 14.0));
    default:
      return static_cast<float>(0.005 + r.Unit() * 0.1);
  }
}

// A centre along an axis of `pixels` pixels for a sprite `extent` pixels
// across, in normalised coordinates: on and about the frame's edges and
// pixel edges, inside, and far beyond each side.
float CentreFor(CaseRandom& r, int32_t pixels, double extent, bool onPixelEdge) {
  if (r.OneIn(24)) return Extremes[r.Int(0, 10)];
  const double last = pixels - 1.0;
  double left;  // the sprite's leading edge in pixels
  switch (onPixelEdge ? 10 : r.Int(0, 11)) {
    case 10:
    case 11:  // the centre on a pixel edge: the sprite holds it however narrow
      left = (r.OneIn(4) ? r.Int(-2, 2) + (r.OneIn(2) ? last : 0.0)
                         : r.Int(0, pixels > 1 ? pixels - 1 : 0)) -
             extent * 0.5;
      break;
    case 0:
      left = r.Int(-3, 3) + (r.OneIn(2) ? last : 0.0);  // on pixel edges about the frame's
      break;
    case 1:
      left = r.Int(-24, 24) / 8.0 + (r.OneIn(2) ? last : 0.0);
      break;
    case 2:
      left = -extent + r.Int(-2, 2) + r.Int(0, 7) / 8.0;  // ending about the first pixel
      break;
    case 3:
      left = (r.Unit() - 0.5) * 2.0 * std::pow(10.0, r.Int(0, 12));  // far off either side
      break;
    case 4:
      left = (r.Unit() * 1.6 - 0.3) * pixels;
      break;
    case 5:
      left = std::ldexp(r.OneIn(2) ? 1.0 : -1.0, 29) + r.Int(-2, 2) * (extent + 1.0);
      break;
    default:
      left = r.Unit() * last + (r.OneIn(3) ? r.Int(0, 7) / 8.0 : 0.0);
      break;
  }
  const float v = static_cast<float>((left + extent * 0.5) / (pixels * 0.5) - 1.0);
  return r.OneIn(3) ? Nudge(r, v) : v;
}

struct PlanCase {
  FrameShape shape;
  float cx, cy, size;
};

// A sprite a little over 2^-8 pixels across (nearly 2^15 texels a pixel,
// which only frames below 80 pixels let a drawn sprite have) across the
// pixel edge before the first column or row, the other axis centred on a
// pixel edge.  Truncation toward zero starts it on the first pixel, a
// little more than a pixel after its leading edge: no drawn sprite has a
// larger start, and here it exceeds 2^31.
PlanCase NarrowBeforeTheFrame(CaseRandom& r) {
  PlanCase c;
  c.shape = {r.Int(1, 64), r.Int(1, 64)};
  const bool across = r.OneIn(2);
  const int32_t pixels = across ? c.shape.width : c.shape.height;
  c.size = static_cast<float>(std::ldexp(1.0, -8) * (1.0 + r.Unit() * 0.004) / (pixels * 0.5));
  const double extent = static_cast<float>(pixels * static_cast<double>(c.size) * 0.5);
  const double left = -1.0 - extent * r.Unit();
  const float narrow = static_cast<float>((left + extent * 0.5) / (pixels * 0.5) - 1.0);
  const int32_t other = across ? c.shape.height : c.shape.width;
  const float centred = CentreFor(r, other, c.size * 0.5 * other, true);
  c.cx = across ? narrow : centred;
  c.cy = across ? centred : narrow;
  return c;
}

PlanCase MakeCase(uint64_t n) {
  CaseRandom r(n);
  if (r.OneIn(50)) return NarrowBeforeTheFrame(r);
  PlanCase c;
  c.shape = ShapeFor(r);
  const int32_t w = c.shape.width > 0 ? c.shape.width : 1;
  const int32_t h = c.shape.height > 0 ? c.shape.height : 1;
  c.size = SizeFor(r, r.OneIn(2) ? w : h);
  const double extent = std::isfinite(c.size) ? std::fabs(c.size) * 0.5 : 1.0;
  // Both centres on pixel edges: the sprite holds a pixel however small.
  const bool onPixelEdges = r.OneIn(6);
  c.cx = CentreFor(r, w, extent * w, onPixelEdges);
  c.cy = CentreFor(r, h, extent * h, onPixelEdges);
  return c;
}

bool SamePlan(const SpritePlan& a, const SpritePlan& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.columns == b.columns && a.rows == b.rows &&
         a.uStart == b.uStart && a.vStart == b.vStart && a.uStep == b.uStep && a.vStep == b.vStep;
}

std::string Describe(const PlanCase& c) {
  char text[192];
  std::snprintf(text, sizeof text, "%d x %d, centre (%a, %a), size %a", c.shape.width,
                c.shape.height, static_cast<double>(c.cx), static_cast<double>(c.cy),
                static_cast<double>(c.size));
  return text;
}

std::string Describe(const SpritePlan& p) {
  char text[192];
  std::snprintf(text, sizeof text, "(%d, %d) %d x %d, u %08x + %08x, v %08x + %08x", p.x0, p.y0,
                p.columns, p.rows, p.uStart, p.uStep, p.vStart, p.vStep);
  return text;
}

uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// A plan no set-up produces: a plan that is left alone must stay so.
SpritePlan Untouched() {
  SpritePlan p;
  p.x0 = p.y0 = p.columns = p.rows = -7;
  p.uStart = p.vStart = p.uStep = p.vStep = 0xDEADBEEFu;
  return p;
}

TEST(SpritePlanTest, EveryFieldMatchesTheStepwiseSetUp) {
  const FrameTarget saved = CurrentFrame;
  static uint32_t pixel;  // the plan never touches a pixel, whatever the frame's size
  const char* single = std::getenv("ORVALUNE_PLAN_CASE");
  const uint64_t begin = single != nullptr ? std::strtoull(single, nullptr, 10) : 0;
  const uint64_t end =
      single != nullptr ? begin + 1 : EnvironmentNumber("ORVALUNE_PLAN_CASES", 300000);
  int failures = 0;
  // What the sweep has to reach: sprites clipped on each side, sprites
  // with steps and starts beyond 32 bits, sprites of one pixel, and sprites
  // on frames too large for 32-bit pixel sums.
  int clippedLeft = 0, clippedTop = 0, clippedRight = 0, clippedBottom = 0, wrapped = 0;
  int onePixel = 0, large = 0, drawn = 0;
  for (uint64_t n = begin; n < end && failures < 10; ++n) {
    const PlanCase c = MakeCase(n);
    CurrentFrame.Set(&pixel, c.shape.width, c.shape.height, c.shape.width);
    SpritePlan expected = Untouched();
    const bool expectedDrawn = stepwise::Plan(c.cx, c.cy, c.size, expected);
    // The fast path's plan and the reference's plain one.
    for (const auto plan : {&PlanSprite, &PlanSpriteScalar}) {
      SpritePlan actual = Untouched();
      const bool actualDrawn = plan(c.cx, c.cy, c.size, actual);
      const bool ok = expectedDrawn == actualDrawn && SamePlan(expected, actual);
      failures += !ok;
      EXPECT_TRUE(ok) << "case " << n << ": " << Describe(c) << "\n  expected "
                      << (expectedDrawn ? "" : "nothing, ") << Describe(expected) << "\n  actual   "
                      << (actualDrawn ? "" : "nothing, ") << Describe(actual)
                      << (plan == &PlanSprite ? " (PlanSprite)" : " (PlanSpriteScalar)")
                      << "\n  replay with ORVALUNE_PLAN_CASE=" << n;
    }
    if (!expectedDrawn) continue;
    ++drawn;
    const float w = static_cast<float>(c.shape.width * static_cast<double>(c.size) * 0.5);
    const float h = static_cast<float>(c.shape.height * static_cast<double>(c.size) * 0.5);
    const float left = static_cast<float>((c.cx + 1.0) * c.shape.width * 0.5 - w * 0.5);
    const float top = static_cast<float>((c.cy + 1.0) * c.shape.height * 0.5 - h * 0.5);
    clippedLeft += left < -1.0f;
    clippedTop += top < -1.0f;
    clippedRight += expected.x0 + expected.columns == c.shape.width;
    clippedBottom += expected.y0 + expected.rows == c.shape.height;
    wrapped += 65536.0 * 128.0 / w >= 2147483648.0 || 65536.0 * 128.0 / h >= 2147483648.0;
    onePixel += expected.columns == 1 && expected.rows == 1;
    large += c.shape.width >= (1 << 29) || c.shape.height >= (1 << 29);
  }
  CurrentFrame = saved;
  if (single != nullptr || end < 300000) return;
  EXPECT_GT(drawn, 80000);
  EXPECT_GT(clippedLeft, 20000);
  EXPECT_GT(clippedTop, 20000);
  EXPECT_GT(clippedRight, 20000);
  EXPECT_GT(clippedBottom, 20000);
  EXPECT_GT(wrapped, 400);
  EXPECT_GT(onePixel, 6000);
  EXPECT_GT(large, 5000);
}

}  // namespace
}  // namespace orvalune
