#include "raster/draw_primitives.h"

#include "raster/draw_implementations.h"

namespace orvalune {

namespace {
#if defined(__SSE2__)
constexpr bool FastDrawsInBands = true;
#else
constexpr bool FastDrawsInBands = false;  // the queued plans have no runner
#endif
constexpr DrawPrimitives FastTable{FastDrawLine, FastDrawSprite, FastDrawsInBands};
}  // namespace

constinit const DrawPrimitives ReferencePrimitives{ReferenceDrawLine, ReferenceDrawSprite};
constinit const DrawPrimitives FastPrimitives = FastTable;

namespace {
// Constant-initialised, so that components drawing from their constructors
// (none do, but load order is not ours to rely on) already find a table.
constinit DrawPrimitives installed = FastTable;
}  // namespace

void DrawLine(float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1) {
  installed.drawLine(x0, y0, x1, y1, colour0, colour1);
}

void DrawSprite(float cx, float cy, float size, uint32_t colour, SpriteHandle sprite) {
  installed.drawSprite(cx, cy, size, colour, sprite);
}

DrawPrimitives SetDrawPrimitives(DrawPrimitives primitives) {
  const DrawPrimitives previous = installed;
  installed = primitives;
  return previous;
}

DrawPrimitives CurrentDrawPrimitives() { return installed; }

namespace {
constinit bool wideSimdAllowed = true;
}  // namespace

void AllowWideSimd(bool allowed) { wideSimdAllowed = allowed; }

bool WideSimdAllowed() {
#if defined(__x86_64__) && defined(__GNUC__)
  return wideSimdAllowed && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace orvalune
