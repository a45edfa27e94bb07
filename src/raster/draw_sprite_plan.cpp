#include "raster/draw_sprite_plan.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/draw_fixed_point.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

constexpr double Fixed16 = 65536.0;

// One axis of the sprite: its first pixel, the number of further pixels,
// and the texture coordinate at the first pixel with its step.
struct SpriteAxis {
  int64_t first;
  int64_t further;
  int64_t start;
  int64_t step;
};

// left is the sprite's leading edge and extent its size in pixels; texels
// is the texel count per pixel.  The first pixel is the one after the edge's
// (truncated toward zero), sampled at its own leading edge.
SpriteAxis PlaceAxis(float left, float extent, float texels) {
  const int64_t edgePixel = TruncToInt64(left);
  SpriteAxis axis;
  axis.start = TruncToInt64((1.0 - (static_cast<double>(left) - edgePixel)) * texels * Fixed16);
  axis.step = TruncToInt64(texels * Fixed16);
  axis.first = edgePixel + 1;
  axis.further = TruncToInt64(static_cast<double>(left) + extent) - axis.first;
  return axis;
}

// The clip of one axis: to the frame's first pixel, then to its last
// one.  pixels is the frame's size along the axis and limit the same, less
// one for rows, whose test counts the last row itself.  False when no pixel
// of the axis is left.
bool ClipAxis(int64_t& first, int64_t& further, int64_t& start, int64_t step, int32_t pixels,
              int32_t limit) {
  if (first < 0) {
    further += first;
    if (further < 0) return false;
    start -= first * step;
    first = 0;
  }
  if (first + further >= limit) {
    if (first >= pixels) return false;
    further = pixels - first - 1;
  }
  // A sprite that holds no pixel edge (narrower than a pixel and between
  // two edges) has -1 further pixels: no column or no row at all.
  return further >= 0;
}

// The plan for any centre and size: every conversion saturates.  Kept out of
// line: the few sprites that need it should not cost the many that do not
// registers saved on entry.
[[gnu::noinline]] bool PlanAnywhere(float cx, float cy, float size, const FrameTarget& frame,
                                    SpritePlan& plan) {
  // Extent in pixels, texels per pixel, top left corner
  const float w = static_cast<float>(frame.width * static_cast<double>(size) * 0.5);
  const float h = static_cast<float>(frame.height * static_cast<double>(size) * 0.5);
  const float du = static_cast<float>(128.0 / w);
  const float dv = static_cast<float>(128.0 / h);
  const float left = static_cast<float>((cx + 1.0) * frame.width * 0.5 - w * 0.5);
  const float top = static_cast<float>((cy + 1.0) * frame.height * 0.5 - h * 0.5);
  // A sprite too large for a float, or placed at an infinite or NaN centre,
  // covers no pixel that could be told.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(left) || !std::isfinite(top)) {
    return false;
  }

  // First pixel, further pixels and texture coordinates of each axis
  SpriteAxis across = PlaceAxis(left, w, du);
  SpriteAxis down = PlaceAxis(top, h, dv);

  // The clip; the axes do not depend on each other, and any failing test
  // rejects the whole sprite
  if (!ClipAxis(across.first, across.further, across.start, across.step, frame.width,
                frame.width) ||
      !ClipAxis(down.first, down.further, down.start, down.step, frame.height, frame.height - 1)) {
    return false;
  }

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

#if defined(__SSE2__)

// The plan's fields in the order of the packed stores below.
static_assert(offsetof(SpritePlan, y0) == 4 && offsetof(SpritePlan, columns) == 8 &&
              offsetof(SpritePlan, rows) == 12 && offsetof(SpritePlan, uStart) == 16 &&
              offsetof(SpritePlan, vStart) == 20 && offsetof(SpritePlan, uStep) == 24 &&
              offsetof(SpritePlan, vStep) == 28);

// The bounds within which a sprite is set up in 32-bit integers.  An edge
// and an extent below 2^29 pixels keep every pixel and pixel count, and
// their sums in the clip, within +-2^30.  Fewer than 2^14 texels per pixel
// keep the step below 2^30 and the start (at most twice the step) below
// 2^31, so both truncate exactly in 32 bits.  The clip's products and
// differences of coordinates are wanted modulo 2^32 only, which unsigned
// arithmetic gives exactly.
constexpr float CompactPixels = 536870912.0f;  // 2^29
constexpr float CompactTexels = 16384.0f;      // 2^14

// The plan for both axes at once, lane 0 across and lane 1 down: the same
// double sums, products and quotient as one axis at a time, lane by lane.
// Beyond when the sprite lies outside the compact bounds (or is infinite or
// NaN, which fail every ordered comparison).
enum class Placed { Drawn, Nothing, Beyond };

Placed PlanCompact(float cx, float cy, float size, const FrameTarget& frame, SpritePlan& plan) {
  const __m128d pixels = _mm_cvtepi32_pd(_mm_setr_epi32(frame.width, frame.height, 0, 0));
  const __m128d half = _mm_set1_pd(0.5);
  // Extent in pixels, texels per pixel, top left corner
  const __m128 extent =
      _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(pixels, _mm_set1_pd(static_cast<double>(size))), half));
  const __m128d extentD = _mm_cvtps_pd(extent);
  const __m128 texels = _mm_cvtpd_ps(_mm_div_pd(_mm_set1_pd(128.0), extentD));
  const __m128d centre =
      _mm_unpacklo_pd(_mm_set_sd(static_cast<double>(cx)), _mm_set_sd(static_cast<double>(cy)));
  const __m128 edge = _mm_cvtpd_ps(
      _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(_mm_add_pd(centre, _mm_set1_pd(1.0)), pixels), half),
                 _mm_mul_pd(extentD, half)));
  // (|left|, |top|, w, h) below 2^29 and (du, dv) below 2^14; the upper
  // lanes of texels are 0 and pass
  const __m128 magnitudes = _mm_movelh_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), edge), extent);
  const __m128 inside = _mm_and_ps(_mm_cmplt_ps(magnitudes, _mm_set1_ps(CompactPixels)),
                                   _mm_cmplt_ps(texels, _mm_set1_ps(CompactTexels)));
  if (_mm_movemask_ps(inside) != 0xF) return Placed::Beyond;
  // First pixel, further pixels and texture coordinates of each axis
  const __m128i edgePixel = _mm_cvttps_epi32(edge);
  const __m128d edgeD = _mm_cvtps_pd(edge);
  const __m128d texelsD = _mm_cvtps_pd(texels);
  const __m128d fixed = _mm_set1_pd(Fixed16);
  const __m128d lead = _mm_sub_pd(_mm_set1_pd(1.0), _mm_sub_pd(edgeD, _mm_cvtepi32_pd(edgePixel)));
  const __m128i start = _mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(lead, texelsD), fixed));
  const __m128i step = _mm_cvttpd_epi32(_mm_mul_pd(texelsD, fixed));
  const __m128i first = _mm_add_epi32(edgePixel, _mm_set1_epi32(1));
  const __m128i further = _mm_sub_epi32(_mm_cvttpd_epi32(_mm_add_pd(edgeD, extentD)), first);

  // The clip without branches.  To the first pixel: a sprite from
  // before it loses the pixels it skips, and its start moves on by as
  // many steps (mod 2^32, lanes 0 and 2 of the unsigned 32 x 32 bit
  // products).  To the last pixel: the count is at most the pixels left
  // from the first (the test of rows against the row before the last
  // comes to the same).  What keeps fewer than one column or row, or
  // starts past the frame, draws nothing.
  const __m128i before = _mm_cmplt_epi32(first, _mm_setzero_si128());
  const auto pairs = [](__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 0, 0)); };
  const __m128i skipped =
      _mm_shuffle_epi32(_mm_mul_epu32(pairs(first), pairs(step)), _MM_SHUFFLE(2, 2, 2, 0));
  const __m128i clippedStart = _mm_sub_epi32(start, _mm_and_si128(before, skipped));
  const __m128i clippedFirst = _mm_andnot_si128(before, first);
  const __m128i count =
      _mm_add_epi32(_mm_add_epi32(further, _mm_and_si128(before, first)), _mm_set1_epi32(1));
  const __m128i room = _mm_sub_epi32(_mm_setr_epi32(frame.width, frame.height, 0, 0), clippedFirst);
  const __m128i past = _mm_cmpgt_epi32(count, room);
  const __m128i clippedCount =
      _mm_or_si128(_mm_and_si128(past, room), _mm_andnot_si128(past, count));
  const __m128i drawn = _mm_cmpgt_epi32(clippedCount, _mm_setzero_si128());
  if ((_mm_movemask_ps(_mm_castsi128_ps(drawn)) & 3) != 3) return Placed::Nothing;
  // x0, y0, columns, rows, then uStart, vStart, uStep, vStep
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&plan.x0),
                   _mm_unpacklo_epi64(clippedFirst, clippedCount));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&plan.uStart),
                   _mm_unpacklo_epi64(clippedStart, step));
  return Placed::Drawn;
}

#endif

}  // namespace

bool PlanSprite(float cx, float cy, float size, SpritePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  // Too small to cover a pixel (NaN fails the test too)
  if (!(size > 0.0001f)) return false;
#if defined(__SSE2__)
  // Nearly every sprite is a glow of a few pixels in a frame of a few
  // hundred.
  const Placed placed = PlanCompact(cx, cy, size, frame, plan);
  if (placed != Placed::Beyond) return placed == Placed::Drawn;
#endif
  return PlanAnywhere(cx, cy, size, frame, plan);
}

bool PlanSpriteScalar(float cx, float cy, float size, SpritePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
  // Too small to cover a pixel (NaN fails the test too)
  if (!(size > 0.0001f)) return false;
  return PlanAnywhere(cx, cy, size, frame, plan);
}

}  // namespace orvalune
