// The two implementations behind DrawLine and DrawSprite.
//
// The reference functions are the definition of every pixel; the fast ones
// must write exactly the same pixels.  Only the dispatch table and the tests
// name them directly.
#pragma once

#include <cstdint>

#include "raster/raster_tables.h"

namespace orvalune {

void ReferenceDrawLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1);
void ReferenceDrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite);

// SSE2 where the compiler targets it, otherwise the reference under
// another name.
void FastDrawLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1);
void FastDrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite);

// Whether the fast functions may take their AVX2 paths where the processor
// has AVX2 (they may by default).  The tests turn it off to hold the SSE2
// paths to the reference on any machine.
void AllowWideSimd(bool allowed);
bool WideSimdAllowed();

}  // namespace orvalune
