// A render of one input run as a process of its own: the plug-in keeps its
// state in the process, so renders side by side each need one.  The child
// is this same program, started with an argument vector (no shell), its
// standard error and its progress reports each on a pipe to the parent.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvalune::player {

class RenderChild {
 public:
  // Starts this program with args after its name (as RenderArguments
  // makes them).
  static Result<RenderChild> Start(const std::vector<std::string>& args);

  RenderChild(RenderChild&& other) noexcept;
  RenderChild& operator=(RenderChild&&) = delete;
  // A child still running is asked to stop and waited for.
  ~RenderChild();

  // The pipes to wait on while running (-1 once closed).
  int error_pipe() const { return errors_; }
  int progress_pipe() const { return progress_; }

  // Takes in what the pipes hold now.
  void Read();
  // Asks the render to stop as if its reader went away: the progress pipe
  // is closed and SIGPIPE sent, which it takes as a request to stop (and
  // which, unlike a second Ctrl-C, never ends it before it has cleaned up).
  void Stop();
  // Whether it has ended, reaping it and reading what was left on the
  // pipes if so.
  bool Ended();

  // What it wrote on standard error.
  const std::string& errors() const { return errorText_; }
  // Its frames rendered and the total it expects (0 when unknown).
  uint64_t frames_done() const { return done_; }
  uint64_t frames_total() const { return total_; }
  // Its wait status once ended.
  int wait_status() const { return waitStatus_; }

 private:
  RenderChild(pid_t pid, int errors, int progress)
      : pid_(pid), errors_(errors), progress_(progress) {}
  void TakeProgress(std::string_view lines);
  void CloseProgress();

  pid_t pid_ = -1;  // -1 once reaped
  int errors_ = -1, progress_ = -1;
  std::string errorText_, progressText_;
  uint64_t done_ = 0, total_ = 0;
  int waitStatus_ = 0;
};

}  // namespace orvalune::player
