// The AVX2 sprite: the strips' adds and tints eight pixels at a time, and
// a strip of the three grey sprites looks its texels up sixteen pixels at
// a time from their grey bytes and adds them straight to the frame.  Built
// with the AVX2 flags: it calls no inline function of a shared header, as
// the linker keeps one copy of such a function for every file and it could
// be this file's, built for AVX2 (the strips' own code is internal to each
// file that includes it).
#if defined(__AVX2__)

#include <immintrin.h>

#include "raster/draw_implementations.h"
#include "raster/draw_sprite_strips.h"

namespace orvalune {

namespace {

// Lanes of an eight-pixel group from the end: loaded from entry r, the
// last r lanes are set.
alignas(32) constexpr int32_t LastLanes[16] = {0,  0,  0,  0,  0,  0,  0,  0,
                                               -1, -1, -1, -1, -1, -1, -1, -1};

// Adds eight tinted pixels, masked, to the same eight pixels of Rows frame
// rows pitch apart: rows that sample the same texture row load their
// light once.
template <int Rows>
[[gnu::always_inline]] inline void AddGroupAvx2(uint32_t* row, ptrdiff_t pitch,
                                                const uint32_t* tinted, const __m256i& mask) {
  const __m256i light =
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tinted)), mask);
  for (int r = 0; r < Rows; ++r) {
    __m256i* pixels = reinterpret_cast<__m256i*>(row + r * pitch);
    _mm256_storeu_si256(pixels, _mm256_adds_epu8(_mm256_loadu_si256(pixels), light));
  }
}

// Eight pixels at a time where the processor has AVX2: the same saturating
// byte adds, so the same pixels.  n is at least 8.
template <int Rows>
void AddRowsAvx2(uint32_t* row, ptrdiff_t pitch, const uint32_t* tinted, int32_t n) {
  const __m256i all = _mm256_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    AddGroupAvx2<Rows>(row + i, pitch, tinted + i, all);
    AddGroupAvx2<Rows>(row + (i + 8), pitch, tinted + (i + 8), all);
    AddGroupAvx2<Rows>(row + (i + 16), pitch, tinted + (i + 16), all);
    AddGroupAvx2<Rows>(row + (i + 24), pitch, tinted + (i + 24), all);
  }
  for (; i + 8 <= n; i += 8) AddGroupAvx2<Rows>(row + i, pitch, tinted + i, all);
  // The last group ends at the row's end and adds light only to the
  // pixels not yet done; the others are stored back as they are.
  const int32_t rest = n - i;
  if (rest > 0) {
    AddGroupAvx2<Rows>(row + (n - 8), pitch, tinted + (n - 8),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(LastLanes + rest)));
  }
  // The SSE2 code around must not find the upper halves in use.
  _mm256_zeroupper();
}

// Tints eight texels picked by column, in the same 16-bit products as
// TintFour.
[[gnu::always_inline]] inline __m256i TintEight(__m256i grey, const __m256i& tints) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low =
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(grey, zero), tints), 8);
  const __m256i high =
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(grey, zero), tints), 8);
  return _mm256_packus_epi16(low, high);
}

// TintRow eight pixels a group; the columns hold whole groups of eight.
void TintRowAvx2(const uint32_t* texels, const uint8_t* column, int32_t n, __m128i tint,
                 uint32_t* tinted) {
  const __m256i tints = _mm256_broadcastsi128_si256(tint);
  for (int32_t i = 0; i < n; i += 8) {
    const __m256i grey = _mm256_setr_epi32(
        static_cast<int>(texels[column[i]]), static_cast<int>(texels[column[i + 1]]),
        static_cast<int>(texels[column[i + 2]]), static_cast<int>(texels[column[i + 3]]),
        static_cast<int>(texels[column[i + 4]]), static_cast<int>(texels[column[i + 5]]),
        static_cast<int>(texels[column[i + 6]]), static_cast<int>(texels[column[i + 7]]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tinted + i), TintEight(grey, tints));
  }
  _mm256_zeroupper();
}

// A strip of a grey sprite whose columns rise, drawn whole: each row's
// grey texels are looked up sixteen pixels at a time with byte shuffles,
// which pick any of sixteen texels, so each sixteen texels of the texture
// row that a group of pixels reaches are one shuffle.  Every row of
// the strip samples the same columns, so the shuffles' selectors are
// worked out once.  The grey values are tinted channel by channel in
// 16-bit lanes, the same products as TintFour, and added to every frame
// row that samples the texture row.
constexpr int32_t ShuffleGroup = 16;
constexpr int32_t ShuffleGroups = StripColumns / ShuffleGroup;
constexpr int32_t RowPieces = SpriteSize / 16;

struct GreyStrip {
  uint32_t* pixels;  // the strip's first column in frame row 0
  ptrdiff_t pitch;
  int32_t n;           // its columns
  int32_t roomPixels;  // the pixels from its first column to the frame row's end
  uint32_t u;          // texture coordinate of its first column, and the step
  uint32_t step;
};

// For each group of sixteen pixels, the pieces of sixteen texels of a
// texture row that its columns reach, one after another from the group's
// first column, and for each piece the shuffle that picks each pixel's
// texel there, or 0 (a selector byte with its top bit set) where the
// texel lies in another piece.  Every group takes the same number of
// pieces, as many as sixteen pixels' columns can span at the strip's
// step, so that the loop over them is unrolled; pieces that would run
// past the row's end start lower.
struct GreySelectors {
  // Each selector twice over, for a shuffle of two texture rows at once.
  alignas(32) uint8_t select[ShuffleGroups][RowPieces][2 * ShuffleGroup];
  uint8_t pieceOffset[ShuffleGroups];  // the first piece's column in the texture row
  int32_t pieces;
  int32_t safeGroups;  // the groups that end inside the frame row
};

void BuildGreySelectors(const GreyStrip& strip, GreySelectors& s) {
  const int32_t n = strip.n;
  const int32_t groups = (n + ShuffleGroup - 1) / ShuffleGroup;
  // Sixteen pixels' columns lie within (15 steps + 1) / 1 texel + 1 texels
  // of one another, whatever the first one's fraction.
  const uint64_t span = (uint64_t{OneTexel} - 1 + uint64_t{15} * strip.step) / OneTexel + 1;
  s.pieces = span >= SpriteSize ? RowPieces : static_cast<int32_t>((span + 15) / 16);
  const int32_t room = strip.roomPixels / ShuffleGroup;
  s.safeGroups = room < groups ? room : groups;

  // The coordinates of a group's pixels 0-7 and 8-15, a group further on
  // each pass.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i coordinate =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(strip.u)),
                       _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(strip.step))));
  const __m256i eightSteps = _mm256_set1_epi32(static_cast<int>(8 * strip.step));
  const __m256i groupSteps = _mm256_set1_epi32(static_cast<int>(16 * strip.step));
  const __m256i columnMask = _mm256_set1_epi32(127);
  const __m128i inPiece = _mm_set1_epi8(0x70);
  uint32_t firstCoordinate = strip.u;
  for (int32_t g = 0; g < groups; ++g) {
    // 16-bit columns: pixels 0-3, 8-11 in the low half, 4-7, 12-15 in the
    // high one, which is the order the tint lays them out in.
    __m256i columns = _mm256_packus_epi32(
        _mm256_and_si256(_mm256_srli_epi32(coordinate, 16), columnMask),
        _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(coordinate, eightSteps), 16),
                         columnMask));
    if ((g + 1) * ShuffleGroup > n) {
      // Past the strip, a column no piece holds: those pixels pick 0.
      const __m256i pixel = _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
      const __m256i past = _mm256_cmpgt_epi16(
          pixel, _mm256_set1_epi16(static_cast<int16_t>(n - 1 - g * ShuffleGroup)));
      columns = _mm256_or_si256(columns, _mm256_and_si256(past, _mm256_set1_epi16(0xFF)));
    }
    // Bytes, and the two halves' low eight together.
    const __m128i bytes = _mm256_castsi256_si128(
        _mm256_permute4x64_epi64(_mm256_packus_epi16(columns, columns), 0x08));
    coordinate = _mm256_add_epi32(coordinate, groupSteps);

    // The pieces start at the group's first column, or lower where they
    // would run past the row's end.
    int32_t first = TexelIndex(firstCoordinate);
    firstCoordinate += 16 * strip.step;
    if (first + 16 * s.pieces > SpriteSize) first = SpriteSize - 16 * s.pieces;
    s.pieceOffset[g] = static_cast<uint8_t>(first);
    for (int32_t p = 0; p < s.pieces; ++p) {
      // This piece's columns become 0x70..0x7F, whose low four bits pick
      // the texel; any other column, and 0xFF, reaches 0x80 or more.
      const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(first + 16 * p)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(s.select[g][p]),
                         _mm256_broadcastsi128_si256(_mm_adds_epu8(offset, inPiece)));
    }
  }
}

// The light of group g's sixteen pixels from one texture row of grey
// bytes, as pixels 0-7 and 8-15.
struct GroupLight {
  __m256i low, high;
};

// Sixteen grey values, tinted channel by channel in 16-bit lanes.
[[gnu::always_inline]] inline GroupLight Tinted(__m128i picked, const __m256i (&tint)[4]) {
  const __m256i wideGrey = _mm256_cvtepu8_epi16(picked);
  const __m256i b = _mm256_srli_epi16(_mm256_mullo_epi16(wideGrey, tint[0]), 8);
  // The green product's high byte is the green channel, in place.
  const __m256i gr = _mm256_and_si256(_mm256_mullo_epi16(wideGrey, tint[1]), tint[3]);
  const __m256i r = _mm256_srli_epi16(_mm256_mullo_epi16(wideGrey, tint[2]), 8);
  const __m256i blueGreen = _mm256_or_si256(b, gr);
  return {_mm256_unpacklo_epi16(blueGreen, r), _mm256_unpackhi_epi16(blueGreen, r)};
}

template <int Pieces>
[[gnu::always_inline]] inline GroupLight LightOf(const GreySelectors& s, int32_t g,
                                                 const uint8_t* texels, const __m256i (&tint)[4]) {
  const uint8_t* const pieces = texels + s.pieceOffset[g];
  __m128i picked =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pieces)),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(s.select[g][0])));
  for (int p = 1; p < Pieces; ++p) {
    picked = _mm_or_si128(
        picked, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pieces + 16 * p)),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(s.select[g][p]))));
  }
  return Tinted(picked, tint);
}

// The same for two texture rows at once, one in each half of the
// shuffles.
struct PairLight {
  GroupLight first, second;
};

// Sixteen texels of one texture row and sixteen of another.
[[gnu::always_inline]] inline __m256i TwoPieces(const uint8_t* first, const uint8_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

template <int Pieces>
[[gnu::always_inline]] inline PairLight PairLightOf(const GreySelectors& s, int32_t g,
                                                    const uint8_t* first, const uint8_t* second,
                                                    const __m256i (&tint)[4]) {
  const int32_t offset = s.pieceOffset[g];
  __m256i picked =
      _mm256_shuffle_epi8(TwoPieces(first + offset, second + offset),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(s.select[g][0])));
  for (int p = 1; p < Pieces; ++p) {
    picked = _mm256_or_si256(
        picked,
        _mm256_shuffle_epi8(TwoPieces(first + offset + 16 * p, second + offset + 16 * p),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(s.select[g][p]))));
  }
  return {Tinted(_mm256_castsi256_si128(picked), tint),
          Tinted(_mm256_extracti128_si256(picked, 1), tint)};
}

[[gnu::always_inline]] inline void AddLight(uint32_t* pixels, const GroupLight& light) {
  __m256i* p = reinterpret_cast<__m256i*>(pixels);
  _mm256_storeu_si256(p, _mm256_adds_epu8(_mm256_loadu_si256(p), light.low));
  _mm256_storeu_si256(p + 1, _mm256_adds_epu8(_mm256_loadu_si256(p + 1), light.high));
}

// Adds a group's light to the strip's own pixels of rows frame rows, at
// the frame's right edge.
void AddEdgeGroup(uint32_t* pixels, ptrdiff_t pitch, int32_t rows, int32_t count,
                  const GroupLight& light) {
  alignas(32) uint32_t lit[ShuffleGroup];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lit), light.low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lit + 8), light.high);
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* p = pixels + r * pitch;
    for (int32_t i = 0; i < count; ++i) {
      const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(p[i])),
                                        _mm_cvtsi32_si128(static_cast<int>(lit[i])));
      p[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
    }
  }
}

// The groups of a strip that hold the lit pixels of one texture row.
struct GroupRange {
  int32_t begin, end;
};

template <int Pieces>
void RunGreyRowsAvx2(const GreyStrip& strip, const GreySelectors& s, const SpritePlan& plan,
                     int32_t jBegin, int32_t jEnd, uint32_t color, const TexelSpan* spans,
                     const uint8_t* grey) {
  const int32_t n = strip.n;
  // The pixels sampling a column below c: those whose coordinate lies
  // below c texels.
  const uint64_t start = strip.u & (TexelWrap - 1);
  const auto below = [&](int32_t c) {
    const uint64_t edge = static_cast<uint64_t>(c) << 16;
    if (edge <= start) return 0;
    // A strip without a step samples one column.
    if (strip.step == 0) return n;
    const uint64_t count = (edge - start + strip.step - 1) / strip.step;
    return count < static_cast<uint64_t>(n) ? static_cast<int32_t>(count) : n;
  };
  // The pixels of a group past the lit ones, and past the strip, receive
  // nothing.
  const auto groupsOf = [&](int32_t texelRow) {
    const TexelSpan span = spans[texelRow];
    const int32_t end = (below(span.end) + ShuffleGroup - 1) / ShuffleGroup;
    const int32_t begin = below(span.begin) / ShuffleGroup;
    return begin < end ? GroupRange{begin, end} : GroupRange{0, 0};
  };
  const auto countIn = [&](int32_t g) {
    return n - g * ShuffleGroup < ShuffleGroup ? n - g * ShuffleGroup : ShuffleGroup;
  };

  const __m256i tint[4] = {_mm256_set1_epi16(static_cast<int16_t>(color & 0xFFu)),
                           _mm256_set1_epi16(static_cast<int16_t>((color >> 8) & 0xFFu)),
                           _mm256_set1_epi16(static_cast<int16_t>((color >> 16) & 0xFFu)),
                           _mm256_set1_epi16(static_cast<int16_t>(0xFF00))};
  const ptrdiff_t pitch = strip.pitch;
  uint32_t v = plan.vStart + static_cast<uint32_t>(jBegin) * plan.vStep;
  int32_t j = jBegin;
  uint32_t* rowPixels = strip.pixels + static_cast<ptrdiff_t>(plan.y0 + j) * pitch;
  // Where each frame row has a texture row of its own, two rows go through
  // each shuffle.  The groups lit in either row are added to both: those
  // not lit in one of them add nothing there.
  if (plan.vStep > OneTexel) {
    for (; j + 1 < jEnd; j += 2, rowPixels += 2 * pitch) {
      const int32_t firstRow = TexelIndex(v);
      const int32_t secondRow = TexelIndex(v + plan.vStep);
      v += 2 * plan.vStep;
      const GroupRange a = groupsOf(firstRow);
      const GroupRange b = groupsOf(secondRow);
      const int32_t end = a.end > b.end ? a.end : b.end;
      int32_t g =
          a.begin == a.end ? b.begin : (b.begin == b.end || a.begin < b.begin ? a.begin : b.begin);
      const int32_t safeEnd = end < s.safeGroups ? end : s.safeGroups;
      const uint8_t* const first = grey + firstRow * SpriteSize;
      const uint8_t* const second = grey + secondRow * SpriteSize;
      for (; g < safeEnd; ++g) {
        const PairLight light = PairLightOf<Pieces>(s, g, first, second, tint);
        AddLight(rowPixels + g * ShuffleGroup, light.first);
        AddLight(rowPixels + pitch + g * ShuffleGroup, light.second);
      }
      for (; g < end; ++g) {
        const PairLight light = PairLightOf<Pieces>(s, g, first, second, tint);
        AddEdgeGroup(rowPixels + g * ShuffleGroup, pitch, 1, countIn(g), light.first);
        AddEdgeGroup(rowPixels + pitch + g * ShuffleGroup, pitch, 1, countIn(g), light.second);
      }
    }
  }
  while (j < jEnd) {
    // The run of frame rows that sample this texture row.
    const int32_t texelRow = TexelIndex(v);
    int32_t rows = 1;
    for (v += plan.vStep; j + rows < jEnd && TexelIndex(v) == texelRow; v += plan.vStep) ++rows;
    const GroupRange lit = groupsOf(texelRow);
    // The groups that end inside the frame row are added as they are.
    const int32_t safeEnd = lit.end < s.safeGroups ? lit.end : s.safeGroups;
    int32_t g = lit.begin;
    const uint8_t* const texels = grey + texelRow * SpriteSize;
    if (rows == 1) {
      for (; g < safeEnd; ++g) {
        AddLight(rowPixels + g * ShuffleGroup, LightOf<Pieces>(s, g, texels, tint));
      }
    } else {
      for (; g < safeEnd; ++g) {
        const GroupLight light = LightOf<Pieces>(s, g, texels, tint);
        // Two rows a pass: the loop costs as much as an add.
        uint32_t* p = rowPixels + g * ShuffleGroup;
        int32_t r = 0;
        for (; r + 2 <= rows; r += 2, p += 2 * pitch) {
          AddLight(p, light);
          AddLight(p + pitch, light);
        }
        if (r < rows) AddLight(p, light);
      }
    }
    for (; g < lit.end; ++g) {
      AddEdgeGroup(rowPixels + g * ShuffleGroup, pitch, rows, countIn(g),
                   LightOf<Pieces>(s, g, texels, tint));
    }
    j += rows;
    rowPixels += rows * pitch;
  }
  _mm256_zeroupper();
}

using GreyRowsRun = void (*)(const GreyStrip&, const GreySelectors&, const SpritePlan&, int32_t,
                             int32_t, uint32_t, const TexelSpan*, const uint8_t*);
constexpr GreyRowsRun GreyRowsByPieces[RowPieces] = {
    &RunGreyRowsAvx2<1>, &RunGreyRowsAvx2<2>, &RunGreyRowsAvx2<3>, &RunGreyRowsAvx2<4>,
    &RunGreyRowsAvx2<5>, &RunGreyRowsAvx2<6>, &RunGreyRowsAvx2<7>, &RunGreyRowsAvx2<8>};

void RunGreyStripAvx2(const GreyStrip& strip, const SpritePlan& plan, int32_t jBegin, int32_t jEnd,
                      uint32_t color, const TexelSpan* spans, const uint8_t* grey) {
  GreySelectors selectors;
  BuildGreySelectors(strip, selectors);
  GreyRowsByPieces[selectors.pieces - 1](strip, selectors, plan, jBegin, jEnd, color, spans, grey);
}

// Rows this long or longer go through the eight-pixel adds.
constexpr int32_t WideRowPixels = 32;

struct Avx2Rows {
  static void Tint(const uint32_t* texels, const uint8_t* column, int32_t n, __m128i tint,
                   uint32_t* tinted) {
    TintRowAvx2(texels, column, n, tint, tinted);
  }
  static void Add(uint32_t* row, ptrdiff_t pitch, int32_t rows, const uint32_t* tinted, int32_t n) {
    if (n < WideRowPixels) {
      for (int32_t r = 0; r < rows; ++r) AddRow(row + r * pitch, tinted, n);
    } else if (rows == 2) {
      AddRowsAvx2<2>(row, pitch, tinted, n);
    } else {
      AddRowsAvx2<1>(row, pitch, tinted, n);
    }
  }
  static const uint8_t* Grey(SpriteHandle sprite) { return GreyTexels(sprite); }
  static void DrawGreyStrip(const FrameTarget& frame, const SpritePlan& plan, int32_t strip,
                            int32_t n, uint32_t u, int32_t jBegin, int32_t jEnd, uint32_t color,
                            const TexelSpan* spans, const uint8_t* grey) {
    const GreyStrip greyStrip{frame.pixels + plan.x0 + strip,  frame.pitch, n,
                              frame.width - (plan.x0 + strip), u,           plan.uStep};
    RunGreyStripAvx2(greyStrip, plan, jBegin, jEnd, color, spans, grey);
  }
};

}  // namespace

void RunSpriteRowsAvx2(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                       int32_t rowBegin, int32_t rowEnd) {
  RunSpriteRowsWith<Avx2Rows>(plan, color, sprite, rowBegin, rowEnd);
}

void DrawSpriteAvx2(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  DrawSpriteWith<Avx2Rows>(cx, cy, size, color, sprite);
}

}  // namespace orvalune

#endif
