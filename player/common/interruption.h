// Requests to stop: Ctrl-C (SIGINT), SIGTERM, a closed terminal or dropped
// connection (SIGHUP), Ctrl-\ (SIGQUIT) and a reader of our output that went
// away (SIGPIPE).  The first one is noted; the work loops poll for it, stop
// cleanly and remove their temporary file, and the program exits with
// 128 + the signal's number.  A second Ctrl-C, SIGTERM, SIGHUP or SIGQUIT
// ends the program at once, as usual, but removes the temporary file named
// below first; more SIGPIPEs only make the writes fail.
#pragma once

#include <string>

#include "common/result.h"

namespace orvalune::player {

void WatchForInterruption();
bool InterruptionRequested();

// 128 + the number of the first signal that asked to stop (130 for
// Ctrl-C), or 130 when none did.
int InterruptionExitStatus();

// "interrupted; " + consequence, with the exit status above.
Error InterruptedError(const std::string& consequence);

// For FFmpeg's AVIOInterruptCB: nonzero once a stop was asked, which makes
// blocking reads and opens give up with AVERROR_EXIT.
int InterruptionCallback(void* unused);

// The file that a second signal removes before the program ends (a work in
// progress that is not worth keeping); an empty path forgets it.
void RemoveOnSecondSignal(const std::string& path);

// While one is alive, a second signal waits until it is gone, so that a
// finished file is moved into place whole (or not at all) and its temporary
// name is forgotten before the program may end.
class SecondSignalDeferred {
 public:
  SecondSignalDeferred();
  ~SecondSignalDeferred();
  SecondSignalDeferred(const SecondSignalDeferred&) = delete;
  SecondSignalDeferred& operator=(const SecondSignalDeferred&) = delete;
};

}  // namespace orvalune::player
