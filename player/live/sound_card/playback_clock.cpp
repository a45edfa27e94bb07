/*
 * Advances an estimated position by elapsed time, then corrects it toward the reported one.
 */
#include "live/sound_card/playback_clock.h"

#include <cmath>

#include "media/input/sample_source.h"

namespace orvalune::player {

void PlaybackClock::Reset(double position) {
  position_ = position;
  timed_ = false;
}

double PlaybackClock::Update(double now, double reported, bool running) {
  if (running && timed_) position_ += (now - lastNow_) * SampleRate;
  // Noted while not running too, or resuming would add the whole pause at once.
  lastNow_ = now;
  timed_ = true;
  if (!running) return position_;
  const double difference = reported - position_;
  if (std::abs(difference) > SnapSamples) {
    position_ = reported;
  } else {
    // 1000 samples behind becomes 950.
    position_ += difference * Pull;
  }
  return position_;
}

}  // namespace orvalune::player
