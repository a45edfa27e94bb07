#include "render_scene.h"

#include "platform/millisecond_clock.h"
#include "raster/draw_line_plan.h"
#include "raster/draw_sprite_plan.h"
#include "raster/random_unit.h"

namespace orvalune::bench {

namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

constexpr int FlightFrames = 600;  // ten seconds: every ring regrown many times over
constexpr int32_t WarmUpSize = 64;

// A spectrum with the make-up of music: a falling slope, a kick every half
// second in the low bins, three wandering partials and mid notes that strike
// and die away.  The two channels differ a little.
void FillSpectrum(AudioFrame& frame, int frameIndex) {
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      int v = 120 - bin * 2 / 5 + (bin < 16 && frameIndex % 30 < 4 ? 80 : 0);
      for (int partial = 1; partial <= 3; ++partial) {
        const int centre = (41 * partial + frameIndex * partial * (ch + 1)) % 200 + 20;
        const int distance = bin > centre ? bin - centre : centre - bin;
        if (distance < 4) v += 70 - 15 * distance;
      }
      if (bin >= 30 && bin < 140 && (bin * 5 + frameIndex) % 13 < 2) v += 90 - frameIndex % 7 * 12;
      if (ch == 1) v = v * 7 / 8;
      frame.spectrum[ch][bin] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// The long-run band means of a passage that steers the ring radius to its
// extreme (the low mids against the two bands above them) while no band is
// so rare that an overlay's condition holds.  Onset means 5..7 included.
struct SlowMeasures {
  float levelAverage[8];
};

constexpr SlowMeasures NarrowMeasures{{0.3f, 0.02f, 0.3f, 0.3f, 0.3f, 0.1f, 0.1f, 0.1f}};
constexpr SlowMeasures WideMeasures{{0.2f, 0.5f, 0.05f, 0.05f, 0.3f, 0.05f, 0.3f, 0.1f}};

const SlowMeasures& MeasuresOf(TunnelWidth width) {
  return width == TunnelWidth::Narrowest ? NarrowMeasures : WideMeasures;
}

void ApplyLevelAverages(SpectrumAnalyzer& analyzer, TunnelWidth width) {
  const SlowMeasures& m = MeasuresOf(width);
  for (int k = 0; k < 8; ++k) analyzer.levelAverage[k] = m.levelAverage[k];
}

// Peak followers that keep every overlay condition off, with room for the
// four ticks of the timed frame and for either pattern group flag: the low
// mids hold (no ring gate) but not against the treble onsets (no blocks),
// the treble onsets stay under their threshold (no rails), and the upper
// mids do not dominate (no helix).
void ApplyQuietCues(SpectrumAnalyzer& analyzer) {
  analyzer.peakTrail[1] = 0.28f;
  analyzer.peakTrail[2] = 0.3f;
  analyzer.peakTrail[3] = 0.3f;
  analyzer.peakTrail[4] = 0.3f;
  analyzer.peakTrail[7] = 0.45f;
  analyzer.peakPower[4] = 0.1f;
  analyzer.splitPointAvg[2] = 0.5f;  // a drive well above the low-drive mark
}

template <typename Machine>
void SetMachine(Machine& machine, int32_t state, float travelPhase) {
  machine.state = state;
  if constexpr (requires { machine.fade; }) machine.fade = state == Idle ? 0.0f : 1.0f;
  if constexpr (requires { machine.previousPhase; }) machine.previousPhase = travelPhase;
  if constexpr (requires { machine.progress; }) machine.progress = 0.0f;
}

template <typename Objects, typename Visit>
void ForEachMachine(Objects& o, Visit visit) {
  visit(o.sparkField.machine);
  visit(o.paletteOrbs.machine);
  visit(o.cometStreaks.machine);
  visit(o.zigzagRails.machine);
  visit(o.helixDots.machine);
  visit(o.ringGate.machine);
  visit(o.wallBlocks.machine);
  visit(o.gridPatches.machine);
  visit(o.tumblingOctahedra.machine);
  visit(o.haloRings.machine);
}

// The machine states in which an overlay draws.
bool Draws(const FadeGate& m) { return m.state != Idle; }
bool Draws(const OneWayFade& m) { return m.state != Idle; }
bool Draws(const WrapGate& m) { return m.state == On; }
bool Draws(const HalfPhaseGate& m) { return m.state == On || m.state == Disarming; }
bool Draws(const SweepGate& m) { return m.state != Idle && m.state != Arming; }
bool Draws(const FlightGate& m) { return m.state != Idle; }

void IgnoreLine(float, float, float, float, uint32_t, uint32_t) {}
void IgnoreSprite(float, float, float, uint32_t, SpriteHandle) {}

PixelWork* counted = nullptr;

void CountLine(float x0, float y0, float x1, float y1, uint32_t color0, uint32_t color1) {
  ++counted->lineCalls;
  LinePlan plan;
  if (PlanLine(x0, y0, x1, y1, color0, color1, plan)) counted->lineSamples += plan.count;
}

void CountSprite(float cx, float cy, float size, uint32_t, SpriteHandle) {
  ++counted->spriteCalls;
  SpritePlan plan;
  if (PlanSprite(cx, cy, size, plan)) {
    counted->spritePixels += static_cast<int64_t>(plan.columns) * plan.rows;
  }
}

const CoreState& InitialState() {
  static const std::unique_ptr<CoreState> initial = [] {
    // Whatever ran before in this process, start from the library as it
    // loads: the generator at its seed, the components constructed in their
    // load order, then Initialize.
    SetRandomState(1);
    TheOverlayObjects = OverlayObjects{};
    TheMeshColoring = MeshColoring{};
    TheTunnel = Tunnel{};
    ThePatternSelector = PatternSelector{};
    TheOverlayDirector = OverlayDirector{};
    TheSpectrumAnalyzer = SpectrumAnalyzer{};
    TheFrameDriver = FrameDriver{};
    virtualMillis = 1;
    SetMillisecondSource(&VirtualClock);
    Initialize();
    std::unique_ptr<CoreState> state = NewCoreState();
    state->Capture();
    return state;
  }();
  return *initial;
}

// A flight of FlightFrames frames at 60 fps in a tube of the given width,
// drawn nowhere.
const CoreState& Flight(TunnelWidth width) {
  static std::unique_ptr<CoreState> flights[2];
  std::unique_ptr<CoreState>& flight = flights[width == TunnelWidth::Narrowest ? 0 : 1];
  if (flight) return *flight;
  InitialState().Restore();
  const DrawPrimitives previous = SetDrawPrimitives({&IgnoreLine, &IgnoreSprite});
  std::vector<uint32_t> scratch(WarmUpSize * WarmUpSize);
  AudioFrame audio{};
  for (int i = 0; i < FlightFrames; ++i) {
    FillSpectrum(audio, i);
    ApplyLevelAverages(TheSpectrumAnalyzer, width);
    Render(scratch.data(), WarmUpSize, WarmUpSize, WarmUpSize, &audio);
    virtualMillis += i % 3 == 0 ? 16u : 17u;
  }
  SetDrawPrimitives(previous);
  flight = NewCoreState();
  flight->Capture();
  return *flight;
}

}  // namespace

void CoreState::Capture() {
  driver = TheFrameDriver;
  overlays = TheOverlayObjects;
  coloring = TheMeshColoring;
  tunnel = TheTunnel;
  patterns = ThePatternSelector;
  director = TheOverlayDirector;
  analyzer = TheSpectrumAnalyzer;
  random = RandomState();
  clock = virtualMillis;
}

void CoreState::Restore() const {
  TheFrameDriver = driver;
  TheOverlayObjects = overlays;
  TheMeshColoring = coloring;
  TheTunnel = tunnel;
  ThePatternSelector = patterns;
  TheOverlayDirector = director;
  TheSpectrumAnalyzer = analyzer;
  SetRandomState(random);
  virtualMillis = clock;
  SetMillisecondSource(&VirtualClock);
}

std::unique_ptr<CoreState> NewCoreState() {
  const uint32_t random = RandomState();
  auto state = std::make_unique<CoreState>();
  SetRandomState(random);
  return state;
}

float RingRadiusOf(TunnelWidth width) { return width == TunnelWidth::Narrowest ? 3.0f : 16.8f; }

const char* NameOf(TunnelWidth width) {
  return width == TunnelWidth::Narrowest ? "Narrowest" : "Widest";
}

std::vector<SceneSetup> AllScenes() {
  std::vector<SceneSetup> scenes;
  for (const WirePattern* pattern : WirePatterns) {
    scenes.push_back({pattern->name, pattern, pattern, 0.0f, false});
  }
  for (int i = 0; i < WirePatternCount; ++i) {
    const WirePattern* from = WirePatterns[i];
    const WirePattern* to = WirePatterns[(i + 1) % WirePatternCount];
    scenes.push_back({std::string(from->name) + "-" + to->name, from, to, 0.5f, false});
  }
  scenes.push_back({"AllOverlays", &CrossedSpirals, &CrossedSpirals, 0.0f, true});
  return scenes;
}

void SetUpScene(const SceneSetup& setup, TunnelWidth width) {
  Flight(width).Restore();
  ThePatternSelector.fromPattern = setup.from;
  ThePatternSelector.toPattern = setup.to;
  ThePatternSelector.patternClock = setup.patternClock;
  ThePatternSelector.PatternRowFlag = 0;
  TheMeshColoring.SchemeColumnFlag = 0;
  ApplyLevelAverages(TheSpectrumAnalyzer, width);
  ApplyQuietCues(TheSpectrumAnalyzer);
  const float travelPhase = TheFrameDriver.phases.travelPhase;
  const int32_t state = setup.allOverlays ? On : Idle;
  ForEachMachine(TheOverlayObjects,
                 [&](auto& machine) { SetMachine(machine, state, travelPhase); });
}

const AudioFrame& SceneAudio() {
  static const AudioFrame audio = [] {
    AudioFrame frame{};
    FillSpectrum(frame, FlightFrames);
    return frame;
  }();
  return audio;
}

void SetClock(uint32_t milliseconds) { virtualMillis = milliseconds; }
uint32_t Clock() { return virtualMillis; }

PixelWork CountPixelWork(uint32_t* pixels, int32_t width, int32_t height) {
  PixelWork work;
  counted = &work;
  const DrawPrimitives previous = SetDrawPrimitives({&CountLine, &CountSprite});
  Render(pixels, width, height, width, &SceneAudio());
  SetDrawPrimitives(previous);
  counted = nullptr;
  work.clearedPixels = static_cast<int64_t>(width) * height;
  return work;
}

bool AnyOverlayAwake(const OverlayObjects& overlays) {
  bool awake = false;
  ForEachMachine(overlays, [&](const auto& machine) { awake = awake || machine.state != Idle; });
  return awake;
}

bool EveryOverlayDrawing(const OverlayObjects& overlays) {
  bool all = true;
  ForEachMachine(overlays, [&](const auto& machine) { all = all && Draws(machine); });
  return all;
}

}  // namespace orvalune::bench
