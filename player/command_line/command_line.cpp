/*
 * Turns the arguments after the program name into one Command, or into an error. ParseCommandLine
 * goes by the first word: help and version are answered at once, play and live go to
 * ParseLiveCommand, and render and snapshot go through ParseOptions. That function builds a table
 * of options whose handlers write into one ParsedOptions while ReadArguments goes through the
 * arguments. A handler judges its own value alone; rules that join several options, and the
 * reading of --size, wait until ReadArguments has succeeded. What passes is then copied into
 * RenderOptions or SnapshotOptions.
 */
#include "command_line/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "command_line/live_command_line.h"
#include "command_line/option_reader.h"
#include "media/encoding/media_format.h"

namespace orvalune::player {

namespace {

// Returned when the first word is -h, --help or help. The command names listed here are repeated
// in the "unknown command" error of ParseCommandLine, so a new command has to be added in both
// places.
constexpr const char* GeneralHelp =
    "usage: orvalune COMMAND [OPTIONS]\n"
    "\n"
    "Plays music with the Orvalune visualiser, or renders it to video.\n"
    "\n"
    "commands:\n"
    "  render     render an audio file (or the built-in demo track) to an MP4 video\n"
    "  snapshot   write the frame at a given time as a PNG image\n"
    "  play       play an audio file (or the demo track) with the visualiser in a window\n"
    "  live       visualise what a capture device hears, such as a microphone or\n"
    "             the monitor of the sound card's output\n"
    "\n"
    "Run 'orvalune COMMAND --help' for the options of a command, and\n"
    "'orvalune --version' for the versions of the player and its libraries.\n";

// The limits and defaults in this text are typed by hand. A change to MinWidth, MaxFps, the
// default FrameSize or the 1..64 of --jobs has to be made here as well, or the help no longer
// agrees with the parser.
constexpr const char* RenderHelp =
    "usage: orvalune render INPUT -o OUTPUT.mp4 [options]\n"
    "       orvalune render --demo -o OUTPUT.mp4 [options]\n"
    "       orvalune render INPUT... -o FOLDER/ [options]\n"
    "\n"
    "Renders the audio of INPUT (any format FFmpeg reads) through the visualiser\n"
    "and writes a video in the container that OUTPUT's extension names: .mp4,\n"
    ".mov and .mkv hold H.264 with the audio as AAC unless told otherwise, .webm\n"
    "VP9 with Opus.  The same input and options always give the same video.\n"
    "With -o naming a folder (one that exists, or a name ending in '/'), each INPUT\n"
    "becomes a video of its own name there (a/song.flac gives FOLDER/song.mp4),\n"
    "several at once; the other options apply to each.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE    the video to write (.mp4, .mov, .mkv or .webm): a regular\n"
    "                       file, or a symlink to one; devices, FIFOs and '-' are\n"
    "                       refused, as the index at the front needs a regular file\n"
    "                       (see --no-encode); or the folder of the videos, made\n"
    "                       if it does not exist (see above)\n"
    "  --demo               use the built-in demo track (about two minutes) as input\n"
    "  --size WxH           frame size, 16..7680 x 16..4320, default 1280x720;\n"
    "                       odd sizes are rounded up to even\n"
    "  --fps RATE           frames per second, 1..240, default 60: a whole number,\n"
    "                       a fraction such as 30000/1001, or a decimal taken as\n"
    "                       written (29.97 is 2997/100)\n"
    "  --start SECONDS      start with the frame on screen this far into the audio,\n"
    "                       default 0; the clip is that stretch of the whole video\n"
    "  --duration SECONDS   render at most this much audio, default all of it\n"
    "  --force              replace OUTPUT (the file a symlink leads to) if it exists\n"
    "  --quality LEVEL      draft|good|best: draft is the smallest and fastest, best\n"
    "                       the closest to the frames; default good\n"
    "  --crf N              constant quality in place of the level's: 0..51 for H.264\n"
    "                       and H.265, 0..63 for VP9 and AV1 (lower is better)\n"
    "  --bitrate RATE       an average bit rate such as 8M or 2500k in place of a\n"
    "                       constant quality\n"
    "  --codec NAME         the video codec: h264, h265, vp9 or av1, or an encoder's\n"
    "                       name such as libaom-av1 (also --video-codec)\n"
    "  --audio-codec NAME   the sound's codec: aac or opus, or copy to keep the\n"
    "                       input's own sound where the container holds it\n"
    "  --pixel-format FMT   yuv420p (plays everywhere) or yuv444p (full colour on\n"
    "                       thin lines, for the players that take it); default yuv420p\n"
    "  --no-encode          render every frame but write no file (to time the visuals)\n"
    "  --timings            report the share of time spent in each stage\n"
    "  --format EXT         the container of the videos written into a folder: mp4,\n"
    "                       mov, mkv or webm; default mp4\n"
    "  --jobs N             how many inputs are rendered at once into a folder,\n"
    "                       1..64; default one for every five cores, rounded up\n"
    "  --quiet              no progress display, and no notice of a rounded size\n"
    "  --                   the end of the options: what follows is the input,\n"
    "                       even if it begins with '-'\n"
    "  -h, --help           this text\n";

// Shares its size and rate limits with RenderHelp but does not speak of rounding odd sizes,
// because ParseCommandLine asks ParseFrameSize for even sizes only when the command is render.
constexpr const char* SnapshotHelp =
    "usage: orvalune snapshot INPUT --at SECONDS -o FRAME.png [options]\n"
    "       orvalune snapshot --demo --at SECONDS -o FRAME.png [options]\n"
    "\n"
    "Writes the frame that 'orvalune render' shows at SECONDS as an image: PNG,\n"
    "JPEG or WebP as FRAME's extension says (.png, .jpg or .jpeg, .webp).  The\n"
    "frames before it are run at a tiny size, which does not change the animation.\n"
    "\n"
    "options:\n"
    "  --at SECONDS         the time of the frame (required)\n"
    "  -o, --output FILE    the image to write (.png, .jpg, .jpeg or .webp): a regular\n"
    "                       file, or a symlink to one; devices, FIFOs and '-' are refused\n"
    "  --demo               use the built-in demo track as input\n"
    "  --size WxH           image size, 16..7680 x 16..4320, default 1280x720\n"
    "  --fps RATE           the frame rate whose frame is shown, 1..240, default 60,\n"
    "                       written as for render\n"
    "  --force              replace FILE (the file a symlink leads to) if it exists\n"
    "  --quiet              no progress display\n"
    "  --                   the end of the options: what follows is the input,\n"
    "                       even if it begins with '-'\n"
    "  -h, --help           this text\n";

// Reads a whole number in low..high, both ends included. option is the name to put into the error,
// so one function serves --crf and --jobs.
Result<int> ParseInteger(std::string_view text, std::string_view option, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so "12x" is
  // caught only by comparing end with the end of the text. A number too large for an int sets
  // error and gets this same message.
  if (error != std::errc{} || end != text.data() + text.size()) {
    return Error{std::string(option) + " needs a whole number, not " + Quoted(text)};
  }
  if (value < low || value > high) {
    return Error{std::string(option) + " must be " + std::to_string(low) + ".." +
                 std::to_string(high) + ", not " + std::string(text)};
  }
  return value;
}

// Reads a time as a decimal number, so "90", "1.5" and "1e3" (1000 seconds) all work. Zero is
// accepted here; --duration, which cannot be zero, is checked again in ParseCommandLine.
Result<double> ParseSeconds(std::string_view text, std::string_view option) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan" as doubles. The isfinite test refuses them here, because
  // a NaN would slip past the comparison with 0 below.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return Error{std::string(option) + " needs a number of seconds, not " + Quoted(text)};
  }
  if (value < 0.0) {
    return Error{std::string(option) + " must not be negative, not " + std::string(text)};
  }
  return value;
}

// "8M", "2500k" or "800000" bits per second.
Result<int64_t> ParseBitrate(std::string_view text) {
  // The suffix is cut from this view, while text stays whole so that the errors can quote what was
  // typed.
  std::string_view digits = text;
  int64_t scale = 1;
  // Both tests look at the same last character, as nothing is removed until the scale is settled.
  // "8Mk" therefore loses only its k, and the M left behind makes the number invalid.
  if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) scale = 1000;
  if (!digits.empty() && (digits.back() == 'm' || digits.back() == 'M')) scale = 1000000;
  if (scale != 1) digits.remove_suffix(1);
  // Read as a double so that fractions of a unit work: "2.5M" becomes 2.5 * 1000000 = 2500000 bits
  // per second.
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The empty case covers both an empty value and a bare "k" or "M", which has nothing left once
  // its suffix is gone.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
      !std::isfinite(value)) {
    return Error{"--bitrate needs a rate such as 8M or 2500k, not " + Quoted(text)};
  }
  const double bits = value * static_cast<double>(scale);
  // The range is tested on the double, before the conversion. A value such as 1e300 would not fit
  // an int64_t, and llround gives no usable result for it.
  if (bits < static_cast<double>(MinBitrate) || bits > static_cast<double>(MaxBitrate)) {
    return Error{"--bitrate must be 10k..1000M, not " + std::string(text)};
  }
  return static_cast<int64_t>(std::llround(bits));
}

// The match is exact and in lower case: "Good" is an error.
Result<Quality> ParseQuality(std::string_view text) {
  if (text == "draft") return Quality::Draft;
  if (text == "good") return Quality::Good;
  if (text == "best") return Quality::Best;
  return Error{"--quality must be draft, good or best, not " + Quoted(text)};
}

// The options both commands share, filled as they are met.
struct ParsedOptions {
  // Kept in the order given. ParseOptions lets this grow past one entry only for render.
  std::vector<std::string> inputs;
  bool demo = false;
  std::string output;
  // Held as text because its reading depends on the command: render rounds odd sizes up, snapshot
  // keeps them. Unset means the default FrameSize.
  std::optional<std::string> size;
  FrameRate fps;
  // Optional so that "not given" differs from 0: snapshot insists on --at but accepts --at 0, and
  // a missing --duration means all of the audio.
  std::optional<double> start, duration, at;
  bool force = false, quiet = false, noEncode = false, timings = false, help = false;
  EncodingChoice encoding;
  // 0 can only mean that --jobs was not given, since the option itself takes 1..64.
  int jobs = 0;
  std::string format;
};

// Builds the option table for one command and lets ReadArguments fill parsed through it. The flag
// pointers and the handlers refer to the local parsed, so the table must not outlive this call; it
// is dropped on return, when parsed is handed back.
Result<ParsedOptions> ParseOptions(std::span<const std::string_view> args,
                                   std::string_view command) {
  // Any command other than render is treated as snapshot from here on; ParseCommandLine lets no
  // other name through.
  const bool isRender = command == "render";
  ParsedOptions parsed;
  EncodingChoice& encoding = parsed.encoding;
  // A value read by parse, whose result store keeps.
  const auto checked = [](auto parse, auto store) {
    // parse and store are captured by copy, because the handler runs later, inside ReadArguments,
    // when the parameters of checked are gone. store runs only after parse succeeds, so a bad
    // value leaves its field as it was.
    return [=](std::string_view value) -> Status {
      auto result = parse(value);
      if (!result) return result.error();
      store(*result);
      return Ok();
    };
  };
  // target is itself a reference, so capturing it by reference ties the handler to the field in
  // parsed, not to this lambda's own frame. option is a view captured by copy, and the literals
  // passed below live as long as the program.
  const auto seconds = [&](std::string_view option, std::optional<double>& target) {
    return checked([=](std::string_view value) { return ParseSeconds(value, option); },
                   [&target](double value) { target = value; });
  };
  // Takes any name that is not empty. Whether such a codec exists is not decided here, which is
  // why encoder names such as libaom-av1 pass as well as h264.
  const auto codec = [](std::string_view option, std::string& target) {
    return [option, &target](std::string_view value) -> Status {
      if (value.empty()) return Error{std::string(option) + " needs a codec's name"};
      target = std::string(value);
      return Ok();
    };
  };
  // The options common to render and snapshot. An entry has either a flag, a bool to set, or a
  // take handler that receives the value and can refuse it.
  std::vector<CommandOption> options = {
      {.names = {"-h", "--help"}, .flag = &parsed.help},
      {.names = {"--demo"}, .flag = &parsed.demo},
      {.names = {"--force"}, .flag = &parsed.force},
      {.names = {"--quiet", "-q"}, .flag = &parsed.quiet},
      {.names = {"-o", "--output"},
       .take = [&](std::string_view value) -> Status {
         if (value.empty()) return Error{"the output name is empty"};
         parsed.output = std::string(value);
         return Ok();
       },
       .file = true},
      // Read once the command line is known to be sound.
      {.names = {"--size"},
       .take = [&](std::string_view value) -> Status {
         parsed.size = std::string(value);
         return Ok();
       }},
      {.names = {"--fps"},
       .take = checked(ParseFrameRate, [&](FrameRate rate) { parsed.fps = rate; })},
  };
  // Joined to the table only for render, so snapshot does not accept these. --codec and
  // --video-codec are two entries that write the same field, each with its own name for the error.
  const std::vector<CommandOption> renderOptions = {
      {.names = {"--no-encode"}, .flag = &parsed.noEncode},
      {.names = {"--timings"}, .flag = &parsed.timings},
      {.names = {"--start"}, .take = seconds("--start", parsed.start)},
      {.names = {"--duration"}, .take = seconds("--duration", parsed.duration)},
      {.names = {"--quality"},
       .take = checked(ParseQuality, [&](Quality quality) { encoding.quality = quality; })},
      {.names = {"--crf"},
       .take = checked([](std::string_view v) { return ParseInteger(v, "--crf", 0, MaxCrf); },
                       [&](int crf) { encoding.crf = crf; })},
      {.names = {"--bitrate"},
       .take = checked(ParseBitrate, [&](int64_t bitrate) { encoding.bitrate = bitrate; })},
      {.names = {"--codec"}, .take = codec("--codec", encoding.videoCodec)},
      {.names = {"--video-codec"}, .take = codec("--video-codec", encoding.videoCodec)},
      {.names = {"--audio-codec"}, .take = codec("--audio-codec", encoding.audioCodec)},
      {.names = {"--pixel-format"},
       .take = [&](std::string_view value) -> Status {
         if (value != "yuv420p" && value != "yuv444p") {
           return Error{"--pixel-format must be yuv420p or yuv444p, not " + Quoted(value)};
         }
         // The test above has left two possible values, so one bool is enough: yuv444p sets it and
         // yuv420p clears it.
         encoding.fullChroma = value == "yuv444p";
         return Ok();
       }},
      {.names = {"--jobs"},
       .take = checked([](std::string_view v) { return ParseInteger(v, "--jobs", 1, 64); },
                       [&](int jobs) { parsed.jobs = jobs; })},
      {.names = {"--format"},
       .take = [&](std::string_view value) -> Status {
         // One leading dot is dropped, so ".mkv" and "mkv" are stored alike. A lone "." becomes
         // empty and is refused by the next line. Whether the extension names a container is not
         // checked here.
         parsed.format = std::string(value.starts_with('.') ? value.substr(1) : value);
         if (parsed.format.empty()) return Error{"--format needs an extension"};
         return Ok();
       }},
  };
  if (isRender) {
    options.insert(options.end(), renderOptions.begin(), renderOptions.end());
  } else {
    // Stored as an optional, so ParseCommandLine can tell that it is missing and ask for it.
    options.push_back({.names = {"--at"}, .take = seconds("--at", parsed.at)});
  }
  // render takes several inputs (into a folder), snapshot one.
  const auto input = [&](std::string_view arg) -> Status {
    // The first input is still in place when a second arrives, so the error can name both. For
    // render the limits on several inputs depend on -o and --no-encode and are applied in
    // ParseCommandLine.
    if (!parsed.inputs.empty() && !isRender) {
      return Error{"more than one input: " + Quoted(parsed.inputs.front()) + " and " + Quoted(arg)};
    }
    parsed.inputs.emplace_back(arg);
    return Ok();
  };
  // The handlers report through their Status, so one refused value ends the reading, and the
  // half-filled parsed is discarded with it.
  if (auto read = ReadArguments(args, command, options, input); !read) return read.error();
  return parsed;
}

// Makes sure there is exactly one kind of source, demo or inputs. Later code relies on this: once
// it passes, an empty inputs list means the demo track.
Status CheckSource(const ParsedOptions& parsed, std::string_view command) {
  if (parsed.demo && !parsed.inputs.empty()) {
    return UsageError("give either an input file or --demo, not both", command);
  }
  if (!parsed.demo && parsed.inputs.empty()) {
    return UsageError("no input: give an audio file or --demo", command);
  }
  return Ok();
}

}  // namespace

// Builds an exact fraction num/den from three spellings: "60" is 60/1, "30000/1001" is taken as it
// stands, and "29.97" becomes 2997/100. No floating point is involved, so nothing is lost to
// rounding. A slash is looked for before a point, so "29.97/1" is read as a fraction and refused
// for its point.
Result<FrameRate> ParseFrameRate(std::string_view text) {
  constexpr uint64_t Largest = 1000000;
  const auto invalid = [&] {
    return Error{"--fps needs a rate such as 60, 30000/1001 or 29.97, not " + Quoted(text)};
  };
  // Digits only, at least one; values too large for the limits above read as
  // Largest + 1.
  const auto digits = [&](std::string_view part, uint64_t& value) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    // end needs no check, since the text is known to hold digits only. On overflow from_chars
    // leaves value unchanged, so without the line below a huge number would keep its starting
    // value and read as 0 or 1.
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc{} || value > Largest) value = Largest + 1;
    return true;
  };
  // den stays 1 for a whole number, so all three spellings share the range test at the end.
  uint64_t num = 0, den = 1;
  if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!digits(text.substr(0, slash), num) || !digits(text.substr(slash + 1), den)) {
      return invalid();
    }
    // Catches the Largest + 1 that digits puts in for values that are too big. Passing it on would
    // compare a number the user never typed.
    if (num > Largest || den > Largest) {
      return Error{"--fps takes a fraction of whole numbers up to " + std::to_string(Largest) +
                   ", not " + std::string(text)};
    }
    // The range test below multiplies instead of dividing, and with den at 0 it would let "0/0"
    // through to ReducedRate.
    if (den == 0) return Error{"--fps cannot divide by 0, in " + std::string(text)};
  } else if (const size_t point = text.find('.'); point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    uint64_t whole = 0, fraction = 0;
    // Both sides of the point need a digit, so ".5" and "30." are invalid.
    if (!digits(text.substr(0, point), whole) || !digits(decimals, fraction)) return invalid();
    // Counts digits, not value: "30.0000000" is refused too. The limit keeps den at 1000000 or
    // less and means that a fraction which passes, at most 999999, was not capped by digits.
    if (decimals.size() > 6) {
      return Error{"--fps takes at most six decimals, not " + std::string(text)};
    }
    // One factor of ten for each decimal. For "29.97" den becomes 100, and num is then 29 * 100 +
    // 97 = 2997.
    for (size_t i = 0; i < decimals.size(); ++i) den *= 10;
    num = std::min(whole, Largest + 1) * den + fraction;
  } else if (!digits(text, num)) {
    return invalid();
  }
  // Compares num/den with the limits without dividing. For 30000/1001 the test is 1001 <= 30000 <=
  // 240240. den is at most 1000000, so the products fit easily in 64 bits. A whole number capped
  // by digits also ends here, being far above MaxFps.
  if (num < MinFps * den || num > MaxFps * den) {
    return Error{"--fps must be " + std::to_string(MinFps) + ".." + std::to_string(MaxFps) +
                 ", not " + std::string(text)};
  }
  return ReducedRate(num, den);
}

// Splits the text at the first x and reads both halves in full. notice is written only when a size
// is actually rounded and is otherwise left as the caller passed it.
Result<FrameSize> ParseFrameSize(std::string_view text, bool evenSizes, std::string& notice) {
  const size_t x = text.find_first_of("xX");
  const auto invalid = [&] {
    return Error{"--size needs WIDTHxHEIGHT such as 1280x720, not " + Quoted(text)};
  };
  // Must come before the split: npos + 1 wraps to 0, and the height would then be read from the
  // whole text.
  if (x == std::string_view::npos) return invalid();
  FrameSize size;
  const std::string_view w = text.substr(0, x), h = text.substr(x + 1);
  const auto [wEnd, wError] = std::from_chars(w.data(), w.data() + w.size(), size.width);
  const auto [hEnd, hError] = std::from_chars(h.data(), h.data() + h.size(), size.height);
  // Comparing the end pointers refuses leftovers: in "1280x720x3" the height half is "720x3",
  // whose reading stops at the second x.
  if (w.empty() || h.empty() || wError != std::errc{} || hError != std::errc{} ||
      wEnd != w.data() + w.size() || hEnd != h.data() + h.size()) {
    return invalid();
  }
  // Tested before rounding, on the size as typed. Negative numbers, which from_chars accepts for
  // an int, are refused here as well.
  if (size.width < MinWidth || size.width > MaxWidth || size.height < MinHeight ||
      size.height > MaxHeight) {
    return Error{"--size must be within " + std::to_string(MinWidth) + ".." +
                 std::to_string(MaxWidth) + " x " + std::to_string(MinHeight) + ".." +
                 std::to_string(MaxHeight) + ", not " + std::string(text)};
  }
  // Adding the remainder moves only odd values: 1279x720 becomes 1280x720. A caller that passes
  // false gets odd sizes back unchanged.
  if (evenSizes && (size.width % 2 != 0 || size.height % 2 != 0)) {
    // Rounding up stays within the limits, which are even.
    const FrameSize even{size.width + size.width % 2, size.height + size.height % 2};
    notice = "rounding the size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
             " up to " + std::to_string(even.width) + "x" + std::to_string(even.height) +
             " (the video's colour format needs even sizes)";
    size = even;
  }
  return size;
}

// Decides in a fixed order: the command, then its options, then help, source, size and the rules
// between options. The first failure is the one returned, so moving a check changes which message
// a user with two mistakes sees.
Result<Command> ParseCommandLine(std::span<const std::string_view> args) {
  // Has to come first, as front() on an empty span is undefined.
  if (args.empty()) return UsageError("no command given", "");
  const std::string_view name = args.front();
  if (name == "-h" || name == "--help" || name == "help") return Command{HelpRequest{GeneralHelp}};
  if (name == "--version" || name == "version") return Command{VersionRequest{}};
  // These two have their own options and checks, and their result comes back already as a
  // CommandOptions. The notice stays empty for them.
  if (name == "play" || name == "live") {
    auto options = ParseLiveCommand(name, args.subspan(1));
    if (!options) return options.error();
    return Command{std::move(*options)};
  }
  if (name != "render" && name != "snapshot") {
    return UsageError(
        "unknown command " + Quoted(name) + "; the commands are render, snapshot, play and live",
        "");
  }

  auto parsed = ParseOptions(args.subspan(1), name);
  if (!parsed) return parsed.error();
  // Comes before the source check, so that "render --help" shows the help instead of complaining
  // that there is no input.
  if (parsed->help) return Command{HelpRequest{name == "render" ? RenderHelp : SnapshotHelp}};
  if (auto source = CheckSource(*parsed, name); !source) return source.error();

  Command command;
  FrameSize size;
  if (parsed->size) {
    // Only render asks for even sizes. The rounding remark goes straight into command.notice,
    // where --quiet may still remove it.
    auto given = ParseFrameSize(*parsed->size, name == "render", command.notice);
    // ParseFrameSize returns a plain error that knows nothing of the command, so its message is
    // wrapped again with the command's name.
    if (!given) return UsageError(given.error().message, name);
    size = *given;
  }
  // Done after the size is read, so the notice is dropped wherever --quiet stood on the command
  // line.
  if (parsed->quiet) command.notice.clear();

  if (name == "render") {
    // Either -o or --no-encode must be present, and the next check refuses both together. From
    // there on, an empty output always means --no-encode.
    if (parsed->output.empty() && !parsed->noEncode) {
      return UsageError(parsed->inputs.size() > 1 ? "no output: give -o FOLDER/ for the videos"
                                                  : "no output: give -o OUTPUT.mp4",
                        name);
    }
    if (!parsed->output.empty() && parsed->noEncode) {
      return UsageError("--no-encode writes nothing, so it takes no -o", name);
    }
    if (parsed->noEncode && parsed->inputs.size() > 1) {
      return UsageError("--no-encode renders one input at a time", name);
    }
    // A video's name for several inputs is more likely a slip than a folder.
    if (parsed->inputs.size() > 1 && !parsed->output.ends_with('/') &&
        ChooseMediaFormat(parsed->output, EncodingChoice{})) {
      // Reached with two inputs and "-o clip.mp4", for example, while "-o clip.mp4/" passes by its
      // final slash. The format test gets a default EncodingChoice, so the user's codec options
      // have no say in whether the name looks like a video.
      return UsageError("several inputs are written into a folder, not to " +
                            Quoted(parsed->output) + " (write '" + parsed->output +
                            "/' for a folder of that name)",
                        name);
    }
    // ParseSeconds lets through 0 and times shorter than one sample, which would leave nothing to
    // render. The test counts samples because that is the unit in which such a time turns to zero.
    if (parsed->duration && SecondsToSamples(*parsed->duration) == 0) {
      return UsageError("--duration must be at least one sample of audio (1/" +
                            std::to_string(SampleRate) + " s), not " +
                            SecondsText(*parsed->duration),
                        name);
    }
    // Both fields are optional, so even "--crf 0" counts as given and conflicts with a bit rate.
    if (parsed->encoding.crf && parsed->encoding.bitrate) {
      return UsageError("give either --crf or --bitrate, not both", name);
    }
    if (parsed->demo && parsed->encoding.audioCodec == "copy") {
      return UsageError("--audio-codec copy needs an input file: the demo's sound is made here",
                        name);
    }
    // A single input is stored in both input and inputs; with several, input is empty and only
    // inputs has them. A missing --start becomes 0, while a missing --duration stays unset, as no
    // number stands for "to the end".
    command.options =
        RenderOptions{.input = parsed->inputs.size() == 1 ? parsed->inputs.front() : "",
                      .inputs = parsed->inputs,
                      .demo = parsed->demo,
                      .output = parsed->output,
                      .size = size,
                      .fps = parsed->fps,
                      .startSeconds = parsed->start.value_or(0.0),
                      .durationSeconds = parsed->duration,
                      .force = parsed->force,
                      .quiet = parsed->quiet,
                      .noEncode = parsed->noEncode,
                      .timings = parsed->timings,
                      .encoding = parsed->encoding,
                      .jobs = parsed->jobs,
                      .format = parsed->format};
    return command;
  }

  // Tests for presence, not value, so "--at 0" is valid and asks for the first frame.
  if (!parsed->at) return UsageError("snapshot needs --at SECONDS", name);
  if (parsed->output.empty()) return UsageError("no output: give -o FRAME.png", name);
  // front() is the whole list here, because ParseOptions refuses a second input for snapshot. An
  // empty list means --demo, as CheckSource has already ruled out having neither.
  command.options = SnapshotOptions{.input = parsed->inputs.empty() ? "" : parsed->inputs.front(),
                                    .demo = parsed->demo,
                                    .output = parsed->output,
                                    .size = size,
                                    .fps = parsed->fps,
                                    .atSeconds = *parsed->at,
                                    .force = parsed->force,
                                    .quiet = parsed->quiet};
  return command;
}

}  // namespace orvalune::player
