// The fast line: the reference's samples with the pixel as four 16-bit
// lanes, and the frame guard turned into sample ranges worked out before the
// first sample.
#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>

#include "raster/draw_fixed_point.h"
#include "raster/draw_implementations.h"
#include "raster/draw_line_plan.h"
#include "raster/draw_plan_runs.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

struct SampleRange {
  int32_t begin;
  int32_t end;  // exclusive
};

constexpr int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}
constexpr int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// The samples j of 0..count-1 whose minor pixel, (pos + j x step) >> 15,
// lies in lo..hi.  The position is linear in j, so they form one run.
SampleRange SamplesWithMinorPixelIn(const LinePlan& plan, int64_t lo, int64_t hi) {
  const int64_t low = lo * 32768;
  const int64_t high = hi * 32768 + 32767;
  int64_t begin = 0;
  int64_t end = plan.count;
  if (plan.step == 0) {
    if (plan.pos < low || plan.pos > high) end = 0;
  } else if (plan.step > 0) {
    const int64_t first = CeilDiv(low - plan.pos, plan.step);
    const int64_t last = FloorDiv(high - plan.pos, plan.step);
    if (first > begin) begin = first;
    if (last + 1 < end) end = last + 1;
  } else {
    const int64_t step = -static_cast<int64_t>(plan.step);
    const int64_t first = CeilDiv(plan.pos - high, step);
    const int64_t last = FloorDiv(plan.pos - low, step);
    if (first > begin) begin = first;
    if (last + 1 < end) end = last + 1;
  }
  if (end < begin) end = begin;
  return {static_cast<int32_t>(begin), static_cast<int32_t>(end)};
}

// Four 16-bit lanes, twice.
__m128i Lanes(int16_t b, int16_t g, int16_t r, int16_t top) {
  return _mm_set_epi16(top, r, g, b, top, r, g, b);
}

// A plan's four lanes, twice, in one 64-bit load (the plan writes them in
// 64-bit stores, so the load takes them straight from the store).
__m128i PlanLanes(const int16_t (&lanes)[ColourLanes]) {
  const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes));
  return _mm_unpacklo_epi64(four, four);
}

int16_t Advance(int16_t start, int16_t step, int32_t j) {
  return SaturateToInt16(start + static_cast<int64_t>(j) * step);
}

// The 8.7 accumulators at sample j > 0, for both pixels of a sample.
// Saturating sums of one step move one way only, so j of them saturate like
// a single sum.
[[gnu::noinline]] __m128i AdvancedColour(const LinePlan& plan, int32_t j) {
  const int16_t* c = plan.colour;
  const int16_t* d = plan.colourStep;
  return Lanes(Advance(c[0], d[0], j), Advance(c[1], d[1], j), Advance(c[2], d[2], j),
               Advance(c[3], d[3], j));
}

__m128i ColourAt(const LinePlan& plan, int32_t j) {
  return j == 0 ? PlanLanes(plan.colour) : AdvancedColour(plan, j);
}

uint32_t AddPixel(uint32_t pixel, __m128i light) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(pixel)), light)));
}

// Runs samples begin..end-1, writing the near pixel, the far one or both.
// The caller has checked that every pixel written lies inside the frame.
// Inline: most lines are a few samples long, and the call would cost as
// much as they do.
template <bool Steep, bool Near, bool Far>
[[gnu::always_inline]] inline void RunSamples(const LinePlan& plan, SampleRange range) {
  if (range.begin >= range.end) return;
  const FrameTarget& frame = CurrentFrame;
  const ptrdiff_t pitch = frame.pitch;
  // Inside the frame a position fits 32 bits comfortably (at most 2^29).
  int32_t pos = static_cast<int32_t>(plan.pos + static_cast<int64_t>(range.begin) * plan.step);
  const int32_t step = plan.step;
  const __m128i colourStep = PlanLanes(plan.colourStep);
  __m128i colour = ColourAt(plan, range.begin);
  const __m128i zero = _mm_setzero_si128();
  ptrdiff_t a = plan.first + range.begin;
  for (int32_t j = range.begin; j < range.end; ++j, ++a) {
    const __m128i intensity = _mm_max_epi16(_mm_srai_epi16(colour, 7), zero);
    const int32_t f = (pos >> 7) & 0xFF;
    const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(&CoveragePairs[f]));
    const __m128i light16 = _mm_srli_epi16(_mm_mullo_epi16(intensity, weights), 8);
    const __m128i light = _mm_packus_epi16(light16, light16);  // near pixel, then far
    const ptrdiff_t b = pos >> 15;
    if constexpr (Steep) {
      uint32_t* nearPixel = frame.pixels + a * pitch + b;
      if constexpr (Near && Far) {
        __m128i* pair = reinterpret_cast<__m128i*>(nearPixel);
        _mm_storel_epi64(pair, _mm_adds_epu8(_mm_loadl_epi64(pair), light));
      } else if constexpr (Near) {
        *nearPixel = AddPixel(*nearPixel, light);
      } else {
        nearPixel[1] = AddPixel(nearPixel[1], _mm_srli_si128(light, 4));
      }
    } else {
      uint32_t* nearPixel = frame.pixels + b * pitch + a;
      if constexpr (Near) *nearPixel = AddPixel(*nearPixel, light);
      if constexpr (Far) nearPixel[pitch] = AddPixel(nearPixel[pitch], _mm_srli_si128(light, 4));
    }
    colour = _mm_adds_epi16(colour, colourStep);
    pos += step;
  }
}

SampleRange Intersect(SampleRange a, SampleRange b) {
  const int32_t begin = a.begin > b.begin ? a.begin : b.begin;
  const int32_t end = a.end < b.end ? a.end : b.end;
  return {begin, end > begin ? end : begin};
}

// Runs the samples of one run whose pixels on the minor axis lie in
// minorFirst..minorLast.  The pixels on the other side of those edges are
// either outside the frame or another band's.
template <bool Steep>
void RunLine(const LinePlan& plan, int32_t minorFirst, int32_t minorLast, SampleRange samples) {
  if (samples.begin >= samples.end) return;
  // Most runs keep both pixels of every sample inside: the position is
  // linear, so its two ends tell.
  const int64_t firstPos = plan.pos + static_cast<int64_t>(samples.begin) * plan.step;
  const int64_t lastPos = plan.pos + static_cast<int64_t>(samples.end - 1) * plan.step;
  const int64_t low = static_cast<int64_t>(minorFirst) * 32768;
  const int64_t inner =
      static_cast<int64_t>(minorLast) * 32768;  // first position on the last pixel
  if (firstPos >= low && firstPos < inner && lastPos >= low && lastPos < inner) {
    RunSamples<Steep, true, true>(plan, samples);
    return;
  }
  // Samples whose near pixel is on the last minor pixel have their far one
  // beyond it; samples one before the first have only the far one inside.
  RunSamples<Steep, true, true>(
      plan, Intersect(samples, SamplesWithMinorPixelIn(plan, minorFirst, minorLast - 1)));
  RunSamples<Steep, true, false>(
      plan, Intersect(samples, SamplesWithMinorPixelIn(plan, minorLast, minorLast)));
  RunSamples<Steep, false, true>(
      plan, Intersect(samples, SamplesWithMinorPixelIn(plan, minorFirst - 1, minorFirst - 1)));
}

}  // namespace

void RunLineRows(const LinePlan& plan, int32_t rowBegin, int32_t rowEnd) {
  if (rowBegin >= rowEnd) return;
  if (plan.steep) {
    // Rows are the major axis: the window picks samples.
    const SampleRange rows{rowBegin - plan.first, rowEnd - plan.first};
    RunLine<true>(plan, 0, CurrentFrame.width - 1, Intersect({0, plan.count}, rows));
  } else {
    RunLine<false>(plan, rowBegin, rowEnd - 1, {0, plan.count});
  }
}

void FastDrawLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1) {
  LinePlan plan;
  if (!PlanLine(x0, y0, x1, y1, colour0, colour1, plan)) return;
  RunLineRows(plan, 0, CurrentFrame.height);
}

}  // namespace orvalune

#endif
