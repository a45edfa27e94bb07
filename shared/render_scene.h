// Fixed, repeatable moments of a flight for the whole-frame benchmarks.
//
// A scene is the state of every component just before one Render: a flight
// of a few seconds on a virtual 60 fps clock, then the pattern selector, the
// overlays' machines and the slow analyser measures set through their
// records.  Every timed frame restores that state first, so each iteration
// draws exactly the same frame with the same four ticks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/module_info.h"
#include "patterns/wire_patterns.h"
#include "raster/draw_primitives.h"

namespace orvalune::bench {

// Everything a frame reads and writes, apart from the tables, which
// Initialize builds once and no frame changes.
struct CoreState {
  FrameDriver driver;
  OverlayObjects overlays;
  MeshColoring coloring;
  Tunnel tunnel;
  PatternSelector patterns;
  OverlayDirector director;
  SpectrumAnalyzer analyzer;
  uint32_t random = 0;
  uint32_t clock = 0;  // the virtual millisecond counter the next frame reads

  void Capture();
  void Restore() const;
};

// Allocates a CoreState without disturbing the library's random sequence
// (the overlays' constructors draw from it).
std::unique_ptr<CoreState> NewCoreState();

// The two extremes of the music-steered ring radius: the narrowest tube
// brings the wall and its sprites closest to the camera.
enum class TunnelWidth { Narrowest, Widest };
float RingRadiusOf(TunnelWidth width);
const char* NameOf(TunnelWidth width);

struct SceneSetup {
  std::string name;
  const WirePattern* from = nullptr;
  const WirePattern* to = nullptr;
  float patternClock = 0.0f;  // 0: from alone; 0.5: the middle of a cross-fade
  bool allOverlays = false;   // every overlay drawing, or none
};

// The eighteen patterns alone, each faded into the next in the pattern
// list, and every overlay at once over one pattern.
std::vector<SceneSetup> AllScenes();

// Puts the components into the scene's state; nothing is drawn.
void SetUpScene(const SceneSetup& setup, TunnelWidth width);

// The spectrum every frame of a scene is rendered with.
const AudioFrame& SceneAudio();

// The virtual counter's reading for the next Render.
void SetClock(uint32_t milliseconds);
uint32_t Clock();

// What a frame asks of the drawing primitives, as their plans count it.
struct PixelWork {
  int64_t lineCalls = 0;
  int64_t lineSamples = 0;  // each writes two pixels, near and far
  int64_t spriteCalls = 0;
  int64_t spritePixels = 0;
  int64_t clearedPixels = 0;

  int64_t LightedPixels() const { return 2 * lineSamples + spritePixels; }
  int64_t PixelOperations() const { return LightedPixels() + clearedPixels; }
};

// Renders the current state once with primitives that plan every call and
// draw nothing, and returns the count.  The state is left as the frame left
// it.
PixelWork CountPixelWork(uint32_t* pixels, int32_t width, int32_t height);

// Whether any overlay's machine is anything but idle.
bool AnyOverlayAwake(const OverlayObjects& overlays);
// Whether every overlay's machine is in a drawing state.
bool EveryOverlayDrawing(const OverlayObjects& overlays);

}  // namespace orvalune::bench
