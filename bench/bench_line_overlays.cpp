// The line overlays' Draw, each fully on, into a 1920 x 1080 frame, inside
// a gently curving tube with the ring spacing of a running flight, with
// every analyser peak high so the rails zigzag and the blocks stand tall.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "overlays/grid_patches.h"
#include "overlays/halo_rings.h"
#include "overlays/ring_gate.h"
#include "overlays/wall_blocks.h"
#include "overlays/zigzag_rails.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr float kPhase = 0.37f;

struct LineOverlayBenchScene {
  LineOverlayBenchScene() : pixels(1920 * 1080) {
    BuildRasterTables();
    TunnelControls warmUp;
    warmUp.speed = 2.0f;
    warmUp.radiusScale = 20.0f;
    warmUp.rollTurn = -0.08f;
    warmUp.spacing = 10.0f;
    tunnel->Tick(warmUp);
    TunnelControls flight;
    flight.speed = 0.02f;
    flight.radiusScale = 20.0f;
    flight.yawTurn = 0.01f;
    flight.pitchTurn = 0.006f;
    flight.spacing = 42.0f;
    for (int tick = 0; tick < 300; ++tick) tunnel->Tick(flight);
    tunnel->BuildMesh(1.0f, kPhase);
    for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
      colors->cells[i] = 0x00402010u + static_cast<uint32_t>(i % 97) * 0x00010101u;
    }
    for (float& p : analyzer->peak) p = 0.8f;
    for (float& l : analyzer->level) l = 0.6f;
    palette.colors[0] = {200.0f, 80.0f, 20.0f};
    palette.colors[1] = {40.0f, 180.0f, 90.0f};
    palette.colors[2] = {30.0f, 60.0f, 220.0f};
  }

  OverlayContext Context() const { return {*analyzer, *tunnel, *colors, palette, kPhase}; }

  std::vector<uint32_t> pixels;
  std::unique_ptr<Tunnel> tunnel = std::make_unique<Tunnel>();
  std::unique_ptr<MeshColorGrid> colors = std::make_unique<MeshColorGrid>();
  std::unique_ptr<SpectrumAnalyzer> analyzer = std::make_unique<SpectrumAnalyzer>();
  Palette palette{};
};

void IgnoreLine(float, float, float, float, uint32_t, uint32_t) {}
void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}

// Drawing adds with saturation at the same cost on any content, so the
// frame is cleared once rather than on every iteration.  Machines are set
// fully on before each draw so that every iteration draws.
template <typename Overlay>
void DrawRepeatedly(benchmark::State& state, DrawPrimitives primitives) {
  static LineOverlayBenchScene scene;
  const DrawPrimitives previous = SetDrawPrimitives(primitives);
  CurrentFrame.Set(scene.pixels.data(), 1920, 1080, 1920);
  CurrentFrame.Clear();
  Overlay overlay;
  const OverlayContext context = scene.Context();
  for (auto _ : state) {
    overlay.machine.state = On;
    if constexpr (requires { overlay.machine.fade; }) overlay.machine.fade = 1.0f;
    if constexpr (requires { overlay.machine.previousPhase; }) {
      overlay.machine.previousPhase = kPhase;
    }
    overlay.Draw(1.0f, context);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
  SetDrawPrimitives(previous);
}

template <typename Overlay>
void BM_LineOverlayDraw(benchmark::State& state) {
  DrawRepeatedly<Overlay>(state, FastPrimitives);
}

// The overlays' own share: wall points, projections and colours, with
// primitives that draw nothing.
template <typename Overlay>
void BM_LineOverlayGeometryOnly(benchmark::State& state) {
  DrawRepeatedly<Overlay>(state, {&IgnoreLine, &IgnoreSprite});
}

#define LINE_OVERLAY_BENCHMARKS(Overlay)                                          \
  BENCHMARK_TEMPLATE(BM_LineOverlayDraw, Overlay)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(BM_LineOverlayGeometryOnly, Overlay)->Unit(benchmark::kMicrosecond)

LINE_OVERLAY_BENCHMARKS(WallBlocks);
LINE_OVERLAY_BENCHMARKS(RingGate);
LINE_OVERLAY_BENCHMARKS(HaloRings);
LINE_OVERLAY_BENCHMARKS(ZigzagRails);
LINE_OVERLAY_BENCHMARKS(GridPatches);

}  // namespace
}  // namespace orvalune
