/*
 * Converts seconds to samples: at 44100 per second, 0.5 gives 22050.
 */
#include "frame_timeline.h"

#include <cmath>

namespace orvalune::player {

uint64_t SecondsToSamples(double seconds) {
  return static_cast<uint64_t>(std::llround(seconds * SampleRate));
}

}  // namespace orvalune::player
