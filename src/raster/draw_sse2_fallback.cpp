// Without SSE2 the fast names run the reference.
#if !defined(__SSE2__)

#include "raster/draw_implementations.h"

namespace orvalune {

void FastDrawLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1) {
  ReferenceDrawLine(x0, y0, x1, y1, colour0, colour1);
}

void FastDrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite) {
  ReferenceDrawSprite(cx, cy, size, colour, sprite);
}

}  // namespace orvalune

#endif
