// The command line of the player: render and snapshot, and the live
// commands play and live (live_options.h), each read by one loop
// (option_reader.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line/live_options.h"
#include "common/result.h"
#include "media/encoding/encoding_choice.h"
#include "media/frame_timeline.h"

namespace orvalune::player {

inline constexpr int MinWidth = 16, MaxWidth = 7680;
inline constexpr int MinHeight = 16, MaxHeight = 4320;
inline constexpr uint32_t MinFps = 1, MaxFps = 240;

struct FrameSize {
  int width = 1280;
  int height = 720;
  bool operator==(const FrameSize&) const = default;
};

struct RenderOptions {
  std::string input;                // empty with demo, and with more than one input
  std::vector<std::string> inputs;  // every input given, in order
  bool demo = false;
  std::string output;  // empty with noEncode
  FrameSize size;
  FrameRate fps;
  double startSeconds = 0.0;
  std::optional<double> durationSeconds;
  bool force = false;
  bool quiet = false;
  bool noEncode = false;  // render every frame but write nothing (for timing)
  bool timings = false;   // report where the time went
  EncodingChoice encoding;
  int jobs = 0;        // renders at once into a folder; 0 for the default
  std::string format;  // the extension of the videos written into a folder
  bool operator==(const RenderOptions&) const = default;
};

struct SnapshotOptions {
  std::string input;
  bool demo = false;
  std::string output;
  FrameSize size;
  FrameRate fps;
  double atSeconds = 0.0;
  bool force = false;
  bool quiet = false;
};

struct HelpRequest {
  std::string text;
};

struct VersionRequest {};

// What the command line asks for: a help text, the versions, or one of the
// four commands with its options.
using CommandOptions = std::variant<HelpRequest, VersionRequest, RenderOptions, SnapshotOptions,
                                    PlayOptions, LiveOptions>;

struct Command {
  CommandOptions options;
  // A remark for the user, e.g. that an odd size was rounded; none with
  // --quiet.
  std::string notice = {};
};

// Parses the arguments after the program name.  Usage errors come back as
// one line that ends with a pointer to the relevant --help.
Result<Command> ParseCommandLine(std::span<const std::string_view> args);

// A frame rate of MinFps..MaxFps: a whole number, a fraction N/D of whole
// numbers up to 1000000 (30000/1001), or a decimal with up to six decimals,
// taken exactly as written (29.97 is 2997/100).
Result<FrameRate> ParseFrameRate(std::string_view text);

// "WxH" within the limits above; odd sizes are rounded up to even when
// evenSizes is set (yuv420p video needs even sizes), and notice says so.
Result<FrameSize> ParseFrameSize(std::string_view text, bool evenSizes, std::string& notice);

}  // namespace orvalune::player
