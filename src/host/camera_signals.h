// The camera-control signals: how fast the camera travels through the
// tunnel, when it rolls, how it sways, wobbles and flashes, and the two
// slower shaping values, all derived once per frame from the analyser as the
// previous frame left it.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"
#include "host/frame_phases.h"
#include "tunnel/tunnel.h"

namespace orvalune {

struct CameraSignals {
  float warmUp = 0.0f;    // +0.01 per frame up to 1; rolls wait for 0.9
  float drive = 0.0f;     // speed signal, 0..2
  float roll = 0.0f;      // roll ramp, -1..1; 0 while no roll runs
  float rollKick = 0.0f;  // 1 when the running roll was started by a large side difference
  float wobbleX = 0.0f;   // slowly smoothed camera offsets
  float wobbleY = 0.0f;
  int32_t LowDriveFlag = 0;  // 1 while the drive target is low; read by the overlays

  // The start values, set by Initialize.
  void SetStartValues();

  // Runs at the very start of every frame, before the clock.
  void AdvanceWarmUp();

  // The roll and the drive of this frame, and LowDriveFlag.  The travel and
  // shape phases follow them.
  void AdvanceRollAndDrive(const SpectrumAnalyzer& analyzer, int32_t ticks);

  // Smooths the wobble toward this frame's sway and returns the eleven
  // steering values of this frame's tunnel ticks, from the phases as they
  // have just advanced.  midBandFlag and overlayQuietFlag are the overlay
  // director's from the previous frame.
  TunnelControls Steer(const FramePhases& phases, const SpectrumAnalyzer& analyzer, int32_t ticks,
                       int32_t midBandFlag, int32_t overlayQuietFlag);
};

// Strength of the running roll's turn: ramps in over the first quarter of
// the roll and out over the last, carries the roll's direction, and is 0 for
// a roll that a small side difference started (those only twist the
// profile).
float RollEnvelope(float roll, float rollKick);

// From the balance of the low-mid band against the two above it: one of
// 3, 4.2, 8.4, 12.6 and 16.8.
float RingRadius(const SpectrumAnalyzer& analyzer);

// The two sway waves, 7 and 9 cycles per turn of the main phase.
struct SwayWaves {
  double s7 = 0.0;
  double s9 = 0.0;
};

SwayWaves SwayWavesAt(float mainPhase);

// While the overlays are quiet the camera sways along one axis only, the
// stronger of the two at this moment, with twice the swing.
SwayWaves QuietSwayWaves(SwayWaves waves);

}  // namespace orvalune
