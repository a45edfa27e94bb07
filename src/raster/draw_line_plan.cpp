#include "raster/draw_line_plan.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // 1. start point, vertical edges (being on the last column counts as past it)
  if (p0.x < 0.0f) {
    if (p1.x <= 0.0f) return false;
    SlideToEdge(p0.x, p0.y, p1.x, p1.y, 0.0f);
  } else if (p0.x >= maxX) {
    if (p1.x >= maxX) return false;
    SlideToEdge(p0.x, p0.y, p1.x, p1.y, maxX);
  }
  // 2. start point, horizontal edges (the last row itself is inside)
  if (p0.y < 0.0f) {
    if (p1.y <= 0.0f) return false;
    SlideToEdge(p0.y, p0.x, p1.y, p1.x, 0.0f);
  } else if (p0.y > maxY) {
    if (p1.y >= maxY) return false;
    SlideToEdge(p0.y, p0.x, p1.y, p1.x, maxY);
  }
  // 3.-4. end point.  A start that slid onto the end's coordinate leaves the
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

int32_t Channel(uint32_t colour, int lane) {
  return static_cast<int32_t>((colour >> (8 * lane)) & 0xFFu);
}

#if defined(__SSE2__)

// The largest pixel coordinate for which a line is set up in 32-bit
// integers: 17.15 positions up to it stay within +-2^30 and every
// truncation is of a value known to fit.
constexpr float CompactLimit = 32767.0f;

// 1. pixel space for both ends at once, (X0, Y0, X1, Y1): the same double
// sums and products as one end at a time, lane by lane.
__m128 PixelEnds(float x0, float y0, float x1, float y1, const FrameTarget& frame) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d half = _mm_cvtps_pd(_mm_setr_ps(frame.halfWidth, frame.halfHeight, 0.0f, 0.0f));
  const auto toPixels = [&](float x, float y) {
    const __m128d xy = _mm_cvtps_pd(_mm_setr_ps(x, y, 0.0f, 0.0f));
    return _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(xy, one), half));
  };
  return _mm_movelh_ps(toPixels(x0, y0), toPixels(x1, y1));
}

// Both ends inside the frame and no further than CompactLimit from its
// first pixel.  The comparisons are ordered, so NaN is never inside.
bool InsideCompactRange(__m128 ends, const FrameTarget& frame) {
  const __m128 max = _mm_min_ps(_mm_setr_ps(frame.maxX, frame.maxY, frame.maxX, frame.maxY),
                                _mm_set1_ps(CompactLimit));
  const __m128 inside = _mm_and_ps(_mm_cmpge_ps(ends, _mm_setzero_ps()), _mm_cmple_ps(ends, max));
  return _mm_movemask_ps(inside) == 0xF;
}

float Lane(__m128 v, int lane) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[lane];
}

// The colour lanes of a line inside the compact range, all three at once.
// Here inv is at most 2^24 (a line with a sample spans at least the gap
// below a whole pixel number, 2^-24 or more), so every product below is
// exact in double and far from the 2^40 limit of TruncToInt64: limiting
// the steps to 16 bits before truncating gives the saturated steps.  The
// lead is at most the line's extent, so a start lies between the end
// colours (give or take the roundings of inv and lead, far below a unit)
// and never needs the wrap to 16 bits.
void SetUpColourLanesInside(uint32_t colour0, uint32_t colour1, double inv, double lead,
                            LinePlan& plan) {
  // 16-bit lanes: blue, green, red, top of colour0, then of colour1, the
  // tops cleared, each channel x 128 (at most 32640).
  const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colour0)),
                                           _mm_cvtsi32_si128(static_cast<int>(colour1)));
  const __m128i channels = _mm_and_si128(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()),
                                         _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1));
  const __m128i scaled = _mm_slli_epi16(channels, 7);
  const __m128i start128 = _mm_move_epi64(scaled);  // colour0 x 128, upper half 0
  if (((colour0 ^ colour1) & 0x00FFFFFFu) == 0) {
    // One colour all along, as on most wires: a zero difference makes
    // every step 0 and every start the colour itself, whatever inv and lead.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.colour), start128);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.colourStep), _mm_setzero_si128());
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
  _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.colour), lanes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(plan.colourStep), high(lanes));
}

// 4.-6. for a line with both ends inside the compact range, where every
// value is known to fit: 0 <= A, B <= 32767, so the pixels truncate
// exactly in 32 bits, the first sample lies in the frame (nothing to skip)
// and the last one on the end's own pixel.  |slope| exceeds 1 by rounding
// at most, so the position and step truncate within 32 bits too.  The
// axis and the order are branches: a pattern draws its wires in runs that
// turn slowly, so they are well predicted.
bool SetUpInside(__m128 ends, uint32_t colour0, uint32_t colour1, LinePlan& plan) {
  const __m128d delta0 = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(ends, ends)), _mm_cvtps_pd(ends));
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d extent = _mm_andnot_pd(signBit, delta0);
  const bool steep = _mm_comigt_sd(_mm_unpackhi_pd(extent, extent), extent);
  plan.steep = steep;
  // 4. major axis, ties along x: from here on lane 0 holds the major axis
  // (A) and lane 1 the minor one (B)
  __m128 major = ends;
  __m128d delta = delta0;
  if (steep) {
    major = _mm_shuffle_ps(ends, ends, _MM_SHUFFLE(2, 3, 0, 1));
    delta = _mm_shuffle_pd(delta0, delta0, 1);
  }
  // 5. order along the major axis, colours travelling with their ends;
  // swapping the ends negates the differences, which is exact
  __m128 ordered = major;
  if (_mm_comigt_ss(major, _mm_movehl_ps(major, major))) {
    ordered = _mm_movelh_ps(_mm_movehl_ps(major, major), major);
    delta = _mm_xor_pd(delta, signBit);
    const uint32_t c = colour0;
    colour0 = colour1;
    colour1 = c;
  }
  // 6. set-up: the samples are the major pixels after the start up to and
  // including the one that holds the end
  const __m128i pixels = _mm_cvttps_epi32(ordered);
  const int32_t startPixel = _mm_cvtsi128_si32(pixels);
  const int32_t count = _mm_cvtsi128_si32(_mm_unpackhi_epi64(pixels, pixels)) - startPixel;
  if (count < 1) return false;
  const int32_t first = startPixel + 1;
  const double spanA = _mm_cvtsd_f64(delta);
  const double spanB = _mm_cvtsd_f64(_mm_unpackhi_pd(delta, delta));
  const float inv = static_cast<float>(1.0 / spanA);
  const float slope = static_cast<float>(spanB * inv);
  const float a0 = _mm_cvtss_f32(ordered);
  const float b0 = _mm_cvtss_f32(_mm_shuffle_ps(ordered, ordered, 1));
  // lead = first - A0 in float: from A0 >= 1 on, A0 lies within a factor
  // of 2 of first and the difference is exact.  Below 1 the double
  // difference 1 - A0 is exact from A0 >= 2^-30 on, so its rounding to
  // float is the one rounding of the float difference; under 2^-30 both
  // round to 1.
  const float lead = static_cast<float>(first) - a0;
  plan.first = first;
  plan.count = count;
  // (lead x slope + B0) x 2^15 as slope x (lead x 2^15) + B0 x 2^15: the
  // product of two floats is exact and scaling by 2^15 commutes with the
  // rounding of the sum.
  plan.pos =
      static_cast<int32_t>(static_cast<double>(slope) * (static_cast<double>(lead) * Fixed15) +
                           static_cast<double>(b0) * Fixed15);
  plan.step = static_cast<int32_t>(static_cast<double>(slope) * Fixed15);
  SetUpColourLanesInside(colour0, colour1, inv, lead, plan);
  return true;
}

#endif

// 2.-6. for any ends: clipping, and a set-up in which every conversion
// saturates and samples outside the frame's major range are skipped.  Kept
// out of line: the few lines that need it should not cost the many that
// do not registers saved on entry.
[[gnu::noinline]] bool PlanAnywhere(PixelPoint p0, PixelPoint p1, uint32_t colour0,
                                    uint32_t colour1, const FrameTarget& frame, LinePlan& plan) {
  // An infinite or NaN coordinate has no place on the line; every clip of it
  // would only produce NaN.
  if (!Finite(p0) || !Finite(p1)) return false;
  // 2.-3. clip only when an endpoint is outside
  if (!Inside(p0, frame.maxX, frame.maxY) || !Inside(p1, frame.maxX, frame.maxY)) {
    if (!ClipToFrame(p0, p1, frame.maxX, frame.maxY)) return false;
  }

  // 4. major axis: ties step along x
  plan.steep =
      std::fabs(static_cast<double>(p0.y) - p1.y) > std::fabs(static_cast<double>(p0.x) - p1.x);
  float a0 = plan.steep ? p0.y : p0.x;
  float b0 = plan.steep ? p0.x : p0.y;
  float a1 = plan.steep ? p1.y : p1.x;
  float b1 = plan.steep ? p1.x : p1.y;

  // 5. order along the major axis, colours travelling with their ends
  if (a0 > a1) {
    const float a = a0, b = b0;
    a0 = a1, b0 = b1, a1 = a, b1 = b;
    const uint32_t c = colour0;
    colour0 = colour1, colour1 = c;
  }

  // 6. set-up: the samples are the major pixels after the start up to and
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
    const int32_t c0 = Channel(colour0, lane);
    const int32_t c1 = Channel(colour1, lane);
    // A line shorter than a pixel has a step beyond 16 bits; it saturates
    // as the packed conversion to 16 bits would.
    const int16_t step = SaturateToInt16(TruncToInt64((c1 - c0) * Fixed7 * inv));
    const auto start =
        static_cast<int16_t>(c0 * 128 + TruncToInt64(step * static_cast<double>(lead)));
    plan.colourStep[lane] = step;
    plan.colour[lane] = skip == 0 ? start : SaturateToInt16(start + skip * step);
  }
  return true;
}

}  // namespace

bool PlanLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1,
              LinePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  if (!frame.HasArea()) return false;
#if defined(__SSE2__)
  const __m128 ends = PixelEnds(x0, y0, x1, y1, frame);
  // Nearly every wire lies inside the frame.
  if (InsideCompactRange(ends, frame)) {
    return SetUpInside(ends, colour0, colour1, plan);
  }
  const PixelPoint p0{Lane(ends, 0), Lane(ends, 1)};
  const PixelPoint p1{Lane(ends, 2), Lane(ends, 3)};
#else
  // 1. pixel space
  const PixelPoint p0{static_cast<float>((x0 + 1.0) * frame.halfWidth),
                      static_cast<float>((y0 + 1.0) * frame.halfHeight)};
  const PixelPoint p1{static_cast<float>((x1 + 1.0) * frame.halfWidth),
                      static_cast<float>((y1 + 1.0) * frame.halfHeight)};
#endif
  return PlanAnywhere(p0, p1, colour0, colour1, frame, plan);
}

}  // namespace orvalune
