// Which audio each video frame shows.  Frame n of a render that starts at
// sample position start is shown at start + n x 44100 / fps (rounded down),
// and its spectrum is taken from the 512 samples that end there.
#pragma once

#include <cstdint>

#include "sample_source.h"

namespace orvalune::player {

struct FrameTimeline {
  uint64_t start = 0;  // sample position of frame 0
  int fps = 60;

  uint64_t Position(uint64_t frame) const {
    return start + frame * static_cast<uint64_t>(SampleRate) / static_cast<uint64_t>(fps);
  }
  // The number of frames that cover samples start..end: every frame whose
  // time lies before end, so the video lasts at most one frame longer than
  // its audio.
  uint64_t FramesUntil(uint64_t end) const {
    if (end <= start) return 0;
    const uint64_t span = (end - start) * static_cast<uint64_t>(fps);
    return (span + SampleRate - 1) / SampleRate;
  }
};

// Seconds to a sample position, rounded to the nearest sample.
uint64_t SecondsToSamples(double seconds);

}  // namespace orvalune::player
