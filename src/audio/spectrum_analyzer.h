// The spectrum analyser: turns the host's two channels of 256 spectrum bytes
// into the slowly and quickly moving numbers every drawing component reads.
//
// Ten level channels share one index k in every ten-element array:
//   0..4  band energies of the tilted spectrum (both channels)
//   5..7  onsets (per-bin rises) in low, mid and high bins (both channels)
//   8     onsets of channel 1 only, 9 onsets of channel 0 only
#pragma once

#include <cstdint>

namespace orvalune {

inline constexpr int LevelChannels = 10;
inline constexpr int SpectrumBins = 256;

struct SpectrumAnalyzer {
  float silent = 0.0f;                  // 1 when the weighted spectrum is nearly empty
  float rawLevel[LevelChannels] = {};   // unnormalised levels
  float level[LevelChannels] = {};      // rawLevel / (4 x levelAverage), 0..1
  float peak[LevelChannels] = {};       // peak-hold of level, decays per tick
  float peakPower[LevelChannels] = {};  // slow mean of peak squared
  float peakTrail[LevelChannels] = {};  // follows peak at a limited rate
  float smoothness[3] = {};             // adjacent-bin similarity, shaped
  float splitPoint[4] = {};             // cumulative-energy split positions, shaped
  float dominantBin[4] = {};            // position of the loudest bin in a range
  float levelSpread[4] = {};            // shares of bins in level windows, shaped
  float smoothnessAvg[3] = {};
  float splitPointAvg[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float dominantBinAvg[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float levelSpreadAvg[4] = {};
  float binPeak[2][SpectrumBins] = {};             // held peak of weightedSpectrum per bin
  float binRise[2][SpectrumBins] = {};             // this frame's rise above binPeak
  uint8_t weightedSpectrum[2][SpectrumBins] = {};  // bytes tilted toward the high bins
  float levelAverage[LevelChannels] = {};          // long-run mean of rawLevel

  // Per-frame step: spectrum points at channel 0's 256 bins followed by
  // channel 1's.
  void Analyze(const uint8_t* spectrum);

  // Per-tick step.
  void Tick();
};

}  // namespace orvalune
