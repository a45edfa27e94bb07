// The per-call set-up of DrawLine: pixel-space endpoints, clipping, the major
// axis and the fixed-point start values and steps.
//
// The reference DrawLine plans with PlanLineScalar, plain scalar code on
// every build; the fast one with PlanLine, which sets up the lines that lie
// well inside the frame with SSE2 where the compiler targets it (in the
// inline functions below, which DrawLineSse2 also calls itself so the plan
// of those lines need not pass through memory) and takes the scalar set-up
// for the rest.  The two must give the same plan for every line.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/frame_target.h"

namespace orvalune {

// Lanes of a packed 8.7 colour, in the byte order of a pixel.
inline constexpr int ColorLanes = 4;  // blue, green, red, top (always 0)

struct LinePlan {
  bool steep = false;                  // steps along y; otherwise along x
  int32_t first = 0;                   // major pixel of the first sample, inside the frame
  int32_t count = 0;                   // samples from first on, all inside the frame's major range
  int64_t pos = 0;                     // 17.15 minor position at the first sample
  int32_t step = 0;                    // minor advance per sample, 17.15
  int16_t color[ColorLanes] = {};      // 8.7 accumulators at the first sample
  int16_t colorStep[ColorLanes] = {};  // 8.7 advance per sample
};

// Fills plan for a line into CurrentFrame; false when nothing can be drawn,
// and then the plan holds nothing of use.  Samples whose major pixel lies
// outside the frame are dropped here, with the accumulators advanced past
// them, so plan.count never exceeds the frame.
bool PlanLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
              LinePlan& plan);

// The same plan from plain scalar code, step after step.
bool PlanLineScalar(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1,
                    LinePlan& plan);

// A 17.15 position's pixel (rounded down) and the top 8 bits of its fraction.
constexpr int64_t MinorPixel(int64_t pos) { return pos >> 15; }
constexpr int32_t CoverageIndex(int64_t pos) { return static_cast<int32_t>((pos & 0x7FFF) >> 7); }

#if defined(__SSE2__)

namespace lineplan {

// The largest pixel coordinate for which a line is set up in 32-bit
// integers: 17.15 positions up to it stay within +-2^30 and every
// truncation is of a value known to fit.
inline constexpr float CompactLimit = 32767.0f;

// The frame's (halfWidth, halfHeight, maxX, maxY), side by side in the
// record, in one load.
[[gnu::always_inline]] inline __m128 FrameScales(const FrameTarget& frame) {
  static_assert(offsetof(FrameTarget, halfHeight) == offsetof(FrameTarget, halfWidth) + 4 &&
                offsetof(FrameTarget, maxX) == offsetof(FrameTarget, halfWidth) + 8 &&
                offsetof(FrameTarget, maxY) == offsetof(FrameTarget, halfWidth) + 12);
  return _mm_loadu_ps(reinterpret_cast<const float*>(reinterpret_cast<const char*>(&frame) +
                                                     offsetof(FrameTarget, halfWidth)));
}

// (maxX, maxY, maxX, maxY) of the scales.
[[gnu::always_inline]] inline __m128 FrameMax(__m128 scales) {
  return _mm_movehl_ps(scales, scales);
}

// Pixel space for both ends at once, (X0, Y0, X1, Y1): the same double
// sums and products as one end at a time, lane by lane.
[[gnu::always_inline]] inline __m128 PixelEnds(float x0, float y0, float x1, float y1,
                                               __m128 scales) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d half = _mm_cvtps_pd(scales);
  const auto toPixels = [&](float x, float y) {
    const __m128d xy = _mm_cvtps_pd(_mm_setr_ps(x, y, 0.0f, 0.0f));
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(xy, one), half));
  };
  return _mm_movelh_ps(toPixels(x0, y0), toPixels(x1, y1));
}

// Both ends inside the frame and no further than CompactLimit from its
// first pixel.  The comparisons are ordered, so NaN is never inside.
[[gnu::always_inline]] inline bool InsideCompactRange(__m128 ends, __m128 max) {
  const __m128 limit = _mm_min_ps(max, _mm_set1_ps(CompactLimit));
  const __m128 inside = _mm_and_ps(_mm_cmpge_ps(ends, _mm_setzero_ps()), _mm_cmple_ps(ends, limit));
  return _mm_movemask_ps(inside) == 0xF;
}

// Whether the clipping rejects the line by its first tests alone: both ends
// beyond the same vertical edge, or, with the start between those edges
// (where it does not move), both beyond the same horizontal edge.  The
// comparisons are those of the clipping, except that a start on the last
// column must lie past it here: with both ends on that column the line may
// lie inside the frame and then is not clipped at all.  Only a line that
// draws nothing is said to miss, NaN and infinities included (their
// comparisons are false, or the line is rejected as it is), so this may
// stand before every other test, that of the frame's area too.
[[gnu::always_inline]] inline bool MissesOnOneSide(__m128 ends, __m128 max) {
  const __m128 zero = _mm_setzero_ps();
  // bits 0-3: X0, Y0, X1, Y1 beyond the first edges, then beyond the last
  const int near = (_mm_movemask_ps(_mm_cmplt_ps(ends, zero)) & 0x3) |
                   (_mm_movemask_ps(_mm_cmple_ps(ends, zero)) & 0xC);
  const int far = (_mm_movemask_ps(_mm_cmpgt_ps(ends, max)) & 0x3) |
                  (_mm_movemask_ps(_mm_cmpge_ps(ends, max)) & 0xC);
  // bit 0: both x beyond one edge; bit 1: both y beyond one edge
  const int both = (near & (near >> 2)) | (far & (far >> 2));
  const bool startBetweenX = ((near | far) & 1) == 0;
  return (both & 1) != 0 || (startBetweenX && (both & 2) != 0);
}

// A line inside the compact range, set up: the fields of its plan, in
// registers.
struct CompactLine {
  int32_t first;
  int32_t count;
  int32_t pos;
  int32_t step;
  __m128i color;      // the 8.7 accumulators in the low four 16-bit lanes
  __m128i colorStep;  // their steps, likewise
  bool oneColor;      // both ends of one colour, so every step is 0
};

// The colour lanes of a line inside the compact range, all three at once.
// Here inv is at most 2^24 (a line with a sample spans at least the gap
// below a whole pixel number, 2^-24 or more), so every product below is
// exact in double and far from the 2^40 limit of TruncToInt64: limiting
// the steps to 16 bits before truncating gives the saturated steps.  The
// lead is at most the line's extent, so a start lies between the end
// colours (give or take the roundings of inv and lead, far below a unit)
// and never needs the wrap to 16 bits.
[[gnu::always_inline]] inline void SetUpColorLanes(uint32_t color0, uint32_t color1, double inv,
                                                   double lead, CompactLine& line) {
  // 16-bit lanes: blue, green, red, top of color0, then of color1, the
  // tops cleared, each channel x 128 (at most 32640).
  const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(color0)),
                                           _mm_cvtsi32_si128(static_cast<int>(color1)));
  const __m128i channels = _mm_and_si128(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()),
                                         _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1));
  const __m128i scaled = _mm_slli_epi16(channels, 7);
  const __m128i start128 = _mm_move_epi64(scaled);  // color0 x 128, upper half 0
  line.oneColor = ((color0 ^ color1) & 0x00FFFFFFu) == 0;
  if (line.oneColor) {
    // One colour all along, as on most wires: a zero difference makes
    // every step 0 and every start the colour itself, whatever inv and lead.
    line.color = start128;
    line.colorStep = _mm_setzero_si128();
    return;
  }
  const __m128i delta16 = _mm_sub_epi16(_mm_unpackhi_epi64(scaled, scaled), scaled);
  const __m128i delta = _mm_srai_epi32(_mm_unpacklo_epi16(delta16, delta16), 16);
  const auto high = [](__m128i v) { return _mm_unpackhi_epi64(v, v); };

  // steps: (c1 - c0) x 128 x inv, limited to 16 bits, truncated
  const __m128d invPair = _mm_set1_pd(inv);
  const __m128d lowest = _mm_set1_pd(INT16_MIN);
  const __m128d highest = _mm_set1_pd(INT16_MAX);
  const auto saturatedStep = [&](__m128i pair) {
    const __m128d v = _mm_mul_pd(_mm_cvtepi32_pd(pair), invPair);
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, lowest), highest));
  };
  const __m128i step = _mm_unpacklo_epi64(saturatedStep(delta), saturatedStep(high(delta)));

  // starts: c0 x 128 + trunc(step x lead)
  const __m128d leadPair = _mm_set1_pd(lead);
  const auto stepTimesLead = [&](__m128i pair) {
    return _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(pair), leadPair));
  };
  const __m128i lead16 =
      _mm_packs_epi32(_mm_unpacklo_epi64(stepTimesLead(step), stepTimesLead(high(step))), step);
  const __m128i lanes = _mm_add_epi16(lead16, start128);  // starts, then steps
  line.color = lanes;
  line.colorStep = high(lanes);
}

// The ends' differences, (X1 - X0, Y1 - Y0), in double.
[[gnu::always_inline]] inline __m128d EndDeltas(__m128 ends) {
  return _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(ends, ends)), _mm_cvtps_pd(ends));
}

// The major axis: y where its extent is the larger, ties along x.
[[gnu::always_inline]] inline bool IsSteep(__m128d delta) {
  const __m128d extent = _mm_andnot_pd(_mm_set1_pd(-0.0), delta);
  return _mm_comigt_sd(_mm_unpackhi_pd(extent, extent), extent);
}

// Order and set-up for a line with both ends inside the compact range, where every
// value is known to fit: 0 <= A, B <= 32767, so the pixels truncate
// exactly in 32 bits, the first sample lies in the frame (nothing to skip)
// and the last one on the end's own pixel.  |slope| exceeds 1 by rounding
// at most, so the position and step truncate within 32 bits too.  The
// axis and the order are branches: a pattern draws its wires in runs that
// turn slowly, so they are well predicted.  False when the line has no
// sample.
template <bool Steep>
[[gnu::always_inline]] inline bool SetUpCompactLine(__m128 ends, __m128d delta, uint32_t color0,
                                                    uint32_t color1, CompactLine& line) {
  constexpr double Fixed15 = 32768.0;
  // From here on lane 0 holds the major axis (A) and lane 1 the minor one
  // (B).
  __m128 major = ends;
  if constexpr (Steep) {
    major = _mm_shuffle_ps(ends, ends, _MM_SHUFFLE(2, 3, 0, 1));
    delta = _mm_shuffle_pd(delta, delta, 1);
  }
  // The differences once more in float.  Where both are exact, as for
  // most wires (their ends lie within a factor of 2 of each other), inv and
  // the slope come from float operations, which are shorter: the product
  // of two floats is exact in double, so rounding it to float is the float
  // product, and a quotient rounded to double and then to float is the
  // float quotient (53 bits hold more than twice the 24 of a float plus
  // two, which makes the double rounding harmless).
  __m128 deltaF = _mm_sub_ps(_mm_movehl_ps(major, major), major);
  const bool exact = _mm_movemask_pd(_mm_cmpeq_pd(_mm_cvtps_pd(deltaF), delta)) == 0x3;
  // Order along the major axis, colours travelling with their ends;
  // swapping the ends negates the differences, which is exact
  __m128 ordered = major;
  if (_mm_comigt_ss(major, _mm_movehl_ps(major, major))) {
    ordered = _mm_movelh_ps(_mm_movehl_ps(major, major), major);
    delta = _mm_xor_pd(delta, _mm_set1_pd(-0.0));
    deltaF = _mm_xor_ps(deltaF, _mm_set1_ps(-0.0f));
    const uint32_t c = color0;
    color0 = color1;
    color1 = c;
  }
  // Set-up: the samples are the major pixels after the start up to and
  // including the one that holds the end
  const __m128i pixels = _mm_cvttps_epi32(ordered);
  const int32_t startPixel = _mm_cvtsi128_si32(pixels);
  const int32_t count = _mm_cvtsi128_si32(_mm_unpackhi_epi64(pixels, pixels)) - startPixel;
  if (count < 1) return false;
  const int32_t first = startPixel + 1;
  float inv, slope;
  if (exact) {
    const float spanA = _mm_cvtss_f32(deltaF);  // > 0: the line crosses a whole pixel number
    const float spanB = _mm_cvtss_f32(_mm_shuffle_ps(deltaF, deltaF, 1));
    inv = 1.0f / spanA;
    slope = spanB * inv;
  } else {
    const double spanA = _mm_cvtsd_f64(delta);
    const double spanB = _mm_cvtsd_f64(_mm_unpackhi_pd(delta, delta));
    inv = static_cast<float>(1.0 / spanA);
    slope = static_cast<float>(spanB * inv);
  }
  const float a0 = _mm_cvtss_f32(ordered);
  const float b0 = _mm_cvtss_f32(_mm_shuffle_ps(ordered, ordered, 1));
  // lead = first - A0 in float: from A0 >= 1 on, A0 lies within a factor
  // of 2 of first and the difference is exact.  Below 1 the double
  // difference 1 - A0 is exact from A0 >= 2^-30 on, so its rounding to
  // float is the one rounding of the float difference; under 2^-30 both
  // round to 1.
  const float lead = static_cast<float>(first) - a0;
  line.first = first;
  line.count = count;
  // (lead x slope + B0) x 2^15 as slope x (lead x 2^15) + B0 x 2^15: the
  // product of two floats is exact and scaling by 2^15 commutes with the
  // rounding of the sum.
  line.pos =
      static_cast<int32_t>(static_cast<double>(slope) * (static_cast<double>(lead) * Fixed15) +
                           static_cast<double>(b0) * Fixed15);
  line.step = static_cast<int32_t>(static_cast<double>(slope) * Fixed15);
  SetUpColorLanes(color0, color1, inv, lead, line);
  return true;
}

// PlanLine from its ends in pixel space on: the lines that DrawLineSse2
// does not set up itself.
bool PlanPixelLine(__m128 ends, uint32_t color0, uint32_t color1, LinePlan& plan);

}  // namespace lineplan

#endif

}  // namespace orvalune
