/*
 * Shows how far a job has got in two ways: as text on a FILE, and as machine-readable lines on a
 * descriptor named by the environment, if there is one. Update throttles the two separately;
 * Finish ends with a summary line and Abandon only wipes an unfinished bar. A drawn bar has no
 * newline, so barShown_ records that one is standing and must be erased before other text.
 */
#include "common/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvalune::player {

namespace {

int TakeProgressChannel() {
  const char* text = std::getenv(ProgressChannelVariable);
  if (text == nullptr) return -1;
  int descriptor = -1;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), descriptor);
  const bool whole = error == std::errc{} && *end == '\0';
  // Removed even when the value was malformed, so that child processes never inherit the variable.
  unsetenv(ProgressChannelVariable);
  // Standard streams are refused. The fcntl call also fails when the number is not an open
  // descriptor, and otherwise keeps the channel from leaking into programs started later.
  if (!whole || descriptor <= STDERR_FILENO || fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0) {
    return -1;
  }
  return descriptor;
}

// Before main, while the program has one thread.
const int progressChannel = TakeProgressChannel();

// The batch drops what its pipe cannot take at once, and a batch that went
// away makes the write raise SIGPIPE: a request to stop.
void Report(const std::string& what, uint64_t done, uint64_t total) {
  if (progressChannel < 0) return;
  char line[200];
  const int length =
      std::snprintf(line, sizeof line, "%llu %llu %s\n", static_cast<unsigned long long>(done),
                    static_cast<unsigned long long>(total), what.c_str());
  // A line that did not fit was cut before its newline, so it is dropped rather than sent to run
  // into the next one.
  if (length > 0 && static_cast<size_t>(length) < sizeof line) {
    [[maybe_unused]] const ssize_t written = write(progressChannel, line, length);
  }
}

}  // namespace

std::string FormatDuration(double seconds) {
  // Rounding comes before the choice of format: 3599.6 becomes 3600 and reads "1:00:00", not
  // "59:60". Negative input reads "0:00".
  const auto whole = static_cast<long>(std::lround(std::max(0.0, seconds)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

ProgressStyle ChooseProgressStyle(bool quiet) {
  if (quiet) return ProgressStyle::Quiet;
  return isatty(STDERR_FILENO) ? ProgressStyle::Bar : ProgressStyle::Lines;
}

Progress::Progress(ProgressStyle style, std::string what, uint64_t total, std::FILE* out)
    : style_(style), what_(std::move(what)), total_(total), out_(out) {}

std::string Progress::Describe(uint64_t done) const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = elapsed > 0.0 ? done / elapsed : 0.0;
  char text[160];
  // Past the total, the total was wrong: it is shown no more.
  if (total_ > 0 && done <= total_) {
    const uint64_t shown = done;
    const double share = static_cast<double>(shown) / total_;
    // The rate is the average since construction: 300 of 900 frames after 10 s is 30 fps, so 600 /
    // 30 gives "0:20 left". Before the first frame there is no rate to divide by.
    const std::string left = rate > 0.0 ? FormatDuration((total_ - shown) / rate) : "?";
    std::snprintf(text, sizeof text, "%llu/%llu frames %3d%%  %.0f fps  %s left",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                  static_cast<int>(share * 100.0), rate, left.c_str());
  } else {
    std::snprintf(text, sizeof text, "%llu frames  %.0f fps", static_cast<unsigned long long>(done),
                  rate);
  }
  return text;
}

void Progress::Update(uint64_t done) {
  const auto now = Clock::now();
  // Comes before the Quiet return, because the channel is served whatever the style.
  if (now - lastReported_ >= std::chrono::milliseconds(100)) {
    lastReported_ = now;
    Report(what_, done, total_);
  }
  if (style_ == ProgressStyle::Quiet) return;
  const auto interval = style_ == ProgressStyle::Bar ? std::chrono::milliseconds(100)
                                                     : std::chrono::milliseconds(5000);
  // A zero lastShown_ means nothing was shown yet, so a bar is drawn on the first call without
  // waiting.
  if (lastShown_ != Clock::time_point{} && now - lastShown_ < interval) return;
  if (lastShown_ == Clock::time_point{} && style_ == ProgressStyle::Lines) {
    // The first plain line waits for a first interval, so short runs stay
    // silent apart from their summary.
    lastShown_ = now;
    return;
  }
  lastShown_ = now;
  if (style_ == ProgressStyle::Lines) {
    std::fprintf(out_, "orvalune: %s: %s\n", what_.c_str(), Describe(done).c_str());
    return;
  }
  constexpr int Width = 30;
  // A share kept within 0 to 1 keeps filled within 0 to Width; a larger one would make Width -
  // filled negative and the cast below huge. An unknown total draws an empty bar.
  const double share =
      total_ > 0 && done <= total_ ? static_cast<double>(done) / static_cast<double>(total_) : 0.0;
  const int filled = static_cast<int>(share * Width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(Width - filled), '.');
  std::fprintf(out_, "\r\033[K%s [%s] %s", what_.c_str(), bar.c_str(), Describe(done).c_str());
  // Without a newline the text could otherwise sit in the stream's buffer.
  std::fflush(out_);
  barShown_ = true;
}

void Progress::Finish(uint64_t done) {
  // Sent without throttling, since the last Update may have been skipped; done doubles as the
  // total, so the reader sees a completed job even if the total was unknown.
  Report(what_, done, done);
  if (style_ == ProgressStyle::Quiet) return;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  if (barShown_) std::fprintf(out_, "\r\033[K");
  std::fprintf(out_, "orvalune: %s: %llu frames in %s (%.0f fps)\n", what_.c_str(),
               static_cast<unsigned long long>(done), FormatDuration(elapsed).c_str(),
               elapsed > 0.0 ? done / elapsed : 0.0);
  // Keeps a later Abandon from erasing anything after the summary.
  barShown_ = false;
}

void Progress::Abandon() {
  if (barShown_) std::fprintf(out_, "\r\033[K");
  barShown_ = false;
}

}  // namespace orvalune::player
