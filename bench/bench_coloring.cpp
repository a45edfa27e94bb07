// The mesh colouring's per-frame step: palette, column ramp and the fill of
// 10,800 cells, with one scheme shown and during a cross-fade.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/spectrum_analyzer.h"
#include "coloring/color_schemes.h"
#include "coloring/mesh_coloring.h"
#include "raster/raster_tables.h"

namespace orvalune {
namespace {

// Puts fixed levels into the caller's analyzer as well as the returned colouring, so the same
// analyzer must then be passed to Paint.
std::unique_ptr<MeshColoring> LitColoring(SpectrumAnalyzer& analyzer) {
  BuildRasterTables();
  auto coloring = std::make_unique<MeshColoring>();
  coloring->Start();
  coloring->palette1Gain = 0.8f;
  coloring->pulseMix = 0.4f;
  coloring->stripeSwing = 0.3f;
  coloring->paletteDrift = 0.7f;
  analyzer.peak[2] = 0.7f;
  analyzer.peak[6] = 0.9f;
  analyzer.dominantBinAvg[0] = 0.2f;
  analyzer.dominantBinAvg[1] = 0.6f;
  analyzer.dominantBinAvg[2] = 0.4f;
  return coloring;
}

void BM_PaintOneScheme(benchmark::State& state) {
  SpectrumAnalyzer analyzer;
  auto coloring = LitColoring(analyzer);
  const NamedScheme& scheme = SchemeList[state.range(0)];
  coloring->fromScheme = coloring->toScheme = scheme.paint;
  float phase = 0.0f;
  for (auto _ : state) {
    coloring->Paint(analyzer, phase);
    benchmark::DoNotOptimize(coloring->colorGrid.cells);
    phase = phase > 0.99f ? 0.0f : phase + 0.003f;
  }
  state.SetLabel(scheme.name);
}
BENCHMARK(BM_PaintOneScheme)->DenseRange(0, SchemeCount - 1);

// Two schemes drawn and summed; pairs with per-cell work on both sides are
// the costliest.
void BM_PaintDuringFade(benchmark::State& state) {
  SpectrumAnalyzer analyzer;
  auto coloring = LitColoring(analyzer);
  const NamedScheme& from = SchemeList[state.range(0)];
  const NamedScheme& to = SchemeList[state.range(1)];
  coloring->fromScheme = from.paint;
  coloring->toScheme = to.paint;
  coloring->schemeFade = 0.45f;
  float phase = 0.0f;
  for (auto _ : state) {
    coloring->Paint(analyzer, phase);
    benchmark::DoNotOptimize(coloring->colorGrid.cells);
    phase = phase > 0.99f ? 0.0f : phase + 0.003f;
  }
  state.SetLabel(std::string(from.name) + " -> " + to.name);
}
BENCHMARK(BM_PaintDuringFade)->Args({9, 0})->Args({4, 6})->Args({5, 8})->Args({3, 7});

}  // namespace
}  // namespace orvalune
