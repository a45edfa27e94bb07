/*
 * Turns snapshots of a batch into progress text, as a redrawn bar or as plain lines. Update first
 * decides whether enough time has passed, then derives rate and time left from the time since
 * construction. It shares lastShown_ and shown_ with Clear, which erases the bar and lets the next
 * Update draw at once.
 */
#include "render/batch_progress.h"

#include <sys/ioctl.h>

#include <string>

namespace orvalune::player {

BatchProgress::BatchProgress(ProgressStyle style, std::FILE* out) : style_(style), out_(out) {}

void BatchProgress::Update(const BatchState& state) {
  if (style_ == ProgressStyle::Quiet) return;
  const auto now = Clock::now();
  // The first plain line waits for a first interval, as a single render's.
  const auto interval = style_ == ProgressStyle::Bar ? std::chrono::milliseconds(100)
                                                     : std::chrono::milliseconds(5000);
  // lastShown_ starts at construction, so plain lines wait 5 s for the first, while a bar not on
  // screen skips the wait.
  if (now - lastShown_ < interval && (shown_ || style_ == ProgressStyle::Lines)) return;
  lastShown_ = now;

  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double fps = elapsed > 0.0 ? state.frames / elapsed : 0.0;
  // Assumes a steady pace: 30 s at a share of 0.25 leaves 30 * 0.75 / 0.25 = 90 s.
  const std::string left =
      state.share > 0.0 ? FormatDuration(elapsed * (1.0 - state.share) / state.share) : "?";
  std::string counts = std::to_string(state.written) + " of " + std::to_string(state.files) +
                       " written, " + std::to_string(state.running) + " rendering";
  if (state.failed > 0) counts += ", " + std::to_string(state.failed) + " failed";
  char rate[120];
  std::snprintf(rate, sizeof rate, "%3d%%  %.0f fps  %s left",
                static_cast<int>(state.share * 100.0), fps, left.c_str());
  if (style_ == ProgressStyle::Lines) {
    std::fprintf(out_, "orvalune: rendering: %s; %s\n", counts.c_str(), rate);
    return;
  }
  constexpr int Width = 20;
  // Needs a share within 0..1, since above 1 the count of dots would go negative and wrap as
  // size_t.
  const int filled = static_cast<int>(state.share * Width);
  std::string line = "rendering [" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(Width - filled), '.') + "] " + counts + "  " +
                     rate;
  // Cut to the terminal's width, so that it is redrawn in place.
  winsize size{};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
      line.size() >= size.ws_col) {
    // One column stays free, 79 of 80, because \r cannot return to an earlier row once the line
    // wraps.
    line.resize(size.ws_col - 1u);
  }
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

void BatchProgress::Clear() {
  if (shown_) std::fprintf(out_, "\r\033[K");
  shown_ = false;
}

}  // namespace orvalune::player
