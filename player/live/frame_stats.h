// --stats: frames per second and the visualiser's time per frame, as one
// line per second of playing.
#pragma once

#include <string>

namespace orvalune::player {

class FrameStats {
 public:
  // Counts one frame that was shown at now (seconds on a steady clock) and
  // spent renderSeconds in the library's Render, at width x height pixels.
  // Returns the line for the last second once a second has passed since
  // the previous line (or the first frame), else an empty string.
  std::string Add(double now, double renderSeconds, int width, int height);
  // Counts a display refresh that showed the last frame again, as too
  // little time had passed for a new one; told in the line when there were any.
  void ShownAgain() { ++shownAgain_; }

 private:
  double since_ = -1.0;  // when the current second began; -1 before the first frame
  double last_ = 0.0;    // when the previous frame was shown
  int frames_ = 0, shownAgain_ = 0;
  double renderTotal_ = 0.0, renderWorst_ = 0.0, gapWorst_ = 0.0;
};

}  // namespace orvalune::player
