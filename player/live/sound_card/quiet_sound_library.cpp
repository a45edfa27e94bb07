#include "live/sound_card/quiet_sound_library.h"

#include <alsa/asoundlib.h>

namespace orvalune::player {

namespace {

// ALSA's handler takes a format and its arguments; they are dropped.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietenSoundLibrary() { snd_lib_error_set_handler(&IgnoreAlsaMessage); }

}  // namespace orvalune::player
