// The small sprite: a glow a few pixels across costs more in setting up
// strips, lit spans and tint buffers than in its pixels, so it is drawn
// straight from the plan.  Each row looks its texels up four pixels at a
// time through the columns found once per call, tints them in registers
// and adds them to the frame.  (A gather of eight texels with AVX2 is no
// faster than four loads twice, so there is no wider path.)
#if defined(__SSE2__)

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <utility>

#include "raster/draw_plan_runs.h"
#include "raster/frame_target.h"

namespace orvalune {

namespace {

// Loaded from entry 4 - r, the first r lanes are set.
alignas(16) constexpr int32_t FirstLanes[8] = {-1, -1, -1, -1, 0, 0, 0, 0};

// Four texels times the tint, channel by channel: each texel byte widened
// into the high byte of a 16-bit lane, so that the high half of its
// product with the colour's byte is (t * k) >> 8, the reference's product.
inline __m128i TintFour(__m128i texels, __m128i tint) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, texels), tint);
  const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, texels), tint);
  return _mm_packus_epi16(low, high);
}

inline __m128i PickFour(const uint32_t* texels, const int32_t* column) {
  return _mm_setr_epi32(static_cast<int>(texels[column[0]]), static_cast<int>(texels[column[1]]),
                        static_cast<int>(texels[column[2]]), static_cast<int>(texels[column[3]]));
}

inline void AddFour(uint32_t* pixels, __m128i light) {
  __m128i* p = reinterpret_cast<__m128i*>(pixels);
  _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), light));
}

// The colour's three channels in 16-bit lanes, twice; the top lane is 0
// so the pixel's top byte receives nothing.
inline __m128i TintLanes(uint32_t color) {
  const __m128i tint = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(color & 0x00FFFFFFu)),
                                         _mm_setzero_si128());
  return _mm_unpacklo_epi64(tint, tint);
}

// u, u + step, u + 2 step, u + 3 step
inline __m128i FourCoordinates(uint32_t u, uint32_t step) {
  const __m128i one = _mm_cvtsi32_si128(static_cast<int>(step));
  const __m128i two = _mm_slli_epi32(_mm_shuffle_epi32(one, 0), 1);
  const __m128i second = _mm_slli_si128(one, 4);
  return _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)),
                       _mm_unpacklo_epi64(second, _mm_add_epi32(two, second)));
}

inline __m128i TexelColumns(__m128i u) {
  return _mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(SpriteSize - 1));
}

// The rows jBegin..jEnd-1 of a sprite of Groups groups of four pixels, the
// last of which holds one to four of the sprite's.  What the rows share is
// read into locals first: the stores into the frame could otherwise be
// taken to change the plan or the frame's record.
template <int Groups>
void RunGroupRows(const SpritePlan& plan, uint32_t color, SpriteHandle sprite, int32_t jBegin,
                  int32_t jEnd) {
  constexpr int32_t last = (Groups - 1) * 4;
  const FrameTarget& frame = CurrentFrame;
  const ptrdiff_t pitch = frame.pitch;
  const uint32_t vStep = plan.vStep;
  const int32_t lastPixels = plan.columns - last;
  // A last group that stays inside the frame row is added whole: its
  // lanes past the sprite add nothing.
  const bool lastFits = plan.x0 + last + 4 <= frame.width;
  // The texel column of every pixel, four at a time: the lanes past the
  // sprite look up a texel of the row too, and receive no light.
  alignas(16) int32_t column[Groups * 4];
  __m128i u = FourCoordinates(plan.uStart, plan.uStep);
  const __m128i step4 = _mm_set1_epi32(static_cast<int>(plan.uStep * 4));
  for (int32_t g = 0; g < Groups; ++g, u = _mm_add_epi32(u, step4)) {
    _mm_store_si128(reinterpret_cast<__m128i*>(column + 4 * g), TexelColumns(u));
  }
  const __m128i lastLanes =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(FirstLanes + (4 - lastPixels)));
  const __m128i tint = TintLanes(color);

  uint32_t v = plan.vStart + static_cast<uint32_t>(jBegin) * vStep;
  uint32_t* row = frame.pixels + static_cast<ptrdiff_t>(plan.y0 + jBegin) * pitch + plan.x0;
  for (int32_t j = jBegin; j < jEnd; ++j, v += vStep, row += pitch) {
    const uint32_t* const texels = sprite + TexelIndex(v) * SpriteSize;
    for (int32_t i = 0; i < last; i += 4) {
      AddFour(row + i, TintFour(PickFour(texels, column + i), tint));
    }
    const __m128i light = _mm_and_si128(TintFour(PickFour(texels, column + last), tint), lastLanes);
    uint32_t* p = row + last;
    if (lastFits) {
      AddFour(p, light);
      continue;
    }
    // At the frame's right edge only the sprite's own pixels are touched:
    // one to three, as four would have fitted.
    __m128i remaining = light;
    if (lastPixels >= 2) {
      __m128i* pair = reinterpret_cast<__m128i*>(p);
      _mm_storel_epi64(pair, _mm_adds_epu8(_mm_loadl_epi64(pair), remaining));
      remaining = _mm_srli_si128(remaining, 8);
      p += 2;
    }
    if (lastPixels & 1) {
      const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(*p)), remaining);
      *p = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
    }
  }
}

using GroupRowsRun = void (*)(const SpritePlan&, uint32_t, SpriteHandle, int32_t, int32_t);

template <size_t... G>
constexpr std::array<GroupRowsRun, sizeof...(G)> GroupRowsTable(std::index_sequence<G...>) {
  return {&RunGroupRows<static_cast<int>(G) + 1>...};
}

static_assert(SmallSpriteColumns % 4 == 0);
constexpr auto GroupRowsByGroups =
    GroupRowsTable(std::make_index_sequence<SmallSpriteColumns / 4>());

}  // namespace

void RunSmallSpriteRows(const SpritePlan& plan, uint32_t color, SpriteHandle sprite, int32_t jBegin,
                        int32_t jEnd) {
  GroupRowsByGroups[(plan.columns - 1) >> 2](plan, color, sprite, jBegin, jEnd);
}

}  // namespace orvalune

#endif
