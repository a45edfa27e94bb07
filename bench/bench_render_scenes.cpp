// Whole frames: Render of fixed moments of a flight (each wire pattern
// alone, each faded into the next, every overlay at once) in the narrowest
// and the widest tube, at three frame sizes, with the fast and the reference
// primitives.
//
// Each benchmark reports the pixel work its frame asks for (line samples,
// each lighting two pixels; sprite pixels; cleared pixels) and, measured in
// the same iterations, the machine's floor for that work: clearing a frame
// of the size and one saturating add of a colour into as many pixels as the
// frame lights, streamed over a buffer of the same size.  x_floor, the time
// of the frame over the time of its floor, is the figure that carries from
// one machine to another.  Before timing, the fast frame is checked against
// the reference one pixel for pixel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/frame_target.h"
#include "render_scene.h"

namespace orvalune::bench {
namespace {

struct FrameSize {
  int32_t width, height;
};
constexpr FrameSize FrameSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

struct Implementation {
  const char* name;
  const DrawPrimitives* primitives;
};
const Implementation Implementations[] = {{"Fast", &FastPrimitives},
                                          {"Reference", &ReferencePrimitives}};

// Primitives that draw nothing: what is left is the frame's own work (the
// clear, the analyser, the tunnel, the colours and every pattern's and
// overlay's geometry), which no primitive can speed up.
void IgnoreLine(float, float, float, float, uint32_t, uint32_t) {}
void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}
void FastLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  FastPrimitives.drawLine(x0, y0, x1, y1, color0, color1);
}
void FastSprite(float cx, float cy, float size, uint32_t color, SpriteHandle sprite) {
  FastPrimitives.drawSprite(cx, cy, size, color, sprite);
}
const DrawPrimitives NoPrimitives{&IgnoreLine, &IgnoreSprite};
const Implementation NoDrawing{"NoDrawing", &NoPrimitives};
// Only one of the two primitives drawing, the other ignored: how a frame's
// time divides between its wires and its sprites.
const DrawPrimitives LinePrimitivesOnly{&FastLine, &IgnoreSprite};
const DrawPrimitives SpritePrimitivesOnly{&IgnoreLine, &FastSprite};
const Implementation LinesOnly{"LinesOnly", &LinePrimitivesOnly};
const Implementation SpritesOnly{"SpritesOnly", &SpritePrimitivesOnly};

std::vector<uint32_t>& FrameBuffer(FrameSize size) {
  static std::vector<uint32_t> buffers[std::size(FrameSizes)];
  for (size_t i = 0; i < std::size(FrameSizes); ++i) {
    if (FrameSizes[i].width == size.width && FrameSizes[i].height == size.height) {
      buffers[i].resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
      return buffers[i];
    }
  }
  static std::vector<uint32_t> none;
  return none;
}

// The floor: a straight clear of the frame, then count saturating adds of
// one colour, four pixels at a time, pass after pass over the frame.
void FloorWork(uint32_t* pixels, size_t size, int64_t count) {
  std::memset(pixels, 0, size * sizeof(uint32_t));
  while (count > 0) {
    const size_t n = static_cast<size_t>(count) < size ? static_cast<size_t>(count) : size;
#if defined(__SSE2__)
    const __m128i light = _mm_set1_epi32(0x00010203);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
      _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), light));
    }
    for (; i < n; ++i) pixels[i] += 0x00010203u;
#else
    for (size_t i = 0; i < n; ++i) pixels[i] += 0x00010203u;
#endif
    count -= static_cast<int64_t>(n);
  }
  benchmark::DoNotOptimize(pixels);
  benchmark::ClobberMemory();
}

uint64_t FrameHash(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

bool TunnelHasWidth(TunnelWidth width) {
  for (const TunnelSection& section : TheTunnel.sections) {
    if (section.radiusScale != RingRadiusOf(width)) return false;
  }
  return true;
}

// The timed frame, kept out of line so that a profiler can collect this
// call alone (valgrind --tool=callgrind --toggle-collect='*TimedFrame*').
[[gnu::noinline]] void TimedFrame(std::vector<uint32_t>& frame, FrameSize size) {
  Render(frame.data(), size.width, size.height, size.width, &SceneAudio());
  benchmark::ClobberMemory();
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void RunScene(benchmark::State& state, const SceneSetup& setup, TunnelWidth width, FrameSize size,
              const Implementation& impl) {
  std::vector<uint32_t>& frame = FrameBuffer(size);
  SetUpScene(setup, width);
  if (!TunnelHasWidth(width)) {
    state.SkipWithError("the flight did not reach the ring radius");
    return;
  }
  const std::unique_ptr<CoreState> scene = NewCoreState();
  scene->Capture();

  const PixelWork work = CountPixelWork(frame.data(), size.width, size.height);
  if (setup.allOverlays ? !EveryOverlayDrawing(TheOverlayObjects)
                        : AnyOverlayAwake(TheOverlayObjects)) {
    state.SkipWithError("the overlays did not keep the scene's states");
    return;
  }

  const DrawPrimitives previous = SetDrawPrimitives(*impl.primitives);
  if (impl.primitives == &FastPrimitives) {
    scene->Restore();
    SetDrawPrimitives(ReferencePrimitives);
    Render(frame.data(), size.width, size.height, size.width, &SceneAudio());
    const uint64_t reference = FrameHash(frame);
    scene->Restore();
    SetDrawPrimitives(FastPrimitives);
    Render(frame.data(), size.width, size.height, size.width, &SceneAudio());
    if (FrameHash(frame) != reference) {
      SetDrawPrimitives(previous);
      state.SkipWithError("the fast frame differs from the reference frame");
      return;
    }
  }

  using Clock = std::chrono::steady_clock;
  double frameSeconds = 0.0;
  double floorSeconds = 0.0;
  for (auto _ : state) {
    scene->Restore();
    const Clock::time_point start = Clock::now();
    TimedFrame(frame, size);
    const Clock::time_point rendered = Clock::now();
    FloorWork(frame.data(), frame.size(), work.LightedPixels());
    const Clock::time_point floored = Clock::now();
    state.SetIterationTime(Seconds(rendered - start));
    frameSeconds += Seconds(rendered - start);
    floorSeconds += Seconds(floored - rendered);
  }
  SetDrawPrimitives(previous);

  const auto iterations = static_cast<double>(state.iterations());
  state.counters["line_calls"] = static_cast<double>(work.lineCalls);
  state.counters["samples"] = static_cast<double>(work.lineSamples);
  state.counters["sprite_calls"] = static_cast<double>(work.spriteCalls);
  state.counters["sprite_px"] = static_cast<double>(work.spritePixels);
  state.counters["cleared_px"] = static_cast<double>(work.clearedPixels);
  state.counters["ns_per_op"] =
      frameSeconds / iterations * 1e9 / static_cast<double>(work.PixelOperations());
  state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
  state.counters["x_floor"] = floorSeconds > 0.0 ? frameSeconds / floorSeconds : 0.0;
}

std::string SizeName(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

const bool registered = [] {
  static const std::vector<SceneSetup> scenes = AllScenes();
  for (const FrameSize size : FrameSizes) {
    for (const TunnelWidth width : {TunnelWidth::Narrowest, TunnelWidth::Widest}) {
      for (const SceneSetup& setup : scenes) {
        for (const Implementation& impl : Implementations) {
          const std::string name =
              "Scene/" + setup.name + "/" + NameOf(width) + "/" + SizeName(size) + "/" + impl.name;
          benchmark::RegisterBenchmark(name.c_str(), RunScene, setup, width, size, impl)
              ->UseManualTime()
              ->Unit(benchmark::kMillisecond);
        }
        // The frame's own work at the smallest size, where it weighs most;
        // at 1080p, the share of each primitive as well.
        std::vector<const Implementation*> parts;
        if (size.width == FrameSizes[0].width) parts = {&NoDrawing};
        if (size.width == 1920) parts = {&NoDrawing, &LinesOnly, &SpritesOnly};
        for (const Implementation* part : parts) {
          const std::string name =
              "Scene/" + setup.name + "/" + NameOf(width) + "/" + SizeName(size) + "/" + part->name;
          benchmark::RegisterBenchmark(name.c_str(), RunScene, setup, width, size, *part)
              ->UseManualTime()
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace orvalune::bench
