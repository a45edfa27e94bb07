// The fast line: the reference's samples with the pixel as four 16-bit
// lanes, and the frame guard turned into sample ranges worked out before the
// first sample.
#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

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
__m128i PlanLanes(const int16_t (&lanes)[ColorLanes]) {
  const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes));
  return _mm_unpacklo_epi64(four, four);
}

int16_t Advance(int16_t start, int16_t step, int32_t j) {
  return SaturateToInt16(start + static_cast<int64_t>(j) * step);
}

// The 8.7 accumulators at sample j > 0, for both pixels of a sample.
// Saturating sums of one step move one way only, so j of them saturate like
// a single sum.
[[gnu::noinline]] __m128i AdvancedColor(const LinePlan& plan, int32_t j) {
  const int16_t* c = plan.color;
  const int16_t* d = plan.colorStep;
  return Lanes(Advance(c[0], d[0], j), Advance(c[1], d[1], j), Advance(c[2], d[2], j),
               Advance(c[3], d[3], j));
}

__m128i ColorAt(const LinePlan& plan, int32_t j) {
  return j == 0 ? PlanLanes(plan.color) : AdvancedColor(plan, j);
}

uint32_t AddPixel(uint32_t pixel, __m128i light) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(pixel)), light)));
}

// Most lines keep one colour from end to end (the mesh paints whole runs of
// it), and then the accumulators never move.
bool HasOneColor(const LinePlan& plan) {
  uint64_t step;
  static_assert(sizeof(step) == sizeof(plan.colorStep));
  std::memcpy(&step, plan.colorStep, sizeof(step));
  return step == 0;
}

__m128i IntensityOf(__m128i color) {
  return _mm_max_epi16(_mm_srai_epi16(color, 7), _mm_setzero_si128());
}

// The pair of coverage weights at a position: the table's entries are 16
// bytes, so the top 8 bits of the fraction, (pos >> 7) & 0xFF, times 16 are
// (pos >> 3) & 0xFF0.
__m128i CoverageWeightsAt(ptrdiff_t pos) {
  const char* pairs = reinterpret_cast<const char*>(CoveragePairs);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + ((pos >> 3) & 0xFF0)));
}

// One stretch of count > 0 samples, every pixel written inside the frame.
// major points at the first sample's pixel on the major axis with minor
// pixel 0; the minor pixel, pos >> 15, offsets it along the minor axis.
struct Stretch {
  uint32_t* major;
  ptrdiff_t pitch;
  ptrdiff_t pos;  // as wide as a pointer, to offset one without a widening
  ptrdiff_t step;
  int32_t count;
  __m128i color;  // the accumulators at the first sample
  __m128i colorStep;
};

// Runs a stretch, writing the near pixel, the far one or both.  Inline: most
// lines are a few samples long, and the call would cost as much as they do.
template <bool Steep, bool Near, bool Far, bool OneColor>
[[gnu::always_inline]] inline void RunStretch(Stretch s) {
  const ptrdiff_t majorStride = Steep ? s.pitch : 1;
  const ptrdiff_t minorStride = Steep ? 1 : s.pitch;
  uint32_t* major = s.major;
  // The last sample's, not one past it: past the frame's last row there may
  // be no memory to point at.
  uint32_t* const last = major + (s.count - 1) * majorStride;
  ptrdiff_t pos = s.pos;
  __m128i color = s.color;
  __m128i intensity = IntensityOf(color);
  for (;;) {
    const __m128i light16 = _mm_srli_epi16(_mm_mullo_epi16(intensity, CoverageWeightsAt(pos)), 8);
    const __m128i light = _mm_packus_epi16(light16, light16);  // near pixel, then far
    uint32_t* nearPixel = major + (pos >> 15) * minorStride;
    if constexpr (Steep && Near && Far) {
      __m128i* pair = reinterpret_cast<__m128i*>(nearPixel);
      _mm_storel_epi64(pair, _mm_adds_epu8(_mm_loadl_epi64(pair), light));
    } else {
      if constexpr (Near) *nearPixel = AddPixel(*nearPixel, light);
      if constexpr (Far) {
        nearPixel[minorStride] = AddPixel(nearPixel[minorStride], _mm_srli_si128(light, 4));
      }
    }
    if (major == last) return;
    if constexpr (!OneColor) {
      color = _mm_adds_epi16(color, s.colorStep);
      intensity = IntensityOf(color);
    }
    pos += s.step;
    major += majorStride;
  }
}

template <bool Steep, bool Near, bool Far>
[[gnu::always_inline]] inline void RunStretch(const Stretch& s, bool oneColor) {
  if (oneColor) {
    RunStretch<Steep, Near, Far, true>(s);
  } else {
    RunStretch<Steep, Near, Far, false>(s);
  }
}

// The stretch of samples begin..end-1 of a plan, begin < end.
template <bool Steep>
[[gnu::always_inline]] inline Stretch StretchOf(const LinePlan& plan, const FrameTarget& frame,
                                                int32_t begin, int32_t end, bool oneColor) {
  const ptrdiff_t pitch = frame.pitch;
  const ptrdiff_t a = plan.first + begin;
  // Inside the frame a position fits 32 bits comfortably (at most 2^29).
  const ptrdiff_t pos = static_cast<ptrdiff_t>(plan.pos + static_cast<int64_t>(begin) * plan.step);
  const __m128i color = oneColor ? PlanLanes(plan.color) : ColorAt(plan, begin);
  return {frame.pixels + (Steep ? a * pitch : a),
          pitch,
          pos,
          plan.step,
          end - begin,
          color,
          PlanLanes(plan.colorStep)};
}

// Runs samples begin..end-1, writing the near pixel, the far one or both.
// The caller has checked that every pixel written lies inside the frame.
template <bool Steep, bool Near, bool Far>
[[gnu::always_inline]] inline void RunSamples(const LinePlan& plan, SampleRange range) {
  if (range.begin >= range.end) return;
  const bool oneColor = HasOneColor(plan);
  RunStretch<Steep, Near, Far>(
      StretchOf<Steep>(plan, CurrentFrame, range.begin, range.end, oneColor), oneColor);
}

SampleRange Intersect(SampleRange a, SampleRange b) {
  const int32_t begin = a.begin > b.begin ? a.begin : b.begin;
  const int32_t end = a.end < b.end ? a.end : b.end;
  return {begin, end > begin ? end : begin};
}

// Whether the samples from position firstPos to lastPos keep both their
// pixels on the minor pixels from the one of position low to the one before
// that of inner, inner >= low.  The position is linear, so its two ends tell;
// one unsigned comparison each tests both bounds.
template <typename Position>
bool BothPixelsInside(Position firstPos, Position lastPos, Position low, Position inner) {
  using Unsigned = std::make_unsigned_t<Position>;
  const auto width = static_cast<Unsigned>(inner - low);
  return static_cast<Unsigned>(firstPos - low) < width &&
         static_cast<Unsigned>(lastPos - low) < width;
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
  if (BothPixelsInside<int64_t>(firstPos, lastPos, low, inner)) {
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

void RunLineRowsSse2(const LinePlan& plan, int32_t rowBegin, int32_t rowEnd) {
  if (rowBegin >= rowEnd) return;
  if (plan.steep) {
    // Rows are the major axis: the window picks samples.
    const SampleRange rows{rowBegin - plan.first, rowEnd - plan.first};
    RunLine<true>(plan, 0, CurrentFrame.width - 1, Intersect({0, plan.count}, rows));
  } else {
    RunLine<false>(plan, rowBegin, rowEnd - 1, {0, plan.count});
  }
}

namespace {

// The whole line on the whole frame, for the calls whose samples keep both
// pixels inside: most of them, and a few samples each, so they skip the
// window's set-up.  Others take the rows of the whole frame.
template <bool Steep>
[[gnu::always_inline]] inline void RunWholeLine(const LinePlan& plan) {
  const FrameTarget& frame = CurrentFrame;
  const int64_t inner = static_cast<int64_t>((Steep ? frame.width : frame.height) - 1) * 32768;
  const int64_t firstPos = plan.pos;
  const int64_t lastPos = plan.pos + static_cast<int64_t>(plan.count - 1) * plan.step;
  if (!BothPixelsInside<int64_t>(firstPos, lastPos, 0, inner)) {
    RunLineRowsSse2(plan, 0, frame.height);
    return;
  }
  const bool oneColor = HasOneColor(plan);
  RunStretch<Steep, true, true>(StretchOf<Steep>(plan, frame, 0, plan.count, oneColor), oneColor);
}

// A line that is clipped, or too large for the compact set-up, or that
// has a pixel beyond the frame's minor range (one that ends on the last
// column or row, or starts a rounding before the first): the plan, and the
// rows of the whole frame where needed.
[[gnu::noinline]] void DrawPlannedLine(__m128 ends, uint32_t color0, uint32_t color1) {
  LinePlan plan;
  if (!lineplan::PlanPixelLine(ends, color0, color1, plan)) return;
  if (plan.steep) {
    RunWholeLine<true>(plan);
  } else {
    RunWholeLine<false>(plan);
  }
}

// A compact line straight from its set-up, unless it needs its plan.  Its
// positions fit a pointer's width on any target: at most 2^30 from 0, and
// so is its last one, the sum of at most 2^15 steps of at most 2^15.
template <bool Steep>
[[gnu::always_inline]] inline void DrawCompactLine(__m128 ends, __m128d delta, uint32_t color0,
                                                   uint32_t color1, const FrameTarget& frame) {
  lineplan::CompactLine line;
  if (!lineplan::SetUpCompactLine<Steep>(ends, delta, color0, color1, line)) return;
  const ptrdiff_t pos = line.pos;
  const ptrdiff_t lastPos = pos + static_cast<ptrdiff_t>(line.count - 1) * line.step;
  const ptrdiff_t inner = static_cast<ptrdiff_t>((Steep ? frame.width : frame.height) - 1) * 32768;
  if (!BothPixelsInside<ptrdiff_t>(pos, lastPos, 0, inner)) {
    DrawPlannedLine(ends, color0, color1);
    return;
  }
  const ptrdiff_t pitch = frame.pitch;
  const ptrdiff_t first = line.first;
  const Stretch stretch{frame.pixels + (Steep ? first * pitch : first),
                        pitch,
                        pos,
                        line.step,
                        line.count,
                        _mm_unpacklo_epi64(line.color, line.color),
                        _mm_unpacklo_epi64(line.colorStep, line.colorStep)};
  RunStretch<Steep, true, true>(stretch, line.oneColor);
}

}  // namespace

void DrawLineSse2(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  const FrameTarget& frame = CurrentFrame;
  const __m128 scales = lineplan::FrameScales(frame);
  const __m128 max = lineplan::FrameMax(scales);
  const __m128 ends = lineplan::PixelEnds(x0, y0, x1, y1, scales);
  // Inside, the frame has width and height; its pixels are all that is
  // left to ask about its area.
  if (!lineplan::InsideCompactRange(ends, max) || frame.pixels == nullptr) {
    // Of the lines not inside, most miss the frame on one side.
    if (!lineplan::MissesOnOneSide(ends, max)) DrawPlannedLine(ends, color0, color1);
    return;
  }
  const __m128d delta = lineplan::EndDeltas(ends);
  if (lineplan::IsSteep(delta)) {
    DrawCompactLine<true>(ends, delta, color0, color1, frame);
  } else {
    DrawCompactLine<false>(ends, delta, color0, color1, frame);
  }
}

}  // namespace orvalune

#endif
