#include "raster/draw_line_plan.h"

#include <cmath>

#include "raster/draw_fixed_point.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

constexpr double Fixed15 = 32768.0;
constexpr double Fixed7 = 128.0;

struct PixelPoint {
  float x;
  float y;
};

// Moves point p along the line towards q until its coordinate `along`
// equals edge; `across` follows.  The ratio and the result are rounded to
// float like every stored clip value.
void SlideToEdge(float& along, float& across, float qAlong, float qAcross, float edge) {
  const float ratio = static_cast<float>((static_cast<double>(along) - edge) /
                                         (static_cast<double>(qAlong) - along));
  across = static_cast<float>(across - (static_cast<double>(qAcross) - across) * ratio);
  along = edge;
}

// The fixed order of the four clips.  The start point may reject the line;
// the end point only slides.  Returns false when the line is rejected.
bool ClipToFrame(PixelPoint& p0, PixelPoint& p1, float maxX, float maxY) {
  // The start point, vertical edges (being on the last column counts as past it)
  if (p0.x < 0.0f) {
    if (p1.x <= 0.0f) return false;
    SlideToEdge(p0.x, p0.y, p1.x, p1.y, 0.0f);
  } else if (p0.x >= maxX) {
    if (p1.x >= maxX) return false;
    SlideToEdge(p0.x, p0.y, p1.x, p1.y, maxX);
  }
  // The start point, horizontal edges (the last row itself is inside)
  if (p0.y < 0.0f) {
    if (p1.y <= 0.0f) return false;
    SlideToEdge(p0.y, p0.x, p1.y, p1.x, 0.0f);
  } else if (p0.y > maxY) {
    if (p1.y >= maxY) return false;
    SlideToEdge(p0.y, p0.x, p1.y, p1.x, maxY);
  }
  // The end point, both axes.  A start that slid onto the end's coordinate leaves the
  // whole line beyond that edge, and sliding would divide by zero: nothing
  // of it is visible.
  if (p1.x < 0.0f || p1.x > maxX) {
    if (p0.x == p1.x) return false;
    SlideToEdge(p1.x, p1.y, p0.x, p0.y, p1.x < 0.0f ? 0.0f : maxX);
  }
  if (p1.y < 0.0f || p1.y > maxY) {
    if (p0.y == p1.y) return false;
    SlideToEdge(p1.y, p1.x, p0.y, p0.x, p1.y < 0.0f ? 0.0f : maxY);
  }
  return true;
}

bool Inside(PixelPoint p, float maxX, float maxY) {
  return p.x >= 0.0f && p.x <= maxX && p.y >= 0.0f && p.y <= maxY;
}

bool Finite(PixelPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int32_t Channel(uint32_t color, int lane) {
  return static_cast<int32_t>((color >> (8 * lane)) & 0xFFu);
}

// The plan for any ends: clipping, and a set-up in which every conversion
// saturates and samples outside the frame's major range are skipped.  Kept
// out of line: the few lines that need it should not cost the many that
// do not registers saved on entry.
[[gnu::noinline]] bool PlanAnywhere(PixelPoint p0, PixelPoint p1, uint32_t color0, uint32_t color1,
                                    const FrameTarget& frame, LinePlan& plan) {
  // An infinite or NaN coordinate has no place on the line; every clip of it
  // would only produce NaN.
  if (!Finite(p0) || !Finite(p1)) return false;
  // Clip only when an endpoint is outside
  if (!Inside(p0, frame.maxX, frame.maxY) || !Inside(p1, frame.maxX, frame.maxY)) {
    if (!ClipToFrame(p0, p1, frame.maxX, frame.maxY)) return false;
  }

  // Major axis: ties step along x
  plan.steep =
      std::fabs(static_cast<double>(p0.y) - p1.y) > std::fabs(static_cast<double>(p0.x) - p1.x);
  float a0 = plan.steep ? p0.y : p0.x;
  float b0 = plan.steep ? p0.x : p0.y;
  float a1 = plan.steep ? p1.y : p1.x;
  float b1 = plan.steep ? p1.x : p1.y;

  // Order along the major axis, colours travelling with their ends
  if (a0 > a1) {
    const float a = a0, b = b0;
    a0 = a1, b0 = b1, a1 = a, b1 = b;
    const uint32_t c = color0;
    color0 = color1, color1 = c;
  }

  // Set-up: the samples are the major pixels after the start up to and
  // including the one that holds the end
  const int64_t startPixel = TruncToInt64(a0);
  const int64_t count = TruncToInt64(a1) - startPixel;
  if (count < 1) return false;
  const int64_t first = startPixel + 1;
  const float inv = static_cast<float>(1.0 / (static_cast<double>(a1) - a0));
  const float slope = static_cast<float>((static_cast<double>(b1) - b0) * inv);
  const float lead = static_cast<float>(first - static_cast<double>(a0));
  int64_t pos = TruncToInt64((static_cast<double>(lead) * slope + b0) * Fixed15);
  plan.step = static_cast<int32_t>(TruncToInt64(static_cast<double>(slope) * Fixed15));

  // Samples before the frame's first major pixel or past its last write
  // nothing.  Skipping them advances the accumulators by whole steps; the
  // saturating sums move one way only, so n steps saturate like one sum.
  const int32_t majorLimit = plan.steep ? frame.height : frame.width;
  const int64_t skip = first < 0 ? -first : 0;
  const int64_t last = first + count - 1 < majorLimit - 1 ? first + count - 1 : majorLimit - 1;
  if (first + skip > last) return false;
  plan.first = static_cast<int32_t>(first + skip);
  plan.count = static_cast<int32_t>(last - plan.first + 1);
  plan.pos = pos + skip * plan.step;

  for (int lane = 0; lane < 3; ++lane) {  // the top lane stays 0
    const int32_t c0 = Channel(color0, lane);
    const int32_t c1 = Channel(color1, lane);
    // A line shorter than a pixel has a step beyond 16 bits; it saturates
    // as the packed conversion to 16 bits would.
    const int16_t step = SaturateToInt16(TruncToInt64((c1 - c0) * Fixed7 * inv));
    const auto start =
        static_cast<int16_t>(c0 * 128 + TruncToInt64(step * static_cast<double>(lead)));
    plan.colorStep[lane] = step;
    plan.color[lane] = skip == 0 ? start : SaturateToInt16(start + skip * step);
  }
  return true;
}

}  // namespace

#if defined(__SSE2__)

namespace lineplan {

namespace {

// Inline in both entries: a banded frame plans every line it draws with
// PlanLine.
[[gnu::always_inline]] inline bool PlanFromPixelEnds(__m128 ends, __m128 scales, uint32_t color0,
                                                     uint32_t color1, LinePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  const __m128 max = FrameMax(scales);
  // Nearly every wire lies inside the frame, and of the others most miss
  // it on one side.  Inside, the frame has width and height; its pixels
  // are all that is left to ask about its area.
  if (InsideCompactRange(ends, max) && frame.pixels != nullptr) {
    const __m128d delta = EndDeltas(ends);
    CompactLine line;
    plan.steep = IsSteep(delta);
    const bool drawn = plan.steep ? SetUpCompactLine<true>(ends, delta, color0, color1, line)
                                  : SetUpCompactLine<false>(ends, delta, color0, color1, line);
    if (!drawn) return false;
    plan.first = line.first;
    plan.count = line.count;
    plan.pos = line.pos;
    plan.step = line.step;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.color), line.color);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.colorStep), line.colorStep);
    return true;
  }
  if (MissesOnOneSide(ends, max) || !frame.HasArea()) return false;
  alignas(16) float pixels[4];
  _mm_store_ps(pixels, ends);
  return PlanAnywhere({pixels[0], pixels[1]}, {pixels[2], pixels[3]}, color0, color1, frame, plan);
}

}  // namespace

bool PlanPixelLine(__m128 ends, uint32_t color0, uint32_t color1, LinePlan& plan) {
  return PlanFromPixelEnds(ends, FrameScales(CurrentFrame), color0, color1, plan);
}

}  // namespace lineplan

bool PlanLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
              LinePlan& plan) {
  const __m128 scales = lineplan::FrameScales(CurrentFrame);
  return lineplan::PlanFromPixelEnds(lineplan::PixelEnds(x0, y0, x1, y1, scales), scales, color0,
                                     color1, plan);
}

#else

bool PlanLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
              LinePlan& plan) {
  return PlanLineScalar(x0, y0, x1, y1, color0, color1, plan);
}

#endif

bool PlanLineScalar(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
                    LinePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  // Pixel space
  const PixelPoint p0{static_cast<float>((x0 + 1.0) * frame.halfWidth),
                      static_cast<float>((y0 + 1.0) * frame.halfHeight)};
  const PixelPoint p1{static_cast<float>((x1 + 1.0) * frame.halfWidth),
                      static_cast<float>((y1 + 1.0) * frame.halfHeight)};
  return PlanAnywhere(p0, p1, color0, color1, frame, plan);
}

}  // namespace orvalune
