/*
 * Asks av_strerror for the text and falls back to the bare number when that fails.
 */
#include "media/ffmpeg_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace orvalune::player {

std::string FfmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

}  // namespace orvalune::player
