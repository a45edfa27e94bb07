// Ctrl-C and termination requests: the frame loop polls for them and stops
// cleanly, removing its temporary file.  A second Ctrl-C ends the program at
// once, as usual.
#pragma once

namespace orvalune::player {

void WatchForInterruption();
bool InterruptionRequested();

}  // namespace orvalune::player
