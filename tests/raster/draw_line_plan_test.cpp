// PlanLine and PlanLineScalar, field by field, against the set-up written
// out step by step with every conversion saturating, over random and
// adversarial lines on frames of every shape.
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
#include "raster/draw_line_plan.h"
#include "raster/frame_target.h"

namespace orvalune {
namespace {

using rastertest::CaseRandom;
using rastertest::FrameShape;
using rastertest::Nudge;

// ---------------------------------------------------------------------------
// The set-up one step after another, kept here as it was first written: the
// definition that the optimised PlanLine must reproduce bit for bit.  Its
// saturating conversions are the tests' own copies, so that a change to the
// library's helpers cannot move the definition along with it.

namespace stepwise {

using rastertest::Trunc64;

constexpr int16_t Saturate16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

struct Point {
  float x, y;
};

void Slide(float& along, float& across, float qAlong, float qAcross, float edge) {
  const float ratio = static_cast<float>((static_cast<double>(along) - edge) /
                                         (static_cast<double>(qAlong) - along));
  across = static_cast<float>(across - (static_cast<double>(qAcross) - across) * ratio);
  along = edge;
}

bool Clip(Point& p0, Point& p1, float maxX, float maxY) {
  if (p0.x < 0.0f) {
    if (p1.x <= 0.0f) return false;
    Slide(p0.x, p0.y, p1.x, p1.y, 0.0f);
  } else if (p0.x >= maxX) {
    if (p1.x >= maxX) return false;
    Slide(p0.x, p0.y, p1.x, p1.y, maxX);
  }
  if (p0.y < 0.0f) {
    if (p1.y <= 0.0f) return false;
    Slide(p0.y, p0.x, p1.y, p1.x, 0.0f);
  } else if (p0.y > maxY) {
    if (p1.y >= maxY) return false;
    Slide(p0.y, p0.x, p1.y, p1.x, maxY);
  }
  if (p1.x < 0.0f || p1.x > maxX) {
    if (p0.x == p1.x) return false;
    Slide(p1.x, p1.y, p0.x, p0.y, p1.x < 0.0f ? 0.0f : maxX);
  }
  if (p1.y < 0.0f || p1.y > maxY) {
    if (p0.y == p1.y) return false;
    Slide(p1.y, p1.x, p0.y, p0.x, p1.y < 0.0f ? 0.0f : maxY);
  }
  return true;
}

bool Inside(Point p, float maxX, float maxY) {
  return p.x >= 0.0f && p.x <= maxX && p.y >= 0.0f && p.y <= maxY;
}

bool Plan(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
          LinePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  Point p0{static_cast<float>((x0 + 1.0) * frame.halfWidth),
           static_cast<float>((y0 + 1.0) * frame.halfHeight)};
  Point p1{static_cast<float>((x1 + 1.0) * frame.halfWidth),
           static_cast<float>((y1 + 1.0) * frame.halfHeight)};
  if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) ||
      !std::isfinite(p1.y)) {
    return false;
  }
  if (!Inside(p0, frame.maxX, frame.maxY) || !Inside(p1, frame.maxX, frame.maxY)) {
    if (!Clip(p0, p1, frame.maxX, frame.maxY)) return false;
  }
  plan.steep =
      std::fabs(static_cast<double>(p0.y) - p1.y) > std::fabs(static_cast<double>(p0.x) - p1.x);
  float a0 = plan.steep ? p0.y : p0.x;
  float b0 = plan.steep ? p0.x : p0.y;
  float a1 = plan.steep ? p1.y : p1.x;
  float b1 = plan.steep ? p1.x : p1.y;
  if (a0 > a1) {
    const float a = a0, b = b0;
    a0 = a1, b0 = b1, a1 = a, b1 = b;
    const uint32_t c = color0;
    color0 = color1, color1 = c;
  }
  const int64_t startPixel = Trunc64(a0);
  const int64_t count = Trunc64(a1) - startPixel;
  if (count < 1) return false;
  const int64_t first = startPixel + 1;
  const float inv = static_cast<float>(1.0 / (static_cast<double>(a1) - a0));
  const float slope = static_cast<float>((static_cast<double>(b1) - b0) * inv);
  const float lead = static_cast<float>(first - static_cast<double>(a0));
  int64_t pos = Trunc64((static_cast<double>(lead) * slope + b0) * 32768.0);
  plan.step = static_cast<int32_t>(Trunc64(static_cast<double>(slope) * 32768.0));
  const int32_t majorLimit = plan.steep ? frame.height : frame.width;
  const int64_t skip = first < 0 ? -first : 0;
  const int64_t last = first + count - 1 < majorLimit - 1 ? first + count - 1 : majorLimit - 1;
  if (first + skip > last) return false;
  plan.first = static_cast<int32_t>(first + skip);
  plan.count = static_cast<int32_t>(last - plan.first + 1);
  plan.pos = pos + skip * plan.step;
  for (int lane = 0; lane < 3; ++lane) {
    const int32_t c0 = static_cast<int32_t>((color0 >> (8 * lane)) & 0xFFu);
    const int32_t c1 = static_cast<int32_t>((color1 >> (8 * lane)) & 0xFFu);
    const int16_t step = Saturate16(Trunc64((c1 - c0) * 128.0 * inv));
    const auto start = static_cast<int16_t>(c0 * 128 + Trunc64(step * static_cast<double>(lead)));
    plan.colorStep[lane] = step;
    plan.color[lane] = skip == 0 ? start : Saturate16(start + skip * step);
  }
  return true;
}

}  // namespace stepwise

// ---------------------------------------------------------------------------

FrameShape ShapeFor(CaseRandom& r) {
  // Halves that are powers of two map eighth pixels to exact coordinates,
  // so lines at exactly 45 degrees stay exact.
  constexpr FrameShape exact[] = {{2, 2}, {64, 32}, {256, 256}, {1024, 512}, {16, 2048}};
  // The classic window, full HD, the longest frames the drawing tests use,
  // both sides of the size up to which lines inside take 32-bit set-ups,
  // and frames far beyond any screen.
  constexpr FrameShape named[] = {{640, 480},    {1920, 1080},       {16384, 3},
                                  {3, 16384},    {32768, 7},         {7, 32768},
                                  {32769, 9},    {9, 32769},         {65536, 300},
                                  {100000, 100}, {1 << 24, 1 << 24}, {INT32_MAX, INT32_MAX}};
  switch (r.Int(0, 9)) {
    case 0:
      return {1, 1};
    case 1:
      return {r.Int(1, 3), r.Int(1, 3)};
    case 2:
      return exact[r.Int(0, 4)];
    case 3:
      return named[r.Int(0, 11)];
    case 4:
      return r.OneIn(8) ? FrameShape{r.Int(-2, 0), r.Int(-1, 5)} : FrameShape{r.Int(1, 5), 1};
    default:
      return {r.Int(1, 700), r.Int(1, 500)};
  }
}

// A pixel-space coordinate along an axis of `pixels` pixels, of the kinds
// callers produce and worse.
double PixelCoordinate(CaseRandom& r, int32_t pixels) {
  const double last = pixels - 1.0;
  switch (r.Int(0, 11)) {
    case 0:
      return 0.0;
    case 1:
      return last;  // the last column or row
    case 2:
      return r.Int(-3, 3) + (r.OneIn(2) ? last : 0.0);  // whole pixels about the edges
    case 3:
      return r.Int(-24, 24) / 8.0 + (r.OneIn(2) ? last : 0.0);  // eighths about the edges
    case 4:
      return (r.Unit() - 0.5) * 2.0;  // either side of 0, within a pixel
    case 5:
      return (r.Unit() * 1.6 - 0.3) * pixels;  // in and about the frame
    case 6:
      return (r.Unit() - 0.5) * 2e6;
    case 7:
      return r.Int(0, pixels > 1 ? pixels - 1 : 0) + r.Int(0, 7) / 8.0;
    default:
      return r.Unit() * last;
  }
}

// Normalised screen coordinates that map close to (or exactly onto) a
// pixel coordinate, and some that no frame can hold.
float Coordinate(CaseRandom& r, double pixel, int32_t pixels) {
  if (r.OneIn(24)) {
    const float extremes[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              3e38f,
                              -1e30f,
                              1e-40f,
                              -0.0f,
                              -1.0f,
                              1.0f};
    return extremes[r.Int(0, 10)];
  }
  const float v = static_cast<float>(pixel / (pixels * 0.5) - 1.0);
  return r.OneIn(4) ? Nudge(r, v) : v;
}

uint32_t ColorFor(CaseRandom& r) {
  switch (r.Int(0, 4)) {
    case 0:
      return 0x00FFFFFFu;
    case 1:
      return 0u;
    case 2:
      return static_cast<uint32_t>(r.Next());  // top byte set: must be ignored
    default:
      return static_cast<uint32_t>(r.Next()) & 0x00FFFFFFu;
  }
}

struct PlanCase {
  FrameShape shape;
  float x0, y0, x1, y1;
  uint32_t color0, color1;
};

PlanCase MakeCase(uint64_t n) {
  CaseRandom r(n);
  PlanCase c;
  c.shape = ShapeFor(r);
  const int32_t w = c.shape.width > 0 ? c.shape.width : 1;
  const int32_t h = c.shape.height > 0 ? c.shape.height : 1;
  double px0 = PixelCoordinate(r, w), py0 = PixelCoordinate(r, h);
  double px1 = PixelCoordinate(r, w), py1 = PixelCoordinate(r, h);
  switch (r.Int(0, 10)) {
    case 0:  // zero length
      px1 = px0;
      py1 = py0;
      break;
    case 1: {  // 45 degrees, either way round
      const double d = r.Int(-96, 96) / 8.0;
      px1 = px0 + d;
      py1 = py0 + (r.OneIn(2) ? d : -d);
      break;
    }
    case 2:  // less than a pixel
      px1 = px0 + (r.Unit() - 0.5) * 2.0 * std::pow(10.0, -r.Int(0, 7));
      py1 = py0 + (r.Unit() - 0.5) * 2.0 * std::pow(10.0, -r.Int(0, 7));
      break;
    case 3:  // a mesh wire
      px1 = px0 + (r.Unit() - 0.5) * 24.0;
      py1 = py0 + (r.Unit() - 0.5) * 24.0;
      break;
    case 4:  // along a row or a column
      if (r.OneIn(2)) {
        py1 = py0;
      } else {
        px1 = px0;
      }
      break;
    case 5: {
      // From just beyond one edge to far beyond the next, by a corner: the
      // clipped ends of a line that misses the frame collapse onto one
      // point outside it, or by rounding not quite, and may leave samples
      // before the frame.
      const auto pixels = [&r](double lo, double hi) {
        return std::pow(10.0, lo + r.Unit() * (hi - lo));
      };
      px0 = pixels(0.0, 1.5), py0 = -pixels(0.0, 1.5);
      px1 = -pixels(3.0, 9.0), py1 = pixels(3.0, 9.0);
      if (r.OneIn(2)) px0 = w - 1.0 - px0, px1 = w - 1.0 - px1;
      if (r.OneIn(2)) py0 = h - 1.0 - py0, py1 = h - 1.0 - py1;
      break;
    }
    default:
      break;
  }
  c.x0 = Coordinate(r, px0, w), c.y0 = Coordinate(r, py0, h);
  c.x1 = Coordinate(r, px1, w), c.y1 = Coordinate(r, py1, h);
  if (r.OneIn(16)) c.x1 = c.x0;  // exactly, nudges and all
  if (r.OneIn(16)) c.y1 = c.y0;
  c.color0 = ColorFor(r);
  c.color1 = ColorFor(r);
  switch (r.Int(0, 5)) {
    case 0:  // one colour all along, the top bytes alike or not
      c.color1 = c.color0 ^ (r.OneIn(2) ? 0u : static_cast<uint32_t>(r.Next()) & 0xFF000000u);
      break;
    case 1:  // one channel apart
      c.color1 = c.color0 ^ (static_cast<uint32_t>(r.Int(1, 255)) << (8 * r.Int(0, 2)));
      break;
    default:
      break;
  }
  return c;
}

bool SamePlan(const LinePlan& a, const LinePlan& b) {
  for (int lane = 0; lane < ColorLanes; ++lane) {
    if (a.color[lane] != b.color[lane] || a.colorStep[lane] != b.colorStep[lane]) {
      return false;
    }
  }
  return a.steep == b.steep && a.first == b.first && a.count == b.count && a.pos == b.pos &&
         a.step == b.step;
}

std::string Describe(const PlanCase& c) {
  char text[256];
  std::snprintf(text, sizeof text, "%d x %d, (%a, %a) -> (%a, %a), colours %08x %08x",
                c.shape.width, c.shape.height, static_cast<double>(c.x0), static_cast<double>(c.y0),
                static_cast<double>(c.x1), static_cast<double>(c.y1), c.color0, c.color1);
  return text;
}

std::string Describe(const LinePlan& p) {
  char text[256];
  std::snprintf(text, sizeof text,
                "steep %d first %d count %d pos %lld step %d colour %d %d %d %d step %d %d %d %d",
                p.steep, p.first, p.count, static_cast<long long>(p.pos), p.step, p.color[0],
                p.color[1], p.color[2], p.color[3], p.colorStep[0], p.colorStep[1], p.colorStep[2],
                p.colorStep[3]);
  return text;
}

uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// A case's ends in pixel space, as the plan sees them.
struct PixelEnds {
  double x0, y0, x1, y1;
  explicit PixelEnds(const PlanCase& c) {
    const FrameTarget& f = CurrentFrame;
    x0 = static_cast<float>((c.x0 + 1.0) * f.halfWidth);
    y0 = static_cast<float>((c.y0 + 1.0) * f.halfHeight);
    x1 = static_cast<float>((c.x1 + 1.0) * f.halfWidth);
    y1 = static_cast<float>((c.y1 + 1.0) * f.halfHeight);
  }
  static bool Outside(double x, double y) {
    const FrameTarget& f = CurrentFrame;
    return !(x >= 0.0 && x <= f.maxX && y >= 0.0 && y <= f.maxY);
  }
  bool Clipped() const { return Outside(x0, y0) || Outside(x1, y1); }
  bool Diagonal() const { return std::fabs(x1 - x0) == std::fabs(y1 - y0); }
};

TEST(LinePlanTest, EveryFieldMatchesTheStepwiseSetUp) {
  const FrameTarget saved = CurrentFrame;
  static uint32_t pixel;  // the plan never touches a pixel, whatever the frame's size
  const char* single = std::getenv("ORVALUNE_PLAN_CASE");
  const uint64_t begin = single != nullptr ? std::strtoull(single, nullptr, 10) : 0;
  const uint64_t end =
      single != nullptr ? begin + 1 : EnvironmentNumber("ORVALUNE_PLAN_CASES", 120000);
  int failures = 0;
  // What the sweep has to reach: lines drawn after clipping, lines that
  // start before the frame, steps that saturate, lines at 45 degrees,
  // lines in frames too large for the 32-bit set-up.
  int clipped = 0, skipped = 0, saturated = 0, diagonal = 0, large = 0, drawn = 0;
  for (uint64_t n = begin; n < end && failures < 10; ++n) {
    const PlanCase c = MakeCase(n);
    CurrentFrame.Set(&pixel, c.shape.width, c.shape.height, c.shape.width);
    LinePlan expected;
    const bool expectedDrawn = stepwise::Plan(c.x0, c.y0, c.x1, c.y1, c.color0, c.color1, expected);
    // The fast path's plan and the reference's plain one.
    for (const auto plan : {&PlanLine, &PlanLineScalar}) {
      LinePlan actual;
      const bool actualDrawn = plan(c.x0, c.y0, c.x1, c.y1, c.color0, c.color1, actual);
      // A line that draws nothing leaves the plan unspecified.
      const bool ok =
          expectedDrawn == actualDrawn && (!expectedDrawn || SamePlan(expected, actual));
      failures += !ok;
      EXPECT_TRUE(ok) << "case " << n << ": " << Describe(c) << "\n  expected "
                      << (expectedDrawn ? Describe(expected) : "nothing") << "\n  actual   "
                      << (actualDrawn ? Describe(actual) : "nothing")
                      << (plan == &PlanLine ? " (PlanLine)" : " (PlanLineScalar)")
                      << "\n  replay with ORVALUNE_PLAN_CASE=" << n;
    }
    if (!expectedDrawn) continue;
    ++drawn;
    const PixelEnds ends(c);
    clipped += ends.Clipped();
    skipped += expected.first == 0;
    for (int lane = 0; lane < 3; ++lane) {
      saturated += expected.colorStep[lane] == INT16_MAX || expected.colorStep[lane] == INT16_MIN;
    }
    diagonal += ends.Diagonal();
    large += c.shape.width > 32768 || c.shape.height > 32768;
  }
  CurrentFrame = saved;
  if (single != nullptr || end < 120000) return;
  EXPECT_GT(drawn, 40000);
  EXPECT_GT(clipped, 3000);
  EXPECT_GT(skipped, 50);
  EXPECT_GT(saturated, 1000);
  EXPECT_GT(diagonal, 500);
  EXPECT_GT(large, 3000);
}

}  // namespace
}  // namespace orvalune
