// The SSE2 sprite: the strips four pixels at a time.
#if defined(__SSE2__)

#include "raster/draw_implementations.h"
#include "raster/draw_sprite_strips.h"

namespace orvalune {

namespace {

// Supplies the shared strip loops with four-pixel SSE2 tinting and saturating adds, for a whole
// sprite or a window of its planned rows.
struct Sse2Rows {
  static void Tint(const uint32_t* texels, const uint8_t* column, int32_t n, __m128i tint,
                   uint32_t* tinted) {
    TintRow(texels, column, n, tint, tinted);
  }
  static void Add(uint32_t* row, ptrdiff_t pitch, int32_t rows, const uint32_t* tinted, int32_t n) {
    // The tinted stretch is reused for each row and must be 16-byte aligned; row need not be.
    for (int32_t r = 0; r < rows; ++r) AddRow(row + r * pitch, tinted, n);
  }
  // Null keeps RunSpriteStrips from ever reaching DrawGreyStrip, whose empty body only satisfies
  // the template.
  static const uint8_t* Grey(SpriteHandle) { return nullptr; }
  static void DrawGreyStrip(const FrameTarget&, const SpritePlan&, int32_t, int32_t, uint32_t,
                            int32_t, int32_t, uint32_t, const TexelSpan*, const uint8_t*) {}
};

}  // namespace

// rowEnd is exclusive: with y0 10 and 8 rows, window 12 to 15 draws frame rows 12..14.
void RunSpriteRowsSse2(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                       int32_t rowBegin, int32_t rowEnd) {
  RunSpriteRowsWith<Sse2Rows>(plan, color, sprite, rowBegin, rowEnd);
}

void DrawSpriteSse2(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  DrawSpriteWith<Sse2Rows>(cx, cy, size, color, sprite);
}

}  // namespace orvalune

#endif
