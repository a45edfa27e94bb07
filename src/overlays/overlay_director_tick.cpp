// The overlay director's per-tick step: fades, flights and phases, one step
// per overlay, in a fixed order.
#include "overlays/overlay_director.h"

namespace orvalune {

namespace {

struct FadeRates {
  float rise;
  float fall;
};

// Per tick, from dark to full and back.
constexpr FadeRates SparkFieldFade{0.004f, 0.005f};
constexpr FadeRates PaletteOrbsFade{0.003f, 0.002f};
constexpr FadeRates CometStreaksFade{0.003f, 0.002f};
constexpr FadeRates ZigzagRailsFade{0.003f, 0.002f};
constexpr FadeRates WallBlocksFade{0.002f, 0.001f};
constexpr FadeRates GridPatchesFade{0.004f, 0.004f};

template <typename Machine>
void AdvanceFade(Machine& machine, FadeRates rates) {
  machine.Tick(rates.rise, rates.fall);
}

double Wide(float value) { return value; }

float Advance(float phase, double step) { return static_cast<float>(phase + step); }

// A phase that wraps forward: once past 1 it comes back by a whole turn.
float WrapAbove(float phase) {
  return phase > 1.0f ? static_cast<float>(static_cast<double>(phase) - 1.0) : phase;
}

float WrapBelow(float phase) {
  return phase < 0.0f ? static_cast<float>(static_cast<double>(phase) + 1.0) : phase;
}

// A phase the picture reads only modulo 1, kept to its fraction: left to
// grow it would lose its float precision over hours of play (at 512 a step
// of 0.00003 no longer moves it), and the motion would stutter, then freeze.
float AdvanceFraction(float phase, double step) { return static_cast<float>(Frac(phase + step)); }

}  // namespace

void OverlayDirector::Tick(OverlayObjects& overlays, const SpectrumAnalyzer& analyzer) const {
  const float* level = analyzer.level;
  const float* peak = analyzer.peak;

  // The comets fade in and out.
  AdvanceFade(overlays.cometStreaks.machine, CometStreaksFade);

  // The orbs wobble with the bass and drift along with the low peak.
  PaletteOrbs& orbs = overlays.paletteOrbs;
  orbs.wobblePhase = WrapAbove(Advance(orbs.wobblePhase, (Wide(level[0]) + 0.3f) * 0.0004f));
  orbs.driftPhase = WrapAbove(Advance(orbs.driftPhase, (Wide(peak[1]) + 0.5f) * 0.0015f));
  AdvanceFade(orbs.machine, PaletteOrbsFade);

  // The sparks drift inward only while the mid peak is above about 0.17.
  SparkField& sparks = overlays.sparkField;
  const double midDrive = (Wide(peak[2]) + 1.0) * peak[2] - 0.2f;
  sparks.flowPhase = AdvanceFraction(sparks.flowPhase, (midDrive > 0.0 ? midDrive : 0.0) * 0.008f);
  AdvanceFade(sparks.machine, SparkFieldFade);

  // The octahedra wander with the treble and spin with the side balance.
  // Their path's two sines run 5 and 4 times per unit of the phase, so a
  // whole unit less is the same place on it.
  TumblingOctahedra& octahedra = overlays.tumblingOctahedra;
  octahedra.pathPhase = AdvanceFraction(octahedra.pathPhase, Wide(peak[4]) * 0.0005f);
  octahedra.spinPhase =
      WrapAbove(WrapBelow(Advance(octahedra.spinPhase, (Wide(peak[8]) - peak[9]) * 0.015f)));
  octahedra.machine.Tick();

  // The grid patches fade and wander slowly; the rails and the wall blocks
  // fade.
  AdvanceFade(overlays.gridPatches.machine, GridPatchesFade);
  overlays.gridPatches.wanderPhase = AdvanceFraction(overlays.gridPatches.wanderPhase, 0.00003f);
  AdvanceFade(overlays.zigzagRails.machine, ZigzagRailsFade);
  AdvanceFade(overlays.wallBlocks.machine, WallBlocksFade);
}

}  // namespace orvalune
