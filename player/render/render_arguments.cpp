#include "render/render_arguments.h"

#include <cstdio>

namespace orvalune::player {

namespace {

// Seconds written so that reading them back gives the same double.
std::string ExactSeconds(double seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", seconds);
  return text;
}

// A fraction of the limits --fps reads back as written; a rate given as a
// decimal with six places may reduce to a numerator past them, and is then
// written as that decimal (its denominator divides 10^6).
std::string ExactRate(const FrameRate& fps) {
  constexpr uint32_t Largest = 1000000;
  if (fps.num <= Largest) return std::to_string(fps.num) + "/" + std::to_string(fps.den);
  char text[40];
  std::snprintf(text, sizeof text, "%u.%06llu", fps.num / fps.den,
                static_cast<unsigned long long>(fps.num % fps.den) * Largest / fps.den);
  return text;
}

const char* QualityName(Quality quality) {
  switch (quality) {
    case Quality::Draft:
      return "draft";
    case Quality::Best:
      return "best";
    case Quality::Good:
      break;
  }
  return "good";
}

}  // namespace

std::vector<std::string> RenderArguments(const RenderOptions& options, const std::string& input,
                                         const std::string& output) {
  std::vector<std::string> args{
      "render",
      "--size=" + std::to_string(options.size.width) + "x" + std::to_string(options.size.height),
      "--fps=" + ExactRate(options.fps),
      "--start=" + ExactSeconds(options.startSeconds),
      "--quality=" + std::string(QualityName(options.encoding.quality)),
      "--pixel-format=" + std::string(options.encoding.fullChroma ? "yuv444p" : "yuv420p"),
      "--quiet",
      "--output=" + output};
  if (options.durationSeconds)
    args.push_back("--duration=" + ExactSeconds(*options.durationSeconds));
  if (options.encoding.crf) args.push_back("--crf=" + std::to_string(*options.encoding.crf));
  if (options.encoding.bitrate) {
    args.push_back("--bitrate=" + std::to_string(*options.encoding.bitrate));
  }
  if (!options.encoding.videoCodec.empty()) {
    args.push_back("--codec=" + options.encoding.videoCodec);
  }
  if (!options.encoding.audioCodec.empty()) {
    args.push_back("--audio-codec=" + options.encoding.audioCodec);
  }
  if (options.force) args.emplace_back("--force");
  if (options.timings) args.emplace_back("--timings");
  if (options.demo) {
    args.emplace_back("--demo");
  } else {
    args.emplace_back("--");
    args.push_back(input);
  }
  return args;
}

}  // namespace orvalune::player
