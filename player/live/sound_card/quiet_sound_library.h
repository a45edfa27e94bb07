// ALSA writes its own diagnostics straight to stderr (several lines of
// configuration errors on a machine without a sound card), ahead of the one
// line in which the player reports the same failure through SDL.  This
// silences them for the rest of the run.
#pragma once

namespace orvalune::player {

void QuietenSoundLibrary();

}  // namespace orvalune::player
