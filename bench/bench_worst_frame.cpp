// The worst frames Render can be asked for, through the whole frame:
//  - a frame after a long stall: the clock jumps 999 ms per frame, the most
//    it can count, for a target of 249 ticks; ticks climb one per frame and
//    rest one short of a rising target, so every frame runs 248 ticks of
//    every component, the most any frame can run;
//  - a frame in a given wire pattern with every overlay on, at the steady
//    3 ticks of a 60 fps host, and one in the middle of a cross-fade
//    between the two heaviest patterns, which draws both;
//  - all at once: that cross-fade, every overlay and 248 ticks.
// The pattern and the overlays' machines are set through their records
// before every frame, so the choices the music would make never take over.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/module_info.h"
#include "patterns/wire_patterns.h"
#include "platform/millisecond_clock.h"

namespace orvalune {
namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// A falling bass slope, drifting partials and a kick every half second, so
// the analyser, the roll and the drive all have something to follow.
void FillSpectrum(AudioFrame& frame, int64_t index) {
  const double t = static_cast<double>(index) / 60.0;
  const double kick = std::exp(-8.0 * std::fmod(t, 0.5));
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      double v = 140.0 * std::exp(-bin / 60.0) * (0.6 + 0.4 * kick) + 20.0;
      for (int partial = 1; partial <= 4; ++partial) {
        const double centre = 30.0 * partial + 10.0 * std::sin(t * 0.7 * partial + ch);
        v += 60.0 * std::exp(-std::pow((bin - centre) / 3.0, 2.0));
      }
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v > 255.0 ? 255.0 : v);
    }
  }
}

// Everything the library keeps between frames, and the clock and music
// position that go with it.
struct Scene {
  FrameDriver driver;
  SpectrumAnalyzer analyzer;
  Tunnel tunnel;
  MeshColoring coloring;
  PatternSelector patterns;
  OverlayObjects overlays;
  OverlayDirector director;
  uint32_t millis = 0;
  int64_t audioIndex = 0;
};

// The library's state is static.  One flight is flown on first use and
// eight moments of it, a second apart, are kept; every benchmark replays
// the same eight, restored before each frame, so that the figures compare
// like with like whatever ran before.
constexpr int SceneCount = 8;

struct Flight {
  Flight() : scenes(SceneCount) {
    SetMillisecondSource(&VirtualClock);
    Initialize();
    // Ten seconds at 60 fps: the warm-up is over, ticks rest at 3.
    for (int i = 0; i < 600; ++i) Frame(SteadyStep(i));
    for (Scene& scene : scenes) {
      for (int i = 0; i < 60; ++i) Frame(SteadyStep(i));
      scene = {TheFrameDriver,     TheSpectrumAnalyzer, TheTunnel,
               TheMeshColoring,    ThePatternSelector,  TheOverlayObjects,
               TheOverlayDirector, virtualMillis,       audioIndex};
    }
  }

  static uint32_t SteadyStep(int i) { return i % 3 == 0 ? 16u : 17u; }

  void Restore(const Scene& scene) {
    TheFrameDriver = scene.driver;
    TheSpectrumAnalyzer = scene.analyzer;
    TheTunnel = scene.tunnel;
    TheMeshColoring = scene.coloring;
    ThePatternSelector = scene.patterns;
    TheOverlayObjects = scene.overlays;
    TheOverlayDirector = scene.director;
    virtualMillis = scene.millis;
    audioIndex = scene.audioIndex;
  }

  // Renders the next frame after a clock step of stepMs.
  void Frame(uint32_t stepMs) {
    FillSpectrum(audio, audioIndex++);
    RenderFrame(stepMs);
  }

  // Renders with the spectrum already filled.
  void RenderFrame(uint32_t stepMs) {
    virtualMillis += stepMs;
    Render(pixels.data(), width, height, width, &audio);
  }

  void SetSize(int w, int h) {
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * h, 0u);
  }

  std::vector<Scene> scenes;
  AudioFrame audio{};
  int64_t audioIndex = 0;
  int width = 64, height = 48;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 48);
};

Flight& TheFlight() {
  static Flight flight;
  SetMillisecondSource(&VirtualClock);
  return flight;
}

// Shows one pattern, or with from set the middle of a cross-fade from one
// to the other, where both are drawn, as the frame's Draw will see it after
// its ticks.
void ShowPattern(const WirePattern* pattern, const WirePattern* from, int32_t ticks) {
  ThePatternSelector.fromPattern = from != nullptr ? from : pattern;
  ThePatternSelector.toPattern = pattern;
  const double clock = from != nullptr ? 0.5 : 0.0;
  ThePatternSelector.patternClock =
      static_cast<float>(clock - ticks * static_cast<double>(0.0011f));
  if (ThePatternSelector.patternClock < 0.0f) ThePatternSelector.patternClock = 0.0f;
}

// Every overlay fully on.  A machine whose trigger is gone starts its way
// out in this frame's Draw but still draws in full (a fade from 1, a sweep
// or a flight that has not yet moved); only the ring gate can switch off,
// in the one frame in which the travel phase wraps.
void ShowEveryOverlay() {
  OverlayObjects& o = TheOverlayObjects;
  for (FadeGate* m : {&o.sparkField.machine, &o.paletteOrbs.machine, &o.cometStreaks.machine,
                      &o.zigzagRails.machine}) {
    m->state = On;
    m->fade = 1.0f;
  }
  for (OneWayFade* m : {&o.wallBlocks.machine, &o.gridPatches.machine}) {
    m->state = On;
    m->fade = 1.0f;
  }
  o.helixDots.machine.state = On;
  o.ringGate.machine.state = On;
  o.haloRings.machine.state = On;
  o.tumblingOctahedra.machine.state = On;
}

// What a benchmark forces on each frame of the replayed flight.
struct Setup {
  const WirePattern* pattern = nullptr;  // nullptr: the flight's own choice
  const WirePattern* fadingFrom = nullptr;
  bool everyOverlay = false;
  bool stalled = false;  // 248 ticks on a clock that jumps 999 ms
};

void RunFrames(benchmark::State& state, const Setup& setup) {
  Flight& flight = TheFlight();
  flight.SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (setup.pattern != nullptr) {
    state.SetLabel(setup.fadingFrom == nullptr
                       ? setup.pattern->name
                       : std::string(setup.fadingFrom->name) + " to " + setup.pattern->name);
  }
  int next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    flight.Restore(flight.scenes[next]);
    next = (next + 1) % SceneCount;
    // A clock that has jumped 999 ms for some frames: its target is 249 and
    // ticks rest one short of it.
    if (setup.stalled) TheFrameDriver.clock.ticks = 248;
    if (setup.pattern != nullptr)
      ShowPattern(setup.pattern, setup.fadingFrom, TheFrameDriver.clock.ticks);
    if (setup.everyOverlay) ShowEveryOverlay();
    FillSpectrum(flight.audio, flight.audioIndex++);
    state.ResumeTiming();
    flight.RenderFrame(setup.stalled ? 999u : 17u);
    benchmark::DoNotOptimize(flight.pixels.data());
  }
  state.counters["ticks"] = TheFrameDriver.clock.ticks;
}

// The two heaviest of the eighteen at 1920 x 1080 with every overlay on, by
// BM_FrameInPattern: the sprite patterns, whose glows fill the most pixels.
// A cross-fade between them draws both.
const WirePattern* const HeaviestPattern = &BeaconGrid;
const WirePattern* const NextHeaviestPattern = &GlowCheckerboard;

// The baseline: the flight's own pattern and overlays at 3 ticks.
void BM_SteadyFrame(benchmark::State& state) { RunFrames(state, {}); }
BENCHMARK(BM_SteadyFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_FrameAfterLongStall(benchmark::State& state) {
  RunFrames(state, {nullptr, nullptr, false, true});
}
BENCHMARK(BM_FrameAfterLongStall)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

// Arguments: width, height, pattern index.
void BM_FrameInPattern(benchmark::State& state) {
  RunFrames(state, {WirePatterns[state.range(2)], nullptr, true, false});
}
BENCHMARK(BM_FrameInPattern)
    ->ArgsProduct({{1920}, {1080}, benchmark::CreateDenseRange(0, WirePatternCount - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

void BM_HeaviestFadeEveryOverlay(benchmark::State& state) {
  RunFrames(state, {HeaviestPattern, NextHeaviestPattern, true, false});
}
BENCHMARK(BM_HeaviestFadeEveryOverlay)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

// The worst frame there is: all of the above at once.
void BM_WorstFrame(benchmark::State& state) {
  RunFrames(state, {HeaviestPattern, NextHeaviestPattern, true, true});
}
BENCHMARK(BM_WorstFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvalune
