// The sprite's strips, the loops the SSE2 and AVX2 sprites share: the
// sprite is cut into strips of columns, each texture row is tinted once
// per strip for as many frame rows as sample it, and the rows are added.
// Only the stretch of each row that can add light is tinted and added: a
// zero texel leaves its pixel as it was.  A strip ends where its texel
// columns wrap, so the columns rise and where each begins follows from the
// coordinates.  A magnified strip tints each texel once and spreads it
// over its run of pixels.
//
// Included by draw_sprite_sse2.cpp and draw_sprite_avx2.cpp only, each
// built for its own instruction set: everything here has internal linkage,
// so that each file keeps its own copy built with its own flags.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>

#include "raster/draw_plan_runs.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune {

namespace {

// Columns handled per pass, so the per-call buffers stay small on the
// host's stack however wide the frame.
constexpr int32_t StripColumns = 512;

// The fewest pixels in a strip for which finding each row's lit stretch
// clearly costs less than tinting and adding the zeros it skips; the index
// costs about as much as a couple of hundred pixels.
constexpr int64_t MinIndexedPixels = 1024;

// The texel column of a coordinate is its bits 16..22; below this they
// have not wrapped past column 127.
constexpr uint64_t TexelWrap = uint64_t{1} << 23;
constexpr uint32_t OneTexel = 1u << 16;

// A magnified strip spreads each texel column over at least this many
// pixels, and is tinted a texel at a time and spread rather than a pixel
// at a time.
constexpr uint32_t MinRunPixels = 2;

// Four grey texels times the tint in 16-bit lanes, each channel rounded
// down: the same products the reference takes.
inline __m128i TintFour(__m128i grey, __m128i tint) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(grey, zero), tint), 8);
  const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(grey, zero), tint), 8);
  return _mm_packus_epi16(low, high);
}

// Tints n texels of one texture row, picked by column, four at a time; the
// buffers hold whole groups of four.  (The AVX2 strips tint eight at a
// time instead.)
[[maybe_unused]] void TintRow(const uint32_t* texels, const uint8_t* column, int32_t n,
                              __m128i tint, uint32_t* tinted) {
  for (int32_t i = 0; i < n; i += 4) {
    const __m128i grey = _mm_setr_epi32(
        static_cast<int>(texels[column[i]]), static_cast<int>(texels[column[i + 1]]),
        static_cast<int>(texels[column[i + 2]]), static_cast<int>(texels[column[i + 3]]));
    _mm_store_si128(reinterpret_cast<__m128i*>(tinted + i), TintFour(grey, tint));
  }
}

// Tints the texels of one row from column first to last, in whole groups
// of four that stay inside the row.
void TintTexels(const uint32_t* texels, int32_t first, int32_t last, __m128i tint,
                uint32_t* tinted) {
  for (int32_t c = first & ~3; c <= last; c += 4) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + c));
    _mm_store_si128(reinterpret_cast<__m128i*>(tinted + c), TintFour(grey, tint));
  }
}

// Spreads the tinted texels first..last over their pixels: texel c's ends
// where stops[c + 1] says, and texel first's starts at pixel begin.  Each
// run is written in whole groups, the last group reaching into the next
// run, which then overwrites it; the buffer has a group to spare at its
// end.
void SpreadTexels(const uint32_t* texels, const uint16_t* stops, int32_t first, int32_t last,
                  int32_t begin, uint32_t* tinted) {
  int32_t p = begin;
  for (int32_t c = first; c <= last; ++c) {
    const __m128i light = _mm_set1_epi32(static_cast<int>(texels[c]));
    const int32_t stop = stops[c + 1];
    do {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tinted + p), light);
      p += 4;
    } while (p < stop);
    p = stop;
  }
}

void AddRow(uint32_t* row, const uint32_t* tinted, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* pixels = reinterpret_cast<__m128i*>(row + i);
    const __m128i light = _mm_load_si128(reinterpret_cast<const __m128i*>(tinted + i));
    _mm_storeu_si128(pixels, _mm_adds_epu8(_mm_loadu_si128(pixels), light));
  }
  for (; i < n; ++i) {
    const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(row[i])),
                                      _mm_cvtsi32_si128(static_cast<int>(tinted[i])));
    row[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
  }
}

// The most pixels the spreads write past a run's end, and so the spare
// room they need past a strip's end.
constexpr int32_t SpreadGroup = 4;

// The pixels the widest tint writes at once, and so the spare columns it
// reads past the last.
constexpr int32_t TintGroup = 8;

// The pixels of a strip that one texture row lights: from the first whose
// texel column lies in the row's non-zero span to the last.  The pixels in
// between that sample zeros add nothing either way.  begin is rounded down
// to a group of four, which keeps the tinted buffer aligned.
struct LitPixels {
  int32_t begin;
  int32_t end;
};

LitPixels Rounded(int32_t begin, int32_t end) {
  if (begin >= end) return {0, 0};
  return {begin & ~3, end};
}

// The texel columns of one strip, and where each column first appears.
// A strip whose coordinates do not wrap past column 127 has rising
// columns, and finds any row's lit pixels with two lookups: the pixel
// where a column starts follows from the coordinates alone.  Any other
// strip is searched column by column.
class StripColumnsIndex {
 public:
  // The strip's pixel 0 is at coordinate u, taken modulo the texture.
  void Build(const uint8_t* column, int32_t n, uint32_t u, uint32_t step) {
    column_ = column;
    n_ = n;
    start_ = u & static_cast<uint32_t>(TexelWrap - 1);
    step_ = step;
    rising_ = start_ + static_cast<uint64_t>(n - 1) * step < TexelWrap;
    if (!rising_) return;
    firstColumn_ = static_cast<int32_t>(start_ >> 16);
    lastColumn_ = ColumnAt(n - 1);
    // One column (no step, or a single pixel) needs no division.
    if (firstColumn_ == lastColumn_) {
      first_[lastColumn_ + 1] = static_cast<uint16_t>(n);
      return;
    }
    // first_[c] counts the pixels sampling a column below c: those whose
    // coordinate is below c texels, ceil((c texels - start) / step) of
    // them, stepped a texel at a time as a quotient and remainder.
    const uint32_t c0 = static_cast<uint32_t>(firstColumn_) + 1;
    const uint32_t numerator = c0 * OneTexel - start_ + step - 1;
    uint32_t quotient = numerator / step;
    uint32_t remainder = numerator % step;
    const uint32_t texelQuotient = OneTexel / step;
    const uint32_t texelRemainder = OneTexel % step;
    const uint32_t count = static_cast<uint32_t>(n);
    for (int32_t c = firstColumn_ + 1; c <= lastColumn_ + 1; ++c) {
      first_[c] = static_cast<uint16_t>(quotient < count ? quotient : count);
      quotient += texelQuotient;
      remainder += texelRemainder;
      if (remainder >= step) {
        remainder -= step;
        ++quotient;
      }
    }
  }

  bool Rising() const { return rising_; }

  // Only for a rising strip: the texel column of pixel i.
  int32_t ColumnAt(int32_t i) const {
    return static_cast<int32_t>((start_ + static_cast<uint32_t>(i) * step_) >> 16);
  }

  // Only for a rising strip: where each column from just past the first
  // to just past the last ends.
  const uint16_t* Stops() const { return first_; }

  LitPixels Lit(TexelSpan span) const {
    if (span.begin == span.end) return {0, 0};
    if (rising_) return Rounded(First(span.begin), First(span.end));
    const uint32_t width = static_cast<uint32_t>(span.end - span.begin);
    const auto lit = [&](int32_t i) {
      return static_cast<uint32_t>(column_[i] - span.begin) < width;
    };
    int32_t begin = 0;
    while (begin < n_ && !lit(begin)) ++begin;
    int32_t end = n_;
    while (end > begin && !lit(end - 1)) --end;
    return Rounded(begin, end);
  }

 private:
  int32_t First(int32_t c) const {
    if (c <= firstColumn_) return 0;
    if (c > lastColumn_) return n_;
    return first_[c];
  }

  const uint8_t* column_ = nullptr;
  int32_t n_ = 0;
  uint32_t start_ = 0;
  uint32_t step_ = 0;
  bool rising_ = false;
  int32_t firstColumn_ = 0;
  int32_t lastColumn_ = 0;
  uint16_t first_[SpriteSize + 1];
};

// The columns of the strip that starts at coordinate u and holds up to n
// pixels.  Where a pixel or more goes to each texel column, the strip ends
// where the columns wrap past 127, so that every strip has rising columns.
int32_t StripLength(uint32_t u, uint32_t step, int32_t n) {
  if (step == 0 || step > OneTexel) return n;
  const uint32_t toWrap = static_cast<uint32_t>(TexelWrap) - (u & (TexelWrap - 1));
  const uint32_t beforeWrap = (toWrap + step - 1) / step;
  return beforeWrap < static_cast<uint32_t>(n) ? static_cast<int32_t>(beforeWrap) : n;
}

// A sprite too wide for the small sprites' loops, strip by strip, in the
// plan's rows jBegin..jEnd-1; out of line, so that a small sprite does not
// pay for its stack.  Rows is what the instruction set brings:
//   Rows::Tint(texels, column, n, tint, tinted)  tints n picked texels
//   Rows::Add(row, pitch, rows, tinted, n)       adds a stretch to 1 or 2 rows
//   Rows::Grey(sprite)                           the grey bytes the next needs,
//                                                or nullptr for none
//   Rows::DrawGreyStrip(frame, plan, strip, n, u, jBegin, jEnd, colour,
//                       spans, grey)             draws a rising strip whole
template <typename Rows>
[[gnu::noinline]] void RunSpriteStrips(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                                       int32_t jBegin, int32_t jEnd) {
  const int64_t rows = jEnd - jBegin;

  const FrameTarget& frame = CurrentFrame;
  // The colour's three channels in 16-bit lanes, twice; the top lane is 0
  // so the pixel's top byte receives nothing.
  const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(color & 0x00FFFFFFu)),
                                         _mm_setzero_si128());
  const __m128i tint2 = _mm_unpacklo_epi64(tint, tint);

  // Any other texture is added in full, and so is a sprite too small to
  // repay looking its spans up.
  const bool large = static_cast<int64_t>(plan.columns) * rows >= MinIndexedPixels;
  const TexelSpan* const knownSpans = NonZeroSpans(sprite);
  const TexelSpan* const spans = large ? knownSpans : nullptr;
  const uint8_t* const grey = knownSpans != nullptr ? Rows::Grey(sprite) : nullptr;
  const bool magnified = static_cast<uint64_t>(plan.uStep) * MinRunPixels <= OneTexel;

  alignas(16) uint8_t column[StripColumns + TintGroup];
  alignas(16) uint32_t tinted[StripColumns + SpreadGroup];
  alignas(16) uint32_t tintedTexels[SpriteSize];
  int32_t strip = 0;
  for (int32_t n = 0; strip < plan.columns; strip += n) {
    const uint32_t u = plan.uStart + static_cast<uint32_t>(strip) * plan.uStep;
    const int32_t left = plan.columns - strip;
    n = StripLength(u, plan.uStep, left < StripColumns ? left : StripColumns);
    // Only the three sprites whose spans are known need it, and only a
    // strip large enough to repay building it; a smaller one still skips
    // its rows of zeros.
    const bool indexed = spans != nullptr && static_cast<int64_t>(n) * rows >= MinIndexedPixels;
    // A strip of a grey sprite whose columns rise, where the instruction
    // set draws those whole.
    const uint64_t uStart = u & (TexelWrap - 1);
    if (grey != nullptr && uStart + static_cast<uint64_t>(n - 1) * plan.uStep < TexelWrap) {
      Rows::DrawGreyStrip(frame, plan, strip, n, u, jBegin, jEnd, color, knownSpans, grey);
      continue;
    }
    StripColumnsIndex index;
    if (indexed) index.Build(column, n, u, plan.uStep);
    // A magnified strip is tinted a texel at a time, and needs no columns.
    const bool spread = indexed && magnified && index.Rising();
    if (!spread) {
      const int32_t padded = ((n + 3) & ~3) + TintGroup;
      uint32_t ui = u;
      for (int32_t i = 0; i < n; ++i, ui += plan.uStep) {
        column[i] = static_cast<uint8_t>(TexelIndex(ui));
      }
      for (int32_t i = n; i < padded; ++i) column[i] = 0;
    }

    uint32_t* const stripStart = frame.pixels + plan.x0 + strip;
    uint32_t v = plan.vStart + static_cast<uint32_t>(jBegin) * plan.vStep;
    int32_t tintedRow = -1;
    LitPixels lit{0, n};
    int32_t nextTexelRow = TexelIndex(v);
    for (int32_t j = jBegin, rows = 1; j < jEnd; j += rows) {
      const int32_t texelRow = nextTexelRow;
      // The next row too, where it samples the same texture row.
      v += plan.vStep;
      nextTexelRow = TexelIndex(v);
      rows = 1;
      if (nextTexelRow == texelRow && j + 1 < jEnd) {
        rows = 2;
        v += plan.vStep;
        nextTexelRow = TexelIndex(v);
      }
      if (texelRow != tintedRow) {
        tintedRow = texelRow;
        if (indexed) {
          lit = index.Lit(spans[texelRow]);
        } else if (spans != nullptr) {
          lit = spans[texelRow].begin == spans[texelRow].end ? LitPixels{0, 0} : LitPixels{0, n};
        }
        const uint32_t* const texels = sprite + texelRow * SpriteSize;
        if (lit.begin < lit.end && spread) {
          const int32_t first = index.ColumnAt(lit.begin);
          const int32_t last = index.ColumnAt(lit.end - 1);
          TintTexels(texels, first, last, tint2, tintedTexels);
          SpreadTexels(tintedTexels, index.Stops(), first, last, lit.begin, tinted);
        } else if (lit.begin < lit.end) {
          const int32_t tintEnd = (lit.end + 3) & ~3;
          Rows::Tint(texels, column + lit.begin, tintEnd - lit.begin, tint2, tinted + lit.begin);
        }
      }
      if (lit.begin >= lit.end) continue;
      uint32_t* row = stripStart + static_cast<ptrdiff_t>(plan.y0 + j) * frame.pitch;
      Rows::Add(row + lit.begin, frame.pitch, rows, tinted + lit.begin, lit.end - lit.begin);
    }
  }
}

// The rows of a planned sprite that lie in the window rowBegin..rowEnd-1.
template <typename Rows>
void RunSpriteRowsWith(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                       int32_t rowBegin, int32_t rowEnd) {
  // The plan's rows that lie in the window.
  const int32_t jBegin = rowBegin > plan.y0 ? rowBegin - plan.y0 : 0;
  const int32_t jEnd = rowEnd - plan.y0 < plan.rows ? rowEnd - plan.y0 : plan.rows;
  if (jBegin >= jEnd) return;
  if (plan.columns <= SmallSpriteColumns) {
    RunSmallSpriteRows(plan, color, sprite, jBegin, jEnd);
  } else {
    RunSpriteStrips<Rows>(plan, color, sprite, jBegin, jEnd);
  }
}

// DrawSprite with these strips.
template <typename Rows>
void DrawSpriteWith(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  SpritePlan plan;
  if (!PlanSprite(cx, cy, size, plan)) return;
  RunSpriteRowsWith<Rows>(plan, color, sprite, 0, CurrentFrame.height);
}

}  // namespace

}  // namespace orvalune

#endif
