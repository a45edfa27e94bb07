// The overlay director: one audio condition per overlay, the ten overlays'
// per-tick updates and their draw calls in a fixed order, and the two flags
// it leaves for the next frame's camera signals.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "overlays/comet_streaks.h"
#include "overlays/grid_patches.h"
#include "overlays/halo_rings.h"
#include "overlays/helix_dots.h"
#include "overlays/overlay_context.h"
#include "overlays/palette_orbs.h"
#include "overlays/ring_gate.h"
#include "overlays/spark_field.h"
#include "overlays/tumbling_octahedra.h"
#include "overlays/wall_blocks.h"
#include "overlays/zigzag_rails.h"

namespace orvalune {

// The ten overlays.  Members are constructed in the order they are declared,
// so the three with random contents come first and draw their numbers in
// the order comets, orbs, sparks.
struct OverlayObjects {
  CometStreaks cometStreaks;
  PaletteOrbs paletteOrbs;
  SparkField sparkField;
  ZigzagRails zigzagRails;
  HelixDots helixDots;
  RingGate ringGate;
  WallBlocks wallBlocks;
  GridPatches gridPatches;
  TumblingOctahedra tumblingOctahedra;
  HaloRings haloRings;
};

// The other components' flags that tilt some of the conditions, each 0 or 1.
struct OverlayFlags {
  int32_t LowDriveFlag = 0;
  int32_t SchemeColumnFlag = 0;
  int32_t PatternRowFlag = 0;
  int32_t PatternGroupFlag = 0;
};

// The parts of the conditions that depend only on the analyser and the
// flags.  Nothing an overlay draws changes those, so they can be read once
// before the first overlay is drawn.
struct OverlayCues {
  bool fewMids = false;         // SparkField
  bool fewLows = false;         // PaletteOrbs
  bool fewHighs = false;        // CometStreaks
  bool trebleOnsets = false;    // ZigzagRails
  bool upperMids = false;       // HelixDots
  bool quietLowMids = false;    // RingGate
  bool lowMidPeaks = false;     // WallBlocks
  bool midBand = false;         // MidBandFlag
  bool fewLowMids = false;      // GridPatches
  bool trebleSwelling = false;  // TumblingOctahedra, besides the other overlays' states
};

OverlayCues ReadOverlayCues(const SpectrumAnalyzer& analyzer, const OverlayFlags& flags);

struct OverlayDirector {
  int32_t MidBandFlag = 0;
  int32_t OverlayQuietFlag = 0;

  // Per-tick step: the fades, flights and phases of all overlays.
  void Tick(OverlayObjects& overlays, const SpectrumAnalyzer& analyzer) const;

  // Per-frame step: the ten conditions and draw calls, then the two flags.
  void Draw(OverlayObjects& overlays, const OverlayFlags& flags, const OverlayContext& context);
};

}  // namespace orvalune
