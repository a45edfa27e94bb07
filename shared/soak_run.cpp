/*
 * Plays synthetic music through the renderer on a virtual clock and reports values that leave
 * their ranges and motion that stops or strays from its ticks. Run drives it: per frame it makes a
 * spectrum, renders, steps the clock and compares an Observed snapshot with the one before, adding
 * the difference to a report window and to the first and last stretch. At set intervals
 * CheckComponents tests the global components against their bounds, and a hash tells whether the
 * mesh moved. CheckStillMoving finally holds the last stretch against the first. The clock and the
 * components are shared globals, so two runs must not overlap.
 */
#include "soak_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>

#include "host/components.h"
#include "platform/millisecond_clock.h"

namespace orvalune::soak {

namespace {

constexpr double FramesPerSecond = 60.0;
// Thirty minutes of 60 seconds at 60 frames, 108000 frames.
constexpr int64_t LivenessFrames = 30 * 60 * 60;

// ---------------------------------------------------------------- the clock

// 16, 17, 17 ms: 50 ms per three frames.  The count starts a minute short
// of its 2^32 wrap, so every run also crosses the wrap a host sees after
// 49.7 days.
uint32_t virtualMillis = 0;
// Position in the three-frame cycle, 0 to 2. Run resets it together with virtualMillis so that
// each run sees the same sequence of readings.
int clockStep = 0;
uint32_t VirtualClock() { return virtualMillis; }

// Called after Render, so a frame sees the reading its predecessor left. The unsigned addition
// wraps past 2^32 without undefined behaviour, which the start value in Run relies on.
void AdvanceVirtualClock() {
  virtualMillis += clockStep == 0 ? 16u : 17u;
  clockStep = (clockStep + 1) % 3;
}

// ---------------------------------------------------------------- helpers

double Wrapped(double delta) { return delta - std::floor(delta); }

// The part of a turn a phase moved by, whichever way it wrapped, as the
// shorter way round.
double TurnDistance(double before, double after) {
  // From 0.9 to 0.1 the raw difference is -0.8, which wraps to 0.2. From 0.1 to 0.9 it is 0.8,
  // which becomes 0.2 the other way round. The direction is lost, and a move of more than half a
  // turn reads as a shorter one.
  const double d = Wrapped(after - before);
  return d > 0.5 ? 1.0 - d : d;
}

// An FNV-1a style hash: each byte is mixed in by xor before the multiplication, so the order of
// the bytes counts. The product wraps modulo 2^64 by design, and passing an earlier result as the
// hash continues it over further data.
uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// Used only to tell whether the projected mesh differs from the one at the previous check. It
// takes the raw bytes, so the smallest change of a coordinate counts as movement.
uint64_t MeshHash() {
  return HashBytes(1469598103934665603ull, TheTunnel.ProjectedGrid,
                   sizeof(TheTunnel.ProjectedGrid));
}

// The format may use fewer than three values, since printf ignores surplus arguments, but its
// conversions must be for doubles. Text beyond 255 characters is cut off.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Compares by identity with the table's entries, so a scheme that is not listed there fails
// whatever it would draw.
bool IsTableScheme(ColorScheme scheme) {
  for (const auto& row : MeshColoring::SchemeTable) {
    for (ColorScheme entry : row) {
      if (entry == scheme) return true;
    }
  }
  return false;
}

// Bounds each component by itself, which makes a box and not a sphere. The three share one name,
// so a finding doesn't tell which component left the box.
void CheckVector(RangeCheck& check, const char* name, int index, const Vec3& v, double bound) {
  check.Range(name, index, v.x, -bound, bound);
  check.Range(name, index, v.y, -bound, bound);
  check.Range(name, index, v.z, -bound, bound);
}

// The components are widened before they are multiplied, so the narrow unit-length tolerance in
// CheckTunnel measures the vector and not rounding in this sum.
double Length(const Vec3& v) {
  return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                   static_cast<double>(v.z) * v.z);
}

double Dot(const Vec3& a, const Vec3& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
         static_cast<double>(a.z) * b.z;
}

// ---------------------------------------------------------------- records

void CheckAnalyzer(RangeCheck& check) {
  const SpectrumAnalyzer& a = TheSpectrumAnalyzer;
  check.OneOf("analyzer.silent", -1, static_cast<int32_t>(a.silent), 2);
  check.Range("analyzer.silent", a.silent, 0.0, 1.0);
  for (int k = 0; k < LevelChannels; ++k) {
    // A band sums at most 2 x 255 per bin over at most 255 bins.
    check.Range("analyzer.rawLevel", k, a.rawLevel[k], 0.0, 100.0);
    check.Range("analyzer.levelAverage", k, a.levelAverage[k], 0.0, 100.0);
    check.Range("analyzer.level", k, a.level[k], 0.0, 1.0);
    check.Range("analyzer.peak", k, a.peak[k], 0.0, 1.0);
    check.Range("analyzer.peakPower", k, a.peakPower[k], 0.0, 1.0);
    check.Range("analyzer.peakTrail", k, a.peakTrail[k], 0.0, 1.0);
  }
  for (int i = 0; i < 3; ++i) {
    check.Range("analyzer.smoothness", i, a.smoothness[i], 0.0, 1.0);
    check.Range("analyzer.smoothnessAvg", i, a.smoothnessAvg[i], 0.0, 1.0);
  }
  for (int i = 0; i < 4; ++i) {
    check.Range("analyzer.splitPoint", i, a.splitPoint[i], 0.0, 1.0);
    check.Range("analyzer.splitPointAvg", i, a.splitPointAvg[i], 0.0, 1.0);
    check.Range("analyzer.dominantBin", i, a.dominantBin[i], 0.0, 1.0);
    check.Range("analyzer.dominantBinAvg", i, a.dominantBinAvg[i], 0.0, 1.0);
    check.Range("analyzer.levelSpread", i, a.levelSpread[i], 0.0, 1.0);
    check.Range("analyzer.levelSpreadAvg", i, a.levelSpreadAvg[i], 0.0, 1.0);
  }
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      // Both channels share one flat index: dividing a reported index by SpectrumBins gives the
      // channel, and the remainder is the bin.
      check.Range("analyzer.binPeak", ch * SpectrumBins + bin, a.binPeak[ch][bin], 0.0, 255.0);
      check.Range("analyzer.binRise", ch * SpectrumBins + bin, a.binRise[ch][bin], 0.0, 255.0);
    }
  }
}

void CheckDriver(RangeCheck& check) {
  const FrameDriver& d = TheFrameDriver;
  check.Range("clock.ticks", d.clock.ticks, 0, 249);
  check.Range("clock.tickTarget", d.clock.tickTarget, 0, 249);
  check.Range("clock.lastReading", d.clock.lastReading, 0, 999);
  // Range includes both ends, so a phase that rounds up to exactly 1 passes.
  check.Range("phases.mainPhase", d.phases.mainPhase, 0.0, 1.0);
  check.Range("phases.travelPhase", d.phases.travelPhase, 0.0, 1.0);
  check.Range("phases.shapePhase", d.phases.shapePhase, 0.0, 1.0);
  check.Range("camera.warmUp", d.camera.warmUp, 0.0, 1.0);
  check.Range("camera.drive", d.camera.drive, 0.0, 2.0);
  check.Range("camera.roll", d.camera.roll, -1.0, 1.0);
  check.OneOf("camera.rollKick", -1, static_cast<int32_t>(d.camera.rollKick), 2);
  check.Range("camera.rollKick", d.camera.rollKick, 0.0, 1.0);
  // The wobble follows targets of at most 60 x 16.8 x 0.42 x 2 x 0.008 and
  // 50 x 16.8 x 0.42 x 2 x 0.015.
  check.Range("camera.wobbleX", d.camera.wobbleX, -7.0, 7.0);
  // The two products come to about 6.77 and 10.58, so the bounds 7 and 11 leave a little room for
  // rounding.
  check.Range("camera.wobbleY", d.camera.wobbleY, -11.0, 11.0);
  check.OneOf("camera.LowDriveFlag", -1, d.camera.LowDriveFlag, 2);
}

void CheckTunnel(RangeCheck& check) {
  const Tunnel& t = TheTunnel;
  // Rings are at most 2.5 x 42 apart, the chain fourteen rings long.
  constexpr double Reach = 4000.0;
  check.Range("tunnel.travel", t.travel, 0.0, 1.0);
  for (int i = 0; i < TunnelRings; ++i) {
    const TunnelSection& s = t.sections[i];
    // Fourteen rings at most 105 apart span at most 1470, so Reach is more than twice what the
    // chain can need and catches runaway positions, not small errors.
    CheckVector(check, "tunnel.sections.position", i, s.position, Reach);
    check.Range("tunnel.sections.|up|", i, Length(s.up), 0.999, 1.001);
    check.Range("tunnel.sections.|right|", i, Length(s.right), 0.999, 1.001);
    check.Range("tunnel.sections.|forward|", i, Length(s.forward), 0.999, 1.001);
    // Each vector is normalised on its own; the frame must stay square.
    check.Range("tunnel.sections.up.right", i, Dot(s.up, s.right), -0.01, 0.01);
    check.Range("tunnel.sections.up.forward", i, Dot(s.up, s.forward), -0.01, 0.01);
    check.Range("tunnel.sections.right.forward", i, Dot(s.right, s.forward), -0.01, 0.01);
    check.Range("tunnel.sections.radiusScale", i, s.radiusScale, 3.0, 25.0);
    for (int p = 0; p < ProfileSamples; ++p) {
      // The flat index counts samples ring by ring: a reported index divided by ProfileSamples
      // gives the ring, and the remainder is the sample.
      check.Range("tunnel.sections.profile", i * ProfileSamples + p, s.profile[p], 0.1, 4.0);
    }
    check.Range("tunnel.sections.offsetX", i, s.offsetX, -10.0, 10.0);
    check.Range("tunnel.sections.offsetY", i, s.offsetY, -10.0, 10.0);
  }
  for (int v = 0; v < MeshVertices; ++v) {
    CheckVector(check, "tunnel.MeshPoints", v, t.MeshPoints[v], Reach);
    // Projected values get no bounds, only the test that rules out NaN and infinity.
    check.Finite("tunnel.ProjectedGrid.sx", v, t.ProjectedGrid[v].sx);
    check.Finite("tunnel.ProjectedGrid.sy", v, t.ProjectedGrid[v].sy);
    check.Finite("tunnel.ProjectedGrid.depth", v, t.ProjectedGrid[v].depth);
  }
}

void CheckColoring(RangeCheck& check) {
  const MeshColoring& c = TheMeshColoring;
  for (int i = 0; i < 3; ++i) {
    check.Range("coloring.palette.r", i, c.palette.colors[i].r, 0.0, 255.0);
    check.Range("coloring.palette.g", i, c.palette.colors[i].g, 0.0, 255.0);
    check.Range("coloring.palette.b", i, c.palette.colors[i].b, 0.0, 255.0);
  }
  check.Holds("coloring.fromScheme", IsTableScheme(c.fromScheme), "a scheme of the table");
  check.Holds("coloring.toScheme", IsTableScheme(c.toScheme), "a scheme of the table");
  check.Range("coloring.schemeFade", c.schemeFade, 0.0, 1.0);
  check.Range("coloring.palette1Gain", c.palette1Gain, 0.0, 1.0);
  check.Range("coloring.pulseMix", c.pulseMix, 0.0, 1.0);
  check.Range("coloring.stripeSwing", c.stripeSwing, 0.0, 1.0);
  check.Range("coloring.paletteDrift", c.paletteDrift, 0.0, 1.0);
  for (int i = 0; i < MeshSlices; ++i) check.Range("coloring.ColumnRamp", i, c.ColumnRamp[i], 0, 1);
  for (int i = 0; i < MeshVertices; ++i) {
    check.OneOf("coloring.TrailMask", i, c.TrailMask[i], 2);
    check.OneOf("coloring.CellPick", i, c.CellPick[i], 3);
  }
  for (int i = 0; i < ColorLayers * MeshVertices; ++i) {
    // Packed 0x00RRGGBB: the top byte carries no colour.
    check.OneOf("coloring.colorGrid top byte", i, static_cast<int32_t>(c.colorGrid.cells[i] >> 24),
                1);
  }
  check.OneOf("coloring.SchemeColumnFlag", -1, c.SchemeColumnFlag, 2);
}

// Compares addresses, so an equal copy of a table pattern would not pass.
bool IsTablePattern(const WirePattern* pattern) {
  for (const auto& row : PatternTable) {
    for (const WirePattern* entry : row) {
      if (entry == pattern) return true;
    }
  }
  return false;
}

void CheckPatterns(RangeCheck& check) {
  const PatternSelector& p = ThePatternSelector;
  check.Holds("patterns.fromPattern", IsTablePattern(p.fromPattern), "a pattern of the table");
  check.Holds("patterns.toPattern", IsTablePattern(p.toPattern), "a pattern of the table");
  // Reset to 0 once a step takes it past 1.
  check.Range("patterns.patternClock", p.patternClock, 0.0, 1.0);
  check.Range("patterns.patternLevel", p.patternLevel, 0, 255);
  check.Range("patterns.patternPhase", p.patternPhase, 0.0, 1.0);
  check.OneOf("patterns.PatternRowFlag", -1, p.PatternRowFlag, 2);
  check.OneOf("patterns.PatternGroupFlag", -1, p.PatternGroupFlag, 2);
}

// The states each machine moves through, as a mask of OverlayState bits.
constexpr uint32_t Bit(OverlayState s) { return 1u << s; }
// One set of allowed states for each kind of machine. A state that is valid for OverlayState but
// foreign to the machine is therefore still reported, for example Arming in one that only fades.
constexpr uint32_t FadeStates = Bit(Idle) | Bit(Rising) | Bit(On) | Bit(Falling);
constexpr uint32_t WrapStates = Bit(Idle) | Bit(On);
constexpr uint32_t HalfPhaseStates = Bit(Idle) | Bit(Arming) | Bit(On) | Bit(Disarming);
// The union of the fade and the half-phase states, six in all.
constexpr uint32_t SweepStates = FadeStates | Bit(Arming) | Bit(Disarming);

void CheckState(RangeCheck& check, const char* name, int32_t state, uint32_t allowed) {
  // The range test must come first: shifting by a negative count or by 32 and more is undefined,
  // and && stops before the shift. The shift binds tighter than &, so this reads bit number state
  // of the mask.
  const bool ok = state >= 0 && state < 32 && (allowed >> state & 1u) != 0;
  check.Holds(name, ok, "a state its machine uses");
}

// A template because the machines may differ in type; it needs no more than a state and a fade
// member. Both findings carry the same name but differ in wording: a bad state "is not a state its
// machine uses", a bad fade prints its value.
template <typename Machine>
void CheckFade(RangeCheck& check, const char* name, const Machine& m) {
  CheckState(check, name, m.state, FadeStates);
  check.Range(name, m.fade, 0.0, 1.0);
}

void CheckOverlays(RangeCheck& check) {
  const OverlayObjects& o = TheOverlayObjects;
  CheckFade(check, "overlays.cometStreaks.machine", o.cometStreaks.machine);
  CheckFade(check, "overlays.paletteOrbs.machine", o.paletteOrbs.machine);
  CheckFade(check, "overlays.sparkField.machine", o.sparkField.machine);
  CheckFade(check, "overlays.zigzagRails.machine", o.zigzagRails.machine);
  CheckFade(check, "overlays.wallBlocks.machine", o.wallBlocks.machine);
  CheckFade(check, "overlays.gridPatches.machine", o.gridPatches.machine);
  CheckState(check, "overlays.helixDots.machine.state", o.helixDots.machine.state, SweepStates);
  check.Range("overlays.helixDots.machine.previousPhase", o.helixDots.machine.previousPhase, 0, 1);
  CheckState(check, "overlays.ringGate.machine.state", o.ringGate.machine.state, WrapStates);
  check.Range("overlays.ringGate.machine.previousPhase", o.ringGate.machine.previousPhase, 0, 1);
  CheckState(check, "overlays.haloRings.machine.state", o.haloRings.machine.state, HalfPhaseStates);
  check.Range("overlays.haloRings.machine.previousPhase", o.haloRings.machine.previousPhase, 0, 1);
  // This machine goes through the fade states but is measured by progress, so CheckFade does not
  // fit it.
  CheckState(check, "overlays.tumblingOctahedra.machine.state", o.tumblingOctahedra.machine.state,
             FadeStates);
  // A flight ends on the step that takes it past 1.
  check.Range("overlays.tumblingOctahedra.machine.progress", o.tumblingOctahedra.machine.progress,
              0.0, 1.0 + 0.0006);

  check.Range("overlays.paletteOrbs.wobblePhase", o.paletteOrbs.wobblePhase, 0.0, 1.0);
  check.Range("overlays.paletteOrbs.driftPhase", o.paletteOrbs.driftPhase, 0.0, 1.0);
  check.Range("overlays.tumblingOctahedra.spinPhase", o.tumblingOctahedra.spinPhase, 0.0, 1.0);
  // Read only modulo 1, so kept to their fraction for full precision.
  check.Range("overlays.sparkField.flowPhase", o.sparkField.flowPhase, 0.0, 1.0);
  check.Range("overlays.tumblingOctahedra.pathPhase", o.tumblingOctahedra.pathPhase, 0.0, 1.0);
  check.Range("overlays.gridPatches.wanderPhase", o.gridPatches.wanderPhase, 0.0, 1.0);
  // level[1] x 1.4 - 0.1 and (peak[6] + 0.3) x 3.5 (0 before the first sweep).
  check.Range("overlays.haloRings.spread", o.haloRings.spread, -0.1 - 1e-6, 1.3 + 1e-6);
  // With levels and peaks in 0..1 the spread runs from -0.1 to 1.3, and the size factor reaches
  // 1.3 x 3.5 = 4.55. The 1e-6 absorbs rounding at the ends. Once a sweep has set it the factor is
  // at least 0.3 x 3.5 = 1.05, but the 0 from before that must pass too.
  check.Range("overlays.helixDots.sizeFactor", o.helixDots.sizeFactor, 0.0, 4.55 + 1e-6);

  // The layouts drawn at load stay as they were drawn.
  for (int i = 0; i < SparkCount; ++i) {
    check.Range("overlays.sparkField.angle", i, o.sparkField.angle[i], 0.0, 1.0);
    check.Range("overlays.sparkField.along", i, o.sparkField.along[i], 0.0, 1.0);
  }
  for (int i = 0; i < OrbCount; ++i) {
    check.Range("overlays.paletteOrbs.angleBase", i, o.paletteOrbs.angleBase[i], 0.0, 1.0);
    check.Range("overlays.paletteOrbs.radiusBase", i, o.paletteOrbs.radiusBase[i], 0.6, 0.9);
    check.Range("overlays.paletteOrbs.alongOffset", i, o.paletteOrbs.alongOffset[i], 0.0, 1.0);
  }
  for (int i = 0; i < CometCount; ++i) {
    check.Range("overlays.cometStreaks.angle", i, o.cometStreaks.angle[i], 0.0, 1.0);
    check.Range("overlays.cometStreaks.radius", i, o.cometStreaks.radius[i], 0.25, 1.0);
    // Equal bounds make this a test for equality. It can be exact because a small multiple of
    // 1/128 has no rounding error in binary: comet 3 must stand at 0.0234375.
    check.Range("overlays.cometStreaks.along", i, o.cometStreaks.along[i], i / 128.0, i / 128.0);
  }

  check.OneOf("director.MidBandFlag", -1, TheOverlayDirector.MidBandFlag, 2);
  check.OneOf("director.OverlayQuietFlag", -1, TheOverlayDirector.OverlayQuietFlag, 2);
}

// ---------------------------------------------------------------- a window

constexpr int OverlayCount = 10;
// EmptyWindow sizes a window's lists from OverlayNames and OverlayPhaseNames, while Account
// indexes them up to these two counts. Adding an overlay or a phase means changing the count, the
// name list and the array in Observe together, and for a phase OverlayPhaseSteps as well.
constexpr int OverlayPhaseCount = 6;

// What Account compares between two neighbouring frames. The scheme and the pattern are kept as
// pointers, since only a change of identity matters.
struct Observed {
  ColorScheme toScheme = nullptr;
  const WirePattern* toPattern = nullptr;
  FramePhases phases;
  int32_t states[OverlayCount] = {};
  double overlayPhases[OverlayPhaseCount] = {};
};

// Copies the values out of the live components, so the snapshot stays as it was while the next
// frame changes them. The order of the states must match OverlayNames and that of the phases
// OverlayPhaseNames, or changes are reported under the wrong name.
Observed Observe() {
  Observed o;
  o.toScheme = TheMeshColoring.toScheme;
  o.toPattern = ThePatternSelector.toPattern;
  o.phases = TheFrameDriver.phases;
  const OverlayObjects& v = TheOverlayObjects;
  const int32_t states[OverlayCount] = {
      v.sparkField.machine.state,  v.paletteOrbs.machine.state, v.cometStreaks.machine.state,
      v.zigzagRails.machine.state, v.helixDots.machine.state,   v.ringGate.machine.state,
      v.wallBlocks.machine.state,  v.gridPatches.machine.state, v.tumblingOctahedra.machine.state,
      v.haloRings.machine.state};
  std::copy(std::begin(states), std::end(states), o.states);
  const double phases[OverlayPhaseCount] = {
      v.sparkField.flowPhase,    v.tumblingOctahedra.pathPhase, v.gridPatches.wanderPhase,
      v.paletteOrbs.wobblePhase, v.paletteOrbs.driftPhase,      v.tumblingOctahedra.spinPhase};
  std::copy(std::begin(phases), std::end(phases), o.overlayPhases);
  return o;
}

// Per tick, as the director's tick asks with the analyser as this frame's
// analyser ticks left it (the order of OverlayPhaseNames).
void OverlayPhaseSteps(double (&steps)[OverlayPhaseCount]) {
  // The levels and peaks are read after the frame, so one set of steps stands for all of its
  // ticks.
  const float* level = TheSpectrumAnalyzer.level;
  const float* peak = TheSpectrumAnalyzer.peak;
  // Positive only for a peak above about 0.171. Below that the step is held at 0 and the flow
  // stands still; at a peak of 1 it is 1.8 x 0.008 = 0.0144 of a turn per tick.
  const double midDrive = (static_cast<double>(peak[2]) + 1.0) * peak[2] - 0.2f;
  steps[0] = (midDrive > 0.0 ? midDrive : 0.0) * 0.008f;
  steps[1] = static_cast<double>(peak[4]) * 0.0005f;
  // Does not depend on the music, so this phase is expected to advance even in silence.
  steps[2] = 0.00003f;
  steps[3] = (static_cast<double>(level[0]) + 0.3f) * 0.0004f;
  steps[4] = (static_cast<double>(peak[1]) + 0.5f) * 0.0015f;
  // Negative when peak[9] is above peak[8]: the spin then runs backwards, which MotionError::Add
  // handles by wrapping the sum.
  steps[5] = (static_cast<double>(peak[8]) - peak[9]) * 0.015f;
}

// Windows must be made here: a plain Window would not have its lists sized to the names, and
// Account and CheckStillMoving index them without a check.
Window EmptyWindow() {
  Window w;
  w.overlayChanges.assign(OverlayNames().size(), 0);
  w.overlayPhases.assign(OverlayPhaseNames().size(), MotionError{});
  return w;
}

// One frame's motion against what its ticks asked for.
void Account(Window& w, const Observed& before, const Observed& after, int32_t ticks) {
  ++w.frames;
  if (after.toScheme != before.toScheme) ++w.schemeChanges;
  if (after.toPattern != before.toPattern) ++w.patternChanges;
  w.travelMotion += TurnDistance(before.phases.travelPhase, after.phases.travelPhase);
  w.mainMotion += TurnDistance(before.phases.mainPhase, after.phases.mainPhase);
  w.shapeMotion += TurnDistance(before.phases.shapePhase, after.phases.shapePhase);
  w.mainPhase.Add(before.phases.mainPhase, after.phases.mainPhase,
                  ticks * static_cast<double>(0.00004f));
  // At a drive of 1 a tick moves the tunnel 0.002 x 12 x 0.1 = 0.0024 of a turn, so 3 ticks at the
  // full drive of 2 give 0.0144. The drive is the one the frame ended with.
  w.travelPhase.Add(
      before.phases.travelPhase, after.phases.travelPhase,
      ticks * (TheFrameDriver.camera.drive * static_cast<double>(0.002f) * 12.0 * 0.1f));
  for (int k = 0; k < OverlayCount; ++k) {
    // Compares the state at the ends of the frame, so a machine that leaves a state and returns
    // within one frame is not counted.
    if (after.states[k] != before.states[k]) ++w.overlayChanges[k];
  }
  double steps[OverlayPhaseCount];
  OverlayPhaseSteps(steps);
  for (int k = 0; k < OverlayPhaseCount; ++k) {
    w.overlayPhases[k].Add(before.overlayPhases[k], after.overlayPhases[k], ticks * steps[k]);
  }
}

// The counts and errors belong to the window passed in, while violations is the total since the
// start of the run.
void Describe(std::FILE* out, double hours, double realSeconds, int64_t violations,
              const Window& w) {
  std::fprintf(
      out,
      "%7.2f h  real %8.1f s  frames %9lld  lit %9lld  mesh changed %lld/%lld  patterns %lld  "
      "schemes %lld  phase error main %.1e travel %.1e",
      hours, realSeconds, static_cast<long long>(w.frames), static_cast<long long>(w.litFrames),
      static_cast<long long>(w.meshChanges), static_cast<long long>(w.meshChecks),
      static_cast<long long>(w.patternChanges), static_cast<long long>(w.schemeChanges),
      w.mainPhase.worst, w.travelPhase.worst);
  const std::vector<std::string> phases = OverlayPhaseNames();
  for (size_t i = 0; i < phases.size(); ++i) {
    std::fprintf(out, " %s %.1e", phases[i].c_str(), w.overlayPhases[i].worst);
  }
  const std::vector<std::string> overlays = OverlayNames();
  if (!overlays.empty()) std::fprintf(out, "  state changes");
  for (size_t i = 0; i < overlays.size(); ++i) {
    std::fprintf(out, " %s %lld", overlays[i].c_str(), static_cast<long long>(w.overlayChanges[i]));
  }
  std::fprintf(out, "  violations %lld\n", static_cast<long long>(violations));
  // Flushed line by line so that a long run can be followed while it goes on, even when the output
  // is a file or a pipe.
  std::fflush(out);
}

}  // namespace

// ---------------------------------------------------------------- music

const char* PassageName(Passage passage) {
  // Indexed by the enumerator's value, so the names must stand in the order in which Passage
  // declares its kinds.
  static const char* const names[PassageKinds] = {"quiet",        "loud",      "bass-heavy",
                                                  "treble-heavy", "left only", "right only",
                                                  "noisy",        "tonal",     "silence"};
  return names[static_cast<int>(passage)];
}

// The seed is the whole source of variation: the same seed gives the same passages and spectra.
// The order starts unshuffled and is mixed when StartPassage runs past its end.
SyntheticMusic::SyntheticMusic(uint64_t seed) : state_(seed) {
  for (int i = 0; i < PassageKinds; ++i) order_[i] = static_cast<Passage>(i);
}

double SyntheticMusic::Uniform() {
  // 64-bit linear congruential steps; the top 53 bits as the fraction.
  state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
  // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly, and the divisor is 2^53.
  // The result can be 0 but never 1, which the shuffle needs to stay inside its array.
  return static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
}

// Works through a shuffled list of the kinds, so each one comes up once per round and none is
// missing for long. The same kind can still play twice running where two rounds meet.
void SyntheticMusic::StartPassage() {
  if (++current_ >= PassageKinds) {
    current_ = 0;
    for (int i = PassageKinds - 1; i > 0; --i) {
      // A Fisher-Yates shuffle: j falls in 0..i because Uniform stays below 1. For i = 8 a draw of
      // 0.5 gives 4.5, cut to 4.
      const int j = static_cast<int>(Uniform() * (i + 1));
      const Passage swap = order_[i];
      order_[i] = order_[j];
      order_[j] = swap;
    }
  }
  // Chosen after the index and order have moved on, so the length suits the new passage. Silence
  // lasts 3 to 8 seconds, 180 to 480 frames; the other kinds last 8 to 40 seconds, 480 to 2400
  // frames.
  const double seconds =
      passage() == Passage::Silence ? 3.0 + 5.0 * Uniform() : 8.0 + 32.0 * Uniform();
  framesLeft_ = static_cast<int64_t>(seconds * FramesPerSecond);
  frameInPassage_ = 0;
  // In bins, from 10 to 210. The tonal passage sways each pitch by up to 12 either way, so a
  // centre can slip just below bin 0, where only the flank of its peak remains.
  for (double& p : pitch_) p = 10.0 + 200.0 * Uniform();
  // How ragged neighbouring bins are: the spectrum's smoothness picks the
  // wire pattern and the colour scheme, so it varies from passage to passage.
  roughness_[0] = Uniform();
  // The first value covers the bins below 50 and this one the rest, so the two parts of the
  // spectrum can differ in raggedness.
  roughness_[1] = Uniform();
}

// Overwrites each bin of both channels, so nothing of the previous spectrum remains. Calls must
// follow the order of the frames, because passage, time and random state advance with each one.
void SyntheticMusic::NextFrame(AudioFrame& frame) {
  if (framesLeft_ <= 0) StartPassage();
  --framesLeft_;
  const double t = static_cast<double>(frameInPassage_++) / FramesPerSecond;

  // A kick every half second and a hat every quarter, for the onsets.
  const double kick = std::exp(-10.0 * std::fmod(t, 0.5));
  // Shifted by an eighth of a second so that hats fall between the kicks: kicks start at 0 and 0.5
  // s, hats at 0.125, 0.375 and 0.625 s. A kick has decayed to about 0.007 when the next begins.
  const double hat = std::exp(-25.0 * std::fmod(t + 0.125, 0.25));
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      const double x = bin / 255.0;
      // Up to 60 % of the bins left out: an empty bin beside a full one is
      // as ragged as a spectrum gets.
      const double rough = roughness_[bin < 50 ? 0 : 1];
      // A roughness of 0.5 empties a bin with probability 0.3, and 0 empties none. The bins that
      // remain vary between 0.8 and 1.2 times their level. The second draw happens only for those,
      // so the roughness also shifts the random sequence that follows.
      const double jitter = Uniform() < 0.6 * rough ? 0.0 : 0.8 + 0.4 * Uniform();
      double v = 0.0;
      switch (passage()) {
        case Passage::Quiet:
          v = (18.0 + 6.0 * std::sin(t * 0.9 + x * 5.0)) * (1.0 - 0.6 * x) * jitter;
          break;
        case Passage::Loud:
          v = (150.0 + 100.0 * kick) * (1.0 - 0.5 * x) * jitter;
          break;
        case Passage::BassHeavy:
          v = (bin < 40 ? 220.0 * (0.5 + 0.5 * kick) : 12.0 * (1.0 - x)) * jitter;
          break;
        case Passage::TrebleHeavy:
          v = (bin > 100 ? 90.0 + 120.0 * hat : 8.0) * jitter;
          break;
        case Passage::LeftOnly:
        case Passage::RightOnly: {
          const int live = passage() == Passage::LeftOnly ? 0 : 1;
          // Groups of eight bins follow the kick and the hat in turn, so both rhythms appear
          // across the whole spectrum. The other channel is exactly 0, not just faint.
          v = ch == live ? (60.0 + 160.0 * (bin % 16 < 8 ? kick : hat)) * (1.0 - 0.4 * x) * jitter
                         : 0.0;
          break;
        }
        case Passage::Noisy:
          // Drawn afresh for each bin and frame without the jitter, so neighbouring bins and
          // successive frames are unrelated.
          v = 255.0 * Uniform();
          break;
        case Passage::Tonal:
          // Four bell-shaped peaks that sway at different speeds; 2.5 bins from its centre a peak
          // has fallen from 230 to about 85. Peaks that overlap add up and may pass 255. Without
          // jitter the two channels are identical.
          for (int p = 0; p < 4; ++p) {
            const double centre = pitch_[p] + 12.0 * std::sin(t * 0.4 * (p + 1));
            const double d = (bin - centre) / 2.5;
            v += 230.0 * std::exp(-d * d);
          }
          break;
        case Passage::Silence:
          v = 0.0;
          break;
      }
      // v is the level after the analyser's tilt toward the high bins
      // (x (bin + 8) / 16); undone here so that the treble is not pinned at
      // 255 and its onsets still show.
      const double byte = v * 16.0 / (bin + 8);
      // The factor is 2 at bin 0, 1 at bin 8 and 1/16 at bin 248, where a level of 220 becomes
      // 13.75 and is stored as 13. The clamp has to come before the cast, since converting a
      // double outside the range of uint8_t is undefined.
      frame.spectrum[ch][bin] = static_cast<uint8_t>(byte < 0.0     ? 0.0
                                                     : byte > 255.0 ? 255.0
                                                                    : byte);
    }
  }
}

// ---------------------------------------------------------------- checks

void RangeCheck::Report(const char* name, int index, double value, const char* expected) {
  // The count goes on after the twentieth message, so one value that fails at each check cannot
  // fill memory, and the total remains true. A negative index marks a single value and is left out
  // of the text.
  ++violations;
  if (firstFindings.size() >= 20) return;
  char text[256];
  if (index >= 0) {
    std::snprintf(text, sizeof text, "frame %lld: %s[%d] = %.9g, expected %s",
                  static_cast<long long>(frame), name, index, value, expected);
  } else {
    std::snprintf(text, sizeof text, "frame %lld: %s = %.9g, expected %s",
                  static_cast<long long>(frame), name, value, expected);
  }
  firstFindings.emplace_back(text);
}

void RangeCheck::Range(const char* name, int index, double value, double lo, double hi) {
  // NaN would fail the comparisons as well; the finiteness test also rejects an infinity whatever
  // the bounds. A finding shows the value to nine digits but the bounds to six, so a bound of
  // 4.550001 reads as 4.55.
  if (std::isfinite(value) && value >= lo && value <= hi) return;
  char expected[96];
  std::snprintf(expected, sizeof expected, "%g..%g", lo, hi);
  Report(name, index, value, expected);
}

void RangeCheck::Finite(const char* name, int index, double value) {
  if (!std::isfinite(value)) Report(name, index, value, "a finite value");
}

// For conditions with no number worth printing. It shares the violation count and the limit of
// twenty messages with Report.
void RangeCheck::Holds(const char* name, bool ok, const char* expected) {
  if (ok) return;
  ++violations;
  if (firstFindings.size() >= 20) return;
  char text[256];
  std::snprintf(text, sizeof text, "frame %lld: %s is not %s", static_cast<long long>(frame), name,
                expected);
  firstFindings.emplace_back(text);
}

// Takes a count and not a highest value: 2 allows 0 and 1, and a count of 1 demands exactly 0.
void RangeCheck::OneOf(const char* name, int index, int32_t value, int32_t count) {
  if (value >= 0 && value < count) return;
  char expected[64];
  std::snprintf(expected, sizeof expected, "0..%d", count - 1);
  Report(name, index, value, expected);
}

// Reads the components without changing them, so the interval between checks has no effect on what
// is drawn. The caller sets check.frame first, because the messages quote it.
void CheckComponents(RangeCheck& check) {
  CheckDriver(check);
  CheckAnalyzer(check);
  CheckTunnel(check);
  CheckColoring(check);
  CheckPatterns(check);
  CheckOverlays(check);
}

// Each frame starts again from the measured phase, so errors do not add up and worst is the
// largest miss of a single frame. From 0.9999 a step of 0.00012 leads to 1.00002, wrapped to
// 0.00002, and the measured value is compared with that the short way round.
void MotionError::Add(double before, double after, double expected) {
  ++frames;
  const double error = TurnDistance(Wrapped(before + expected), after);
  if (error > worst) worst = error;
}

// The order is shared with the phases array in Observe and the steps in OverlayPhaseSteps.
std::vector<std::string> OverlayPhaseNames() {
  return {"flow", "path", "wander", "wobble", "drift", "spin"};
}

// The order is shared with the states array in Observe.
std::vector<std::string> OverlayNames() {
  return {"sparks", "orbs",   "comets",  "rails",     "helix",
          "gate",   "blocks", "patches", "octahedra", "halos"};
}

// Main, travel and shape motion are demanded outright. Lit pixels, scheme and pattern changes and
// overlay states are demanded only if the first stretch showed them, so a run too short for an
// event is not blamed for lacking it. Problems are appended, leaving earlier entries in place.
void CheckStillMoving(const Window& first, const Window& last, std::vector<std::string>& problems) {
  auto need = [&problems](bool ok, const std::string& what) {
    if (!ok) problems.push_back("at the end: " + what);
  };
  need(last.frames > 0, "no frames");
  const double frames = static_cast<double>(last.frames);
  // At 3 ticks a frame the main phase moves 0.00012 per frame.
  need(last.mainMotion > 0.9 * 0.00012 * frames,
       Format("main phase moved only %g", last.mainMotion));
  need(last.travelMotion > 0.0, "the travel phase stood still");
  need(last.shapeMotion > 0.0, "the shape phase stood still");
  // Nine tenths in whole numbers: 9 changes in 10 checks pass, 8 do not. With no checks at all
  // both sides are 0 and the condition holds.
  need(last.meshChanges * 10 >= last.meshChecks * 9,
       Format("the mesh changed at only %g of %g checks", static_cast<double>(last.meshChanges),
              static_cast<double>(last.meshChecks)));
  // At least half of the last stretch must be lit, unless less than half of the first one was.
  need(last.litFrames * 2 >= last.frames || first.litFrames * 2 < first.frames,
       Format("only %g of %g frames lit a pixel", static_cast<double>(last.litFrames), frames));
  need(last.schemeChanges > 0 || first.schemeChanges == 0, "no colour scheme change");
  need(last.patternChanges > 0 || first.patternChanges == 0, "no pattern change");
  need(last.mainPhase.worst <= MotionTolerance,
       Format("the main phase strays %g from its ticks", last.mainPhase.worst));
  need(last.travelPhase.worst <= MotionTolerance,
       Format("the travel phase strays %g from its ticks", last.travelPhase.worst));
  const std::vector<std::string> phases = OverlayPhaseNames();
  for (size_t i = 0; i < phases.size(); ++i) {
    need(last.overlayPhases[i].worst <= MotionTolerance,
         phases[i] + Format(" strays %g from its ticks", last.overlayPhases[i].worst));
  }
  const std::vector<std::string> overlays = OverlayNames();
  for (size_t i = 0; i < overlays.size(); ++i) {
    need(last.overlayChanges[i] > 0 || first.overlayChanges[i] == 0,
         overlays[i] + " changed state at the start but no longer does");
  }
}

// The order of the setup matters: the clock is set and installed before Initialize, and the first
// snapshot and mesh hash are taken after it, so that frame 0 already has something to be compared
// with.
Result Run(const Options& options, std::FILE* report) {
  const auto started = std::chrono::steady_clock::now();
  auto realSeconds = [&started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };

  Result result;
  // Widened before the multiplication so that the product is formed as size_t and cannot overflow
  // an int.
  std::vector<uint32_t> pixels(static_cast<size_t>(options.width) * options.height);
  AudioFrame frame{};
  SyntheticMusic music;
  RangeCheck check;

  // After 3600 frames of 50 ms per three the reading stands at 0xFFFFFFFF, and the next step of 16
  // takes it to 15.
  virtualMillis = 0xFFFFFFFFu - 60000u;
  clockStep = 0;
  SetMillisecondSource(&VirtualClock);
  Initialize();

  const auto totalFrames = static_cast<int64_t>(options.hours * 3600.0 * FramesPerSecond);
  auto reportFrames = static_cast<int64_t>(options.reportEveryHours * 3600.0 * FramesPerSecond);
  // An interval shorter than a frame would truncate to 0, and the remainder taken below would then
  // divide by zero.
  if (reportFrames < 1) reportFrames = 1;
  // The first and the last stretch compared for motion: half an hour of
  // play, or the whole run when it is shorter.
  const int64_t stretch = std::min<int64_t>(totalFrames, LivenessFrames);
  Window window = EmptyWindow();
  result.first = EmptyWindow();
  result.last = EmptyWindow();
  Observed before = Observe();
  uint64_t lastMeshHash = MeshHash();
  // Hold addresses, so their sizes at the end are the numbers of distinct targets seen after a
  // frame.
  std::set<const void*> patternsShown, schemesShown;

  for (int64_t i = 0; i < totalFrames; ++i) {
    music.NextFrame(frame);
    Render(pixels.data(), options.width, options.height, options.width, &frame);
    AdvanceVirtualClock();

    const Observed after = Observe();
    patternsShown.insert(after.toPattern);
    schemesShown.insert(reinterpret_cast<const void*>(after.toScheme));
    const bool inFirst = i < stretch;
    // The stretches overlap in runs shorter than an hour. At 45 minutes, 162000 frames, the last
    // one starts at frame 54000, and the frames up to 107999 count in both.
    const bool inLast = i >= totalFrames - stretch;
    const int32_t ticks = TheFrameDriver.clock.ticks;
    // Pixels are not cleared here between frames, so this tests whatever Render leaves in the
    // buffer.
    const bool lit = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; });
    for (Window* w :
         {&window, inFirst ? &result.first : nullptr, inLast ? &result.last : nullptr}) {
      // A null entry stands for a stretch this frame lies outside of.
      if (w == nullptr) continue;
      Account(*w, before, after, ticks);
      w->litFrames += lit ? 1 : 0;
    }
    before = after;

    // checkEveryFrames must not be 0. Counting from i + 1 puts the first check after that many
    // complete frames.
    if ((i + 1) % options.checkEveryFrames == 0) {
      check.frame = i + 1;
      CheckComponents(check);
      const uint64_t hash = MeshHash();
      // Measured from the previous check and not the previous frame, so a mesh counts as still
      // only if it is identical at both.
      const int64_t changed = hash != lastMeshHash ? 1 : 0;
      lastMeshHash = hash;
      for (Window* w :
           {&window, inFirst ? &result.first : nullptr, inLast ? &result.last : nullptr}) {
        if (w == nullptr) continue;
        ++w->meshChecks;
        w->meshChanges += changed;
      }
    }

    // The last frame closes the window even when it is not full, so the tail of the run is
    // reported too; if both conditions hold there is still just one line.
    if ((i + 1) % reportFrames == 0 || i + 1 == totalFrames) {
      if (report != nullptr) {
        Describe(report, (i + 1) / (3600.0 * FramesPerSecond), realSeconds(), check.violations,
                 window);
      }
      // Emptied whether or not a report was written, so each line covers its own interval only.
      window = EmptyWindow();
    }
  }
  SetMillisecondSource(nullptr);

  result.frames = totalFrames;
  result.violations = check.violations;
  // The range findings come first and CheckStillMoving adds its own after them, so the list can
  // grow beyond twenty.
  result.problems = check.firstFindings;
  CheckStillMoving(result.first, result.last, result.problems);
  result.realSeconds = realSeconds();
  result.patternsShown = static_cast<int>(patternsShown.size());
  result.schemesShown = static_cast<int>(schemesShown.size());
  return result;
}

}  // namespace orvalune::soak
