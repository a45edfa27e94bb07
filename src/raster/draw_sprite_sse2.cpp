// The fast sprite: texture columns looked up once per call, each texture
// row tinted once for as many frame rows as sample it, and the rows added
// four pixels at a time.
#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>

#include "raster/draw_implementations.h"
#include "raster/draw_sprite_plan.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

// Columns handled per pass, so the per-call buffers stay small on the
// host's stack however wide the frame.
constexpr int32_t StripColumns = 512;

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

}  // namespace

void FastDrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite) {
  SpritePlan plan;
  if (!PlanSprite(cx, cy, size, plan)) return;

  const FrameTarget& frame = CurrentFrame;
  // The colour's three channels in 16-bit lanes, twice; the top lane is 0
  // so the pixel's top byte receives nothing.
  const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour & 0x00FFFFFFu)),
                                         _mm_setzero_si128());
  const __m128i tint2 = _mm_unpacklo_epi64(tint, tint);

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

    uint32_t* const stripStart = frame.pixels + plan.x0 + strip;
    uint32_t v = plan.vStart;
    int32_t tintedRow = -1;
    for (int32_t j = 0; j < plan.rows; ++j, v += plan.vStep) {
      uint32_t* row = stripStart + static_cast<ptrdiff_t>(plan.y0 + j) * frame.pitch;
      const int32_t texelRow = TexelIndex(v);
      if (texelRow != tintedRow) {
        TintRow(sprite + texelRow * SpriteSize, column, padded, tint2, tinted);
        tintedRow = texelRow;
      }
      AddRow(row, tinted, n);
    }
  }
}

}  // namespace orvalune

#endif
