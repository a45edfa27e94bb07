// FFmpeg's numeric error codes as the words the user reads.
#pragma once

#include <string>

namespace orvalune::player {

// av_strerror's text for code, e.g. "Invalid data found when processing input".
std::string FfmpegErrorText(int code);

}  // namespace orvalune::player
