// The implementations behind DrawLine and DrawSprite.
//
// The reference functions are the definition of every pixel; the SIMD ones
// must write exactly the same pixels.  Only the dispatch tables and the
// tests name them directly.
#pragma once

#include <cstdint>

#include "platform/simd_level.h"
#include "raster/raster_tables.h"

namespace orvalune {

void ReferenceDrawLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1);
void ReferenceDrawSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite);

// One file per instruction set: draw_line_sse2.cpp, draw_sprite_sse2.cpp,
// draw_sprite_avx2.cpp (the SSE2 line serves the AVX2 level too).
void DrawLineSse2(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1);
void DrawSpriteSse2(float cx, float cy, float size, uint32_t color, SpriteHandle sprite);
void DrawSpriteAvx2(float cx, float cy, float size, uint32_t color, SpriteHandle sprite);

// Makes FastPrimitives (and the installed table where that was
// FastPrimitives) and the plan runners those of a level no higher than the
// process's, and returns the level they are.  The library does it once as
// it loads; tests do it to hold each level to the reference.
SimdLevel SelectDrawKernels(SimdLevel level);

}  // namespace orvalune
