// Which sample is being heard right now, for the spectrum of each frame.
//
// The sound card only says how much it has taken from the queue, and that
// moves in steps of a device buffer (23 ms) while frames come every 16 ms,
// so taking it as it is would show some frames twice and skip others.  The
// clock instead runs on with the wall clock at the sample rate and is pulled
// gently toward what the device reports; a large difference (a seek, a
// stall, a device that stopped for a while) is taken over at once.
#pragma once

namespace orvalune::player {

class PlaybackClock {
 public:
  // Differences up to this many samples are evened out; larger ones are
  // taken over at once.  A little over two device buffers.
  static constexpr double SnapSamples = 4410.0;
  // The share of the difference made good per frame.
  static constexpr double Pull = 0.05;

  // Starts again at position, e.g. after a seek.
  void Reset(double position);

  // now: seconds on a steady clock.  reported: the position the device's
  // progress implies.  running: whether sound is playing (not paused, not
  // starved), so that time moves the position on.
  double Update(double now, double reported, bool running);

  double position() const { return position_; }

 private:
  double position_ = 0.0;
  double lastNow_ = 0.0;
  bool timed_ = false;  // whether lastNow_ holds a reading
};

}  // namespace orvalune::player
