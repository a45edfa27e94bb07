// PatternSelector::Draw of each wire pattern, shown alone at full level,
// into a 1920 x 1080 frame, on a tunnel mesh seen from inside: a straight
// tube of radius 20 whose slices run from just in front of the camera to
// the far end, projected as the tunnel projects its own mesh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "patterns/pattern_selector.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"
#include "raster/math_functions.h"
#include "raster/raster_tables.h"
#include "raster/vector_math.h"

namespace orvalune {
namespace {

struct PatternScene {
  PatternScene() : pixels(1920 * 1080) {
    BuildRasterTables();
    for (int r = 0; r < MeshRings; ++r) {
      const double angle = 6.283185307179586 * r / MeshRings;
      for (int c = 0; c < MeshSlices; ++c) {
        const Vec3 point(static_cast<float>(20.0 * MathCos(angle)),
                         static_cast<float>(20.0 * MathSin(angle)),
                         static_cast<float>(4.0 + 17.5 * c));
        const Vec3 projected = ProjectPoint(point);
        grid[MeshIndex(r, c)] = {projected.x, projected.y, projected.z};
        for (int layer = 0; layer < ColorLayers; ++layer) {
          colors.At(layer, r, c) = 0x00402010u * static_cast<uint32_t>(layer + 1) + 0x00101010u;
        }
      }
    }
  }

  std::vector<uint32_t> pixels;
  ProjectedVertex grid[MeshVertices];
  MeshColorGrid colors;
};

// Drawing adds with saturation at the same cost on any content, so the
// frame is cleared once rather than on every iteration.
void DrawRepeatedly(benchmark::State& state, PatternSelector& selector,
                    DrawPrimitives primitives = FastPrimitives) {
  static PatternScene scene;
  const DrawPrimitives previous = SetDrawPrimitives(primitives);
  CurrentFrame.Set(scene.pixels.data(), 1920, 1080, 1920);
  CurrentFrame.Clear();
  for (auto _ : state) {
    selector.Draw(0.37f, scene.grid, scene.colors);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
  SetDrawPrimitives(previous);
}

void BM_PatternDraw(benchmark::State& state) {
  const WirePattern* pattern = WirePatterns[state.range(0)];
  state.SetLabel(pattern->name);
  PatternSelector selector;
  selector.fromPattern = selector.toPattern = pattern;
  DrawRepeatedly(state, selector);
}
BENCHMARK(BM_PatternDraw)->DenseRange(0, WirePatternCount - 1)->Unit(benchmark::kMicrosecond);

void IgnoreLine(float, float, float, float, uint32_t, uint32_t) {}
void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}

// The patterns' own share: walking the rules, the seam and the colours,
// with primitives that draw nothing.
void BM_PatternRulesOnly(benchmark::State& state) {
  const WirePattern* pattern = WirePatterns[state.range(0)];
  state.SetLabel(pattern->name);
  PatternSelector selector;
  selector.fromPattern = selector.toPattern = pattern;
  DrawRepeatedly(state, selector, {&IgnoreLine, &IgnoreSprite});
}
BENCHMARK(BM_PatternRulesOnly)->DenseRange(0, WirePatternCount - 1)->Unit(benchmark::kMicrosecond);

// The heaviest frame of a fade: the two line patterns with the most segments.
void BM_PatternFade(benchmark::State& state) {
  PatternSelector selector;
  selector.fromPattern = &CrossedBoxes;
  selector.toPattern = &DiamondLattice;
  selector.patternClock = 0.5f;
  DrawRepeatedly(state, selector);
}
BENCHMARK(BM_PatternFade)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvalune
