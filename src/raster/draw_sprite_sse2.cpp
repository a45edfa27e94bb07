// The fast sprite: texture columns looked up once per call, each texture
// row tinted once for as many frame rows as sample it, and the rows added
// four pixels at a time.  Only the stretch of each row that can add light
// is tinted and added: a zero texel leaves its pixel as it was.
#if defined(__SSE2__)

#include <emmintrin.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// A wider path for the adds, chosen at run time where the processor has it.
#define ORVALUNE_SPRITE_AVX2 1
#endif

#include <cstddef>

#include "raster/draw_implementations.h"
#include "raster/draw_plan_runs.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

// Columns handled per pass, so the per-call buffers stay small on the
// host's stack however wide the frame.
constexpr int32_t StripColumns = 512;

// The fewest pixels in a strip for which finding each row's lit stretch
// clearly costs less than tinting and adding the zeros it skips; the index
// costs about as much as a couple of hundred pixels.
constexpr int64_t MinIndexedPixels = 1024;

// Tints n texels of one texture row, picked by column, four at a time; the
// buffers hold whole groups of four.
void TintRow(const uint32_t* texels, const uint8_t* column, int32_t n, __m128i tint,
             uint32_t* tinted) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < n; i += 4) {
    const __m128i grey = _mm_setr_epi32(
        static_cast<int>(texels[column[i]]), static_cast<int>(texels[column[i + 1]]),
        static_cast<int>(texels[column[i + 2]]), static_cast<int>(texels[column[i + 3]]));
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(grey, zero), tint), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(grey, zero), tint), 8);
    _mm_store_si128(reinterpret_cast<__m128i*>(tinted + i), _mm_packus_epi16(low, high));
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

#if defined(ORVALUNE_SPRITE_AVX2)
// Eight pixels at a time where the processor has AVX2: the same saturating
// byte adds, so the same pixels.
[[gnu::target("avx2")]] void AddRowAvx2(uint32_t* row, const uint32_t* tinted, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* pixels = reinterpret_cast<__m256i*>(row + i);
    const __m256i light = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tinted + i));
    _mm256_storeu_si256(pixels, _mm256_adds_epu8(_mm256_loadu_si256(pixels), light));
  }
  // The SSE2 code around must not find the upper halves in use.
  _mm256_zeroupper();
  AddRow(row + i, tinted + i, n - i);
}
#endif

// Rows this long or longer go through the widest adds available.
constexpr int32_t WideRowPixels = 32;

void AddLitRow(uint32_t* row, const uint32_t* tinted, int32_t n) {
#if defined(ORVALUNE_SPRITE_AVX2)
  if (n >= WideRowPixels && WideSimdAllowed()) {
    AddRowAvx2(row, tinted, n);
    return;
  }
#endif
  AddRow(row, tinted, n);
}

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
// Across a sprite the columns rise, and the last one may wrap to column 0;
// a strip that never falls back finds any row's lit pixels with two
// lookups.  One that does is searched column by column.
class StripColumnsIndex {
 public:
  void Build(const uint8_t* column, int32_t n) {
    column_ = column;
    n_ = n;
    rising_ = true;
    for (int32_t i = 1; i < n; ++i) rising_ &= column[i] >= column[i - 1];
    if (!rising_) return;
    // first_[c] counts the pixels sampling a column below c, which in a
    // rising strip is the first pixel at column c or beyond.
    for (uint16_t& first : first_) first = 0;
    for (int32_t i = 0; i < n; ++i) ++first_[column[i] + 1];
    uint32_t below = 0;
    for (uint16_t& first : first_) {
      below += first;
      first = static_cast<uint16_t>(below);
    }
  }

  LitPixels Lit(TexelSpan span) const {
    if (span.begin == span.end) return {0, 0};
    if (rising_) return Rounded(first_[span.begin], first_[span.end]);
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
  const uint8_t* column_ = nullptr;
  int32_t n_ = 0;
  bool rising_ = false;
  uint16_t first_[SpriteSize + 1];
};

}  // namespace

void RunSpriteRows(const SpritePlan& plan, uint32_t colour, SpriteHandle sprite, int32_t rowBegin,
                   int32_t rowEnd) {
  // The plan's rows that lie in the window.
  const int32_t jBegin = rowBegin > plan.y0 ? rowBegin - plan.y0 : 0;
  const int32_t jEnd = rowEnd - plan.y0 < plan.rows ? rowEnd - plan.y0 : plan.rows;
  if (jBegin >= jEnd) return;
  const int64_t rows = jEnd - jBegin;

  const FrameTarget& frame = CurrentFrame;
  // The colour's three channels in 16-bit lanes, twice; the top lane is 0
  // so the pixel's top byte receives nothing.
  const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour & 0x00FFFFFFu)),
                                         _mm_setzero_si128());
  const __m128i tint2 = _mm_unpacklo_epi64(tint, tint);

  // Any other texture is added in full, and so is a sprite too small to
  // repay looking its spans up.
  const bool large = static_cast<int64_t>(plan.columns) * rows >= MinIndexedPixels;
  const TexelSpan* const spans = large ? NonZeroSpans(sprite) : nullptr;

  alignas(16) uint8_t column[StripColumns];
  alignas(16) uint32_t tinted[StripColumns];
  for (int32_t strip = 0; strip < plan.columns; strip += StripColumns) {
    const int32_t n = plan.columns - strip < StripColumns ? plan.columns - strip : StripColumns;
    const int32_t padded = (n + 3) & ~3;
    uint32_t u = plan.uStart + static_cast<uint32_t>(strip) * plan.uStep;
    for (int32_t i = 0; i < n; ++i, u += plan.uStep) {
      column[i] = static_cast<uint8_t>(TexelIndex(u));
    }
    for (int32_t i = n; i < padded; ++i) column[i] = 0;
    // Only the three sprites whose spans are known need it, and only a
    // strip large enough to repay building it; a smaller one still skips
    // its rows of zeros.
    const bool indexed = spans != nullptr && static_cast<int64_t>(n) * rows >= MinIndexedPixels;
    StripColumnsIndex index;
    if (indexed) index.Build(column, n);

    uint32_t* const stripStart = frame.pixels + plan.x0 + strip;
    uint32_t v = plan.vStart + static_cast<uint32_t>(jBegin) * plan.vStep;
    int32_t tintedRow = -1;
    LitPixels lit{0, n};
    for (int32_t j = jBegin; j < jEnd; ++j, v += plan.vStep) {
      const int32_t texelRow = TexelIndex(v);
      if (texelRow != tintedRow) {
        tintedRow = texelRow;
        if (indexed) {
          lit = index.Lit(spans[texelRow]);
        } else if (spans != nullptr) {
          lit = spans[texelRow].begin == spans[texelRow].end ? LitPixels{0, 0} : LitPixels{0, n};
        }
        if (lit.begin < lit.end) {
          const int32_t tintEnd = (lit.end + 3) & ~3;
          TintRow(sprite + texelRow * SpriteSize, column + lit.begin, tintEnd - lit.begin, tint2,
                  tinted + lit.begin);
        }
      }
      if (lit.begin >= lit.end) continue;
      uint32_t* row = stripStart + static_cast<ptrdiff_t>(plan.y0 + j) * frame.pitch;
      AddLitRow(row + lit.begin, tinted + lit.begin, lit.end - lit.begin);
    }
  }
}

void FastDrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite) {
  SpritePlan plan;
  if (!PlanSprite(cx, cy, size, plan)) return;
  RunSpriteRows(plan, colour, sprite, 0, CurrentFrame.height);
}

}  // namespace orvalune

#endif
