#include "render/batch_progress.h"

#include <string>

namespace orvalune::player {

BatchProgress::BatchProgress(ProgressStyle style, std::FILE* out) : style_(style), out_(out) {}

void BatchProgress::Update(const BatchState& state) {
  if (style_ == ProgressStyle::Quiet) return;
  const auto now = Clock::now();
  // The first plain line waits for a first interval, as a single render's.
  const auto interval = style_ == ProgressStyle::Bar ? std::chrono::milliseconds(100)
                                                     : std::chrono::milliseconds(5000);
  if (now - lastShown_ < interval && (shown_ || style_ == ProgressStyle::Lines)) return;
  lastShown_ = now;

  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double fps = elapsed > 0.0 ? state.frames / elapsed : 0.0;
  const std::string left =
      state.share > 0.0 ? FormatDuration(elapsed * (1.0 - state.share) / state.share) : "?";
  char counts[200];
  std::snprintf(counts, sizeof counts, "%zu of %zu written, %zu failed, %zu rendering",
                state.written, state.files, state.failed, state.running);
  char rate[120];
  std::snprintf(rate, sizeof rate, "%3d%%  %.0f fps  %s left",
                static_cast<int>(state.share * 100.0), fps, left.c_str());
  if (style_ == ProgressStyle::Lines) {
    std::fprintf(out_, "orvalune: rendering: %s; %s\n", counts, rate);
    return;
  }
  constexpr int Width = 30;
  const int filled = static_cast<int>(state.share * Width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(Width - filled), '.');
  std::fprintf(out_, "\r\033[Krendering [%s] %s  %s", bar.c_str(), counts, rate);
  std::fflush(out_);
  shown_ = true;
}

void BatchProgress::Clear() {
  if (shown_) std::fprintf(out_, "\r\033[K");
  shown_ = false;
}

}  // namespace orvalune::player
