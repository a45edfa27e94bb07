// Any audio FFmpeg reads, decoded and resampled to 44.1 kHz stereo float.
// Mono is duplicated into both channels; more channels are mixed down.
#pragma once

#include <memory>
#include <string>

#include "media/input/sample_source.h"

namespace orvalune::player {

// Opens path (a plain file name: protocols and URLs are not followed) and
// its best audio stream.  Fails with one line that names the file.
Result<std::unique_ptr<SampleSource>> OpenAudioFile(const std::string& path);

// The one line that tells what was skipped of the audio called name (as
// messages quote it), e.g. "'x.flac' is damaged: 0.10 s of audio at 12.31 s
// could not be decoded and was skipped".
std::string DescribeDamage(const std::string& name, const AudioDamage& damage);

}  // namespace orvalune::player
