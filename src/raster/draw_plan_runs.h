// The fast primitives' pixel loops, run from a plan on a window of the
// frame's rows.
//
// Drawing a call in several windows that together cover the frame gives
// exactly the pixels of drawing it whole: every pixel belongs to one window
// and receives there what it would have received.  Only where the compiler
// targets SSE2.
#pragma once

#include <cstdint>

#include "raster/draw_line_plan.h"
#include "raster/draw_sprite_plan.h"
#include "raster/raster_tables.h"

namespace orvalune {

// Adds the pixels of the line that lie in rows rowBegin..rowEnd-1.
void RunLineRows(const LinePlan& plan, int32_t rowBegin, int32_t rowEnd);

// Adds the pixels of the sprite that lie in rows rowBegin..rowEnd-1.
void RunSpriteRows(const SpritePlan& plan, uint32_t colour, SpriteHandle sprite, int32_t rowBegin,
                   int32_t rowEnd);

// Sprites of at most this many columns cost more to set up for the strips
// of RunSpriteRows than to draw pixel group by pixel group.
inline constexpr int32_t SmallSpriteColumns = 20;

// RunSpriteRows for a sprite of at most SmallSpriteColumns columns: the
// plan's rows jBegin..jEnd-1 (counted from its first), jBegin < jEnd.
void RunSmallSpriteRows(const SpritePlan& plan, uint32_t colour, SpriteHandle sprite,
                        int32_t jBegin, int32_t jEnd);

}  // namespace orvalune
