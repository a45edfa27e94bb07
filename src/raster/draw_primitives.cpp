#include "raster/draw_primitives.h"

#include "raster/draw_implementations.h"
#include "raster/draw_plan_runs.h"

namespace orvalune {

namespace {

struct DrawKernels {
  DrawPrimitives primitives;
  PlanRunners runners;
};

// The SIMD levels run the queued plans with their own loops, and so draw in
// bands; the scalar level has no plans to queue.
DrawKernels KernelsFor(SimdLevel level) {
#if defined(ORVALUNE_AVX2_KERNELS)
  if (level >= SimdLevel::Avx2) {
    return {{&DrawLineSse2, &DrawSpriteAvx2, true}, {&RunLineRowsSse2, &RunSpriteRowsAvx2}};
  }
#endif
#if defined(__SSE2__)
  if (level >= SimdLevel::Sse2) {
    return {{&DrawLineSse2, &DrawSpriteSse2, true}, {&RunLineRowsSse2, &RunSpriteRowsSse2}};
  }
#endif
  (void)level;
  return {{&ReferenceDrawLine, &ReferenceDrawSprite, false}, {nullptr, nullptr}};
}

// Constant-initialised to the reference, so that components drawing from
// their constructors (none do, but load order is not ours to rely on)
// already find a table; the level's kernels replace it as the library
// loads, below.
constinit DrawPrimitives fast{&ReferenceDrawLine, &ReferenceDrawSprite};
constinit DrawPrimitives installed{&ReferenceDrawLine, &ReferenceDrawSprite};

}  // namespace

constinit const DrawPrimitives ReferencePrimitives{&ReferenceDrawLine, &ReferenceDrawSprite};
constinit const DrawPrimitives& FastPrimitives = fast;
constinit PlanRunners ChosenPlanRunners{nullptr, nullptr};

SimdLevel SelectDrawKernels(SimdLevel level) {
  const SimdLevel highest = ProcessSimdLevel();
  const SimdLevel chosen = level < highest ? level : highest;
  const DrawKernels kernels = KernelsFor(chosen);
  if (installed.drawLine == fast.drawLine && installed.drawSprite == fast.drawSprite &&
      installed.drawsInBands == fast.drawsInBands) {
    installed = kernels.primitives;
  }
  fast = kernels.primitives;
  ChosenPlanRunners = kernels.runners;
  return chosen;
}

namespace {
[[maybe_unused]] const SimdLevel loadedLevel = SelectDrawKernels(ProcessSimdLevel());
}  // namespace

void DrawLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  installed.drawLine(x0, y0, x1, y1, color0, color1);
}

void DrawSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  installed.drawSprite(cx, cy, size, color, sprite);
}

DrawPrimitives SetDrawPrimitives(DrawPrimitives primitives) {
  const DrawPrimitives previous = installed;
  installed = primitives;
  return previous;
}

DrawPrimitives CurrentDrawPrimitives() { return installed; }

}  // namespace orvalune
