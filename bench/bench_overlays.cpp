// Each overlay fully on, into a 1920 x 1080 frame inside a gently curving
// tube with the ring spacing of a running flight, with and without the
// drawing; and the director's whole frame in silence, when sparks, orbs,
// comets and grid patches all show.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "overlays/grid_patches.h"
#include "overlays/halo_rings.h"
#include "overlays/overlay_director.h"
#include "overlays/ring_gate.h"
#include "overlays/wall_blocks.h"
#include "overlays/zigzag_rails.h"
#include "raster/draw_primitives.h"
#include "raster/frame_target.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

constexpr float kPhase = 0.37f;

struct OverlayBenchScene {
  OverlayBenchScene() : pixels(1920 * 1080) {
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
    path = std::make_unique<TunnelPathTerms>(*tunnel);
    tunnel->BuildMesh(*path, 1.0f, kPhase);
    for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
      colors->cells[i] = 0x00402010u + static_cast<uint32_t>(i % 97) * 0x00010101u;
    }
    for (float& p : analyzer->peak) p = 0.8f;
    for (float& l : analyzer->level) l = 0.6f;
    palette.colors[0] = {200.0f, 80.0f, 20.0f};
    palette.colors[1] = {40.0f, 180.0f, 90.0f};
    palette.colors[2] = {30.0f, 60.0f, 220.0f};
  }

  OverlayContext Context() const { return {*analyzer, *path, *colors, palette, kPhase}; }

  std::vector<uint32_t> pixels;
  std::unique_ptr<Tunnel> tunnel = std::make_unique<Tunnel>();
  std::unique_ptr<TunnelPathTerms> path;
  std::unique_ptr<MeshColorGrid> colors = std::make_unique<MeshColorGrid>();
  std::unique_ptr<SpectrumAnalyzer> analyzer = std::make_unique<SpectrumAnalyzer>();
  Palette palette{};
};

OverlayBenchScene& Scene() {
  static OverlayBenchScene scene;
  return scene;
}

void IgnoreLine(float, float, float, float, uint32_t, uint32_t) {}
void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}

// Drawing adds with saturation at the same cost on any content, so the
// frame is cleared once rather than on every iteration.  Machines are set
// fully on before each draw so that every iteration draws.
template <typename Overlay>
void DrawRepeatedly(benchmark::State& state, DrawPrimitives primitives) {
  OverlayBenchScene& scene = Scene();
  const DrawPrimitives previous = SetDrawPrimitives(primitives);
  CurrentFrame.Set(scene.pixels.data(), 1920, 1080, 1920);
  CurrentFrame.Clear();
  auto overlay = std::make_unique<Overlay>();
  const OverlayContext context = scene.Context();
  for (auto _ : state) {
    overlay->machine.state = On;
    if constexpr (requires { overlay->machine.fade; }) overlay->machine.fade = 1.0f;
    if constexpr (requires { overlay->machine.previousPhase; }) {
      overlay->machine.previousPhase = kPhase;
    }
    overlay->Draw(1.0f, context);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
  SetDrawPrimitives(previous);
}

template <typename Overlay>
void BM_OverlayDraw(benchmark::State& state) {
  DrawRepeatedly<Overlay>(state, FastPrimitives);
}

// The overlays' own share: wall points, projections and colours, with
// primitives that draw nothing.
template <typename Overlay>
void BM_OverlayGeometryOnly(benchmark::State& state) {
  DrawRepeatedly<Overlay>(state, {&IgnoreLine, &IgnoreSprite});
}

#define OVERLAY_BENCHMARKS(Overlay)                                           \
  BENCHMARK_TEMPLATE(BM_OverlayDraw, Overlay)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(BM_OverlayGeometryOnly, Overlay)->Unit(benchmark::kMicrosecond)

OVERLAY_BENCHMARKS(SparkField);
OVERLAY_BENCHMARKS(PaletteOrbs);
OVERLAY_BENCHMARKS(CometStreaks);
OVERLAY_BENCHMARKS(HelixDots);
OVERLAY_BENCHMARKS(TumblingOctahedra);
OVERLAY_BENCHMARKS(WallBlocks);
OVERLAY_BENCHMARKS(RingGate);
OVERLAY_BENCHMARKS(HaloRings);
OVERLAY_BENCHMARKS(ZigzagRails);
OVERLAY_BENCHMARKS(GridPatches);

// One frame of the director with three ticks, from silence: every long-run
// average is 0, so the four overlays whose conditions are "below" show.
void BM_DirectorFrameInSilence(benchmark::State& state) {
  OverlayBenchScene& scene = Scene();
  CurrentFrame.Set(scene.pixels.data(), 1920, 1080, 1920);
  CurrentFrame.Clear();
  const SpectrumAnalyzer silence;
  const OverlayContext context{silence, *scene.path, *scene.colors, scene.palette, kPhase};
  auto overlays = std::make_unique<OverlayObjects>();
  OverlayDirector director;
  for (auto _ : state) {
    for (int tick = 0; tick < 3; ++tick) director.Tick(*overlays, silence);
    director.Draw(*overlays, {}, context);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DirectorFrameInSilence)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvalune
