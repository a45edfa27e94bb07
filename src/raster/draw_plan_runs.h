// The fast primitives' pixel loops, run from a plan on a window of the
// frame's rows.
//
// Drawing a call in several windows that together cover the frame gives
// exactly the pixels of drawing it whole: every pixel belongs to one window
// and receives there what it would have received.  SSE2 and AVX2 only: the
// scalar level draws each call whole.
#pragma once

#include <cstdint>

#include "raster/draw_line_plan.h"
#include "raster/draw_sprite_plan.h"
#include "raster/raster_tables.h"

namespace orvalune {

// Adds the pixels of the line that lie in rows rowBegin..rowEnd-1.
void RunLineRowsSse2(const LinePlan& plan, int32_t rowBegin, int32_t rowEnd);

// Adds the pixels of the sprite that lie in rows rowBegin..rowEnd-1.
void RunSpriteRowsSse2(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                       int32_t rowBegin, int32_t rowEnd);
void RunSpriteRowsAvx2(const SpritePlan& plan, uint32_t color, SpriteHandle sprite,
                       int32_t rowBegin, int32_t rowEnd);

// The loops of the SIMD level in use, or nullptr at the scalar level, which
// has none; set with the fast primitives (SelectDrawKernels).
struct PlanRunners {
  void (*lineRows)(const LinePlan& plan, int32_t rowBegin, int32_t rowEnd);
  void (*spriteRows)(const SpritePlan& plan, uint32_t color, SpriteHandle sprite, int32_t rowBegin,
                     int32_t rowEnd);
};
extern PlanRunners ChosenPlanRunners;

// Sprites of at most this many columns cost more to set up for the strips
// than to draw pixel group by pixel group.
inline constexpr int32_t SmallSpriteColumns = 20;

// The rows of a sprite of at most SmallSpriteColumns columns, in SSE2 at
// both SIMD levels: the plan's rows jBegin..jEnd-1 (counted from its
// first), jBegin < jEnd.
void RunSmallSpriteRows(const SpritePlan& plan, uint32_t color, SpriteHandle sprite, int32_t jBegin,
                        int32_t jEnd);

}  // namespace orvalune
