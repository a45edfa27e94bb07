// The built-in demo track: about two minutes of music synthesised in code,
// composed so that the flight walks through the visualiser's patterns,
// colour schemes and overlays.  Every sample is a function of its position
// alone (no oscillator or filter state), so any stretch of the track can be
// made without making what comes before it, and every run is identical.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sample_source.h"

namespace orvalune::player {

struct DemoSection {
  std::string_view name;
  double start;  // seconds
};

// The sections in order; the track ends at DemoLengthSeconds.
const std::vector<DemoSection>& DemoSections();
inline constexpr double DemoLengthSeconds = 124.0;
uint64_t DemoLengthSamples();

// The stereo sample at position (left and right, -1..1).
void DemoSample(uint64_t position, float& left, float& right);

// The whole track as a source.
std::unique_ptr<SampleSource> OpenDemoTrack();

}  // namespace orvalune::player
