#include "live/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvalune::player {

std::string FrameStats::Add(double now, double renderSeconds, int width, int height) {
  if (since_ < 0.0) {
    // The first frame only starts the count: the time before it was spent
    // opening the window, not showing frames.
    since_ = last_ = now;
    return "";
  }
  // The longest gap between two frames shows a stutter that the average
  // rate hides.
  gapWorst_ = std::max(gapWorst_, now - last_);
  last_ = now;
  ++frames_;
  renderTotal_ += renderSeconds;
  renderWorst_ = std::max(renderWorst_, renderSeconds);
  const double elapsed = now - since_;
  if (elapsed < 1.0) return "";

  char line[224];
  std::snprintf(line, sizeof line,
                "%.1f fps (longest gap %.1f ms), visualiser %.2f ms per frame (slowest %.2f), "
                "%dx%d",
                frames_ / elapsed, 1000.0 * gapWorst_, 1000.0 * renderTotal_ / frames_,
                1000.0 * renderWorst_, width, height);
  if (shownAgain_ > 0) {
    const size_t used = std::strlen(line);
    std::snprintf(line + used, sizeof line - used, ", %d refresh%s showed a frame again",
                  shownAgain_, shownAgain_ == 1 ? "" : "es");
  }
  since_ = now;
  frames_ = shownAgain_ = 0;
  renderTotal_ = renderWorst_ = gapWorst_ = 0.0;
  return line;
}

}  // namespace orvalune::player
