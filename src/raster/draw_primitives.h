// The two drawing primitives: additive anti-aliased lines and tinted sprites.
//
// Both exist as a plain reference implementation that reads like the
// algorithm, and as fast SIMD ones that give identical pixels, one per
// instruction set.  Every caller uses DrawLine and DrawSprite; which
// implementation runs behind them is chosen once, as the library loads
// (platform/simd_level.h), and tests can swap in another table (the
// reference, or a recorder that logs calls instead of drawing).
#pragma once

#include <cstdint>

#include "raster/raster_tables.h"

namespace orvalune {

// Adds a line from (x0, y0) to (x1, y1), normalised screen coordinates,
// graded from color0 to color1, into CurrentFrame.
void DrawLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1);

// Adds sprite, tinted by colour, centred on (cx, cy) and size normalised
// units across, into CurrentFrame.
void DrawSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite);

struct DrawPrimitives {
  void (*drawLine)(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1);
  void (*drawSprite)(float cx, float cy, float size, uint32_t color, SpriteHandle sprite);
  // Whether a large frame may queue this table's calls and draw them band by
  // band (banded_drawing.h): only where the queued plans are run by these
  // very implementations.  A table that records calls or draws the
  // reference sees every call as it is made.
  bool drawsInBands = false;
};

// The plain implementations, the definition of every pixel.
extern const DrawPrimitives ReferencePrimitives;
// The SIMD implementations of the process's level (the reference at the
// scalar level), installed by default; they draw large frames in bands
// where there is SIMD.
extern const DrawPrimitives& FastPrimitives;

// Installs a table and returns the one it replaces.
DrawPrimitives SetDrawPrimitives(DrawPrimitives primitives);
DrawPrimitives CurrentDrawPrimitives();

}  // namespace orvalune
