// The built-in demo track: about two minutes of music synthesised in code,
// composed so that the flight walks through the visualiser's patterns,
// colour schemes and overlays.  Every sample is a function of its position
// alone (no oscillator or filter state), so any stretch of the track can be
// made without making what comes before it, and every run is identical.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "media/input/sample_source.h"

namespace orvalune::player {

struct DemoSection {
  std::string_view name;
  double start;  // seconds
};

// The sections in order; the track ends at DemoLengthSeconds.
const std::vector<DemoSection>& DemoSections();
inline constexpr double DemoLengthSeconds = 124.0;
uint64_t DemoLengthSamples();

// Each slot of about five seconds carries a tint: a bed of noise whose tilt
// and level steer how smooth the spectrum looks to the visualiser (and so
// which wire pattern comes next), and air and mids, washes of treble noise
// and of noise in the presence range, which shift the balance of the bands
// and the treble's smoothness that the colour schemes follow.
struct DemoTint {
  float bedTilt;   // gain from one octave of the bed to the next lower one
  float bedLevel;  // amplitude of the bed, 0 for none
  float airLevel;  // amplitude of the air, 0 for none
  float midLevel;  // amplitude of a band of noise from 1.5 to 7.5 kHz, 0 for none
};
inline constexpr int DemoSlotCount = 25;
std::span<const DemoTint> DemoTints();

// The stereo sample at position (left and right, -1..1), with the built-in
// tints or, when tuning the demo, others.
void DemoSample(uint64_t position, float& left, float& right);
void DemoSample(uint64_t position, float& left, float& right, std::span<const DemoTint> tints);

// The whole track as a source.
std::unique_ptr<SampleSource> OpenDemoTrack();

}  // namespace orvalune::player
