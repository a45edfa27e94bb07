/*
 * Reads the arguments of play and live into PlayOptions or LiveOptions, or into the help text of
 * the command. ParseLiveCommand builds one option table for both, adds what belongs to the command
 * at hand and lets ReadArguments fill its local variables through it. Values with a form of their
 * own go through ParseCount, ParseTestResize, ParseTestKeys or ParseFrameSize. Rules between
 * options are checked once all arguments are read, and the window settings, common to both
 * commands, are then copied into the result.
 */
#include "command_line/live_command_line.h"

#include <charconv>
#include <string>
#include <vector>

#include "command_line/option_reader.h"

namespace orvalune::player {

namespace {

// The options both commands have, in both help texts.
constexpr std::string_view WindowHelp =
    "  --size WxH           the window's size, 16..7680 x 16..4320, default 1280x720\n"
    "  --fullscreen         start in fullscreen\n"
    "  --stats              print frames per second and the visualiser's time per\n"
    "                       frame once a second\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot FILE    write the last frame shown as a PNG image on stopping\n"
    "                       (also on Ctrl-C); checked before the window opens\n"
    "  --force              let --screenshot replace an existing file\n";

// WindowHelp is turned into a std::string before it is joined on, since a string_view cannot be
// added to a string with + in the standards before C++26.
std::string PlayHelp() {
  return std::string(
             "usage: orvalune play INPUT [options]\n"
             "       orvalune play --demo [options]\n"
             "\n"
             "Plays INPUT (any audio FFmpeg reads) through the sound card and shows the\n"
             "visualiser in a window, in step with what is heard.\n"
             "\n"
             "keys: F or F11 fullscreen, Space pause, Left/Right back/forward 10 s, Q or Esc "
             "quit\n"
             "\n"
             "options:\n"
             "  --demo               play the built-in demo track (about two minutes)\n") +
         std::string(WindowHelp) +
         "  --                   the end of the options: what follows is the input,\n"
         "                       even if it begins with '-'\n"
         "  -h, --help           this text\n";
}

// Has no entry for "--", unlike PlayHelp, as live refuses any input that could follow it.
std::string LiveHelp() {
  return std::string(
             "usage: orvalune live [--device NAME] [options]\n"
             "       orvalune live --list-devices\n"
             "\n"
             "Shows the visualiser in a window for what a capture device hears: the\n"
             "default one, or the one named.  On Linux desktops the monitor of the sound\n"
             "card's output (e.g. --device monitor) shows whatever is playing.\n"
             "\n"
             "keys: F or F11 fullscreen, Q or Esc quit\n"
             "\n"
             "options:\n"
             "  --device NAME        the capture device: its full name as listed, or a part\n"
             "                       of it that names only one device\n"
             "  --list-devices       list the capture devices and stop\n") +
         std::string(WindowHelp) + "  -h, --help           this text\n";
}

// Reads a count of at least 1. The type is unsigned, so from_chars refuses a minus sign, and a
// number too large for 64 bits gets the same error as a word.
Result<uint64_t> ParseCount(std::string_view text, std::string_view option) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
    return Error{std::string(option) + " needs a whole number above 0, not " + Quoted(text)};
  }
  return value;
}

// --test-resize N:WxH, used by the tests: after frame N the window is given
// the new size, and the player checks that the frames follow it.
Status ParseTestResize(std::string_view text, WindowOptions& window) {
  // "10:800x600" is cut at the first colon into frame 10 and the size 800x600, each read by the
  // function that serves the ordinary options.
  const size_t colon = text.find(':');
  const auto invalid = [&] { return Error{"--test-resize needs N:WxH, not " + Quoted(text)}; };
  if (colon == std::string_view::npos) return invalid();
  auto after = ParseCount(text.substr(0, colon), "--test-resize");
  // The errors of ParseCount and ParseFrameSize are replaced by one that shows the whole form, as
  // theirs would speak of only a part of the value or of --size.
  if (!after) return invalid();
  // ParseFrameSize writes a notice only when it rounds, and with evenSizes false it does not, so
  // there is nothing to pass on.
  std::string ignored;
  auto size = ParseFrameSize(text.substr(colon + 1), false, ignored);
  if (!size) return invalid();
  // Both fields are set only after both halves were read, so a bad value does not leave a resize
  // half described.
  window.resizeAfter = *after;
  window.resizeTo = std::pair{size->width, size->height};
  return Ok();
}

// --test-keys FRAME:KEY,...: the key presses of the tests, KEY one of
// space, left, right, f and q, each pressed just before frame FRAME.
Status ParseTestKeys(std::string_view text, WindowOptions& window) {
  const auto invalid = [&] {
    return Error{"--test-keys needs FRAME:KEY,... with KEY space, left, right, f or q, not " +
                 Quoted(text)};
  };
  using Key = WindowOptions::Key;
  // Each turn cuts one item off the front of text. "5:space,9:q" gives the pairs (5, Space) and
  // (9, Quit), kept in the order written and not sorted by frame.
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Without a comma the item was the whole rest, and emptying text ends the loop. A comma at the
    // very end also leaves text empty and is accepted, while a doubled comma gives an empty item,
    // which fails for want of a colon.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) return invalid();
    uint64_t frame = 0;
    const std::string_view number = item.substr(0, colon), name = item.substr(colon + 1);
    // Read directly and not with ParseCount, so frame 0 is allowed here.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), frame);
    if (error != std::errc{} || end != number.data() + number.size()) return invalid();
    Key key;
    if (name == "space") {
      key = Key::Space;
    } else if (name == "left") {
      key = Key::Left;
    } else if (name == "right") {
      key = Key::Right;
    } else if (name == "f") {
      key = Key::Fullscreen;
    } else if (name == "q") {
      key = Key::Quit;
    } else {
      return invalid();
    }
    window.testKeys.emplace_back(frame, key);
  }
  // An empty value never enters the loop, so it has to be caught here.
  if (window.testKeys.empty()) return invalid();
  return Ok();
}

}  // namespace

// The caller passes only play or live as name, and args without that name. Any name but play is
// handled as live.
Result<CommandOptions> ParseLiveCommand(std::string_view name,
                                        std::span<const std::string_view> args) {
  const bool isPlay = name == "play";
  // The table below points at these locals and at window, so they are declared before it and stay
  // alive while ReadArguments runs. An empty string means that nothing was given.
  std::string input, device;
  bool demo = false, listDevices = false, help = false;
  WindowOptions window;
  std::vector<CommandOption> options = {
      {.names = {"-h", "--help"}, .flag = &help},
      {.names = {"--fullscreen"}, .flag = &window.fullscreen},
      {.names = {"--stats"}, .flag = &window.stats},
      {.names = {"--force"}, .flag = &window.force},
      {.names = {"--size"},
       .take = [&](std::string_view value) -> Status {
         std::string ignored;
         // A window may have odd sizes, so nothing is rounded and the notice can be ignored.
         auto size = ParseFrameSize(value, false, ignored);
         if (!size) return size.error();
         window.width = size->width;
         window.height = size->height;
         return Ok();
       }},
      {.names = {"--frames"},
       .take = [&](std::string_view value) -> Status {
         auto count = ParseCount(value, "--frames");
         if (!count) return count.error();
         window.frameLimit = *count;
         return Ok();
       }},
      {.names = {"--screenshot"},
       .take = [&](std::string_view value) -> Status {
         if (value.empty()) return Error{"the screenshot's name is empty"};
         window.screenshot = std::string(value);
         return Ok();
       },
       .file = true},
      {.names = {"--test-resize"},
       .take = [&](std::string_view value) { return ParseTestResize(value, window); }},
      {.names = {"--test-keys"},
       .take = [&](std::string_view value) { return ParseTestKeys(value, window); }},
  };
  // Each command gets only its own extra options, so --demo is not in the table for live, nor
  // --device in that for play.
  if (isPlay) {
    options.push_back({.names = {"--demo"}, .flag = &demo});
  } else {
    options.push_back({.names = {"--list-devices"}, .flag = &listDevices});
    options.push_back({.names = {"--device"}, .take = [&](std::string_view value) -> Status {
                         if (value.empty()) return Error{"the device name is empty"};
                         device = std::string(value);
                         return Ok();
                       }});
  }
  // Receives the arguments that are not options. live refuses the first one with an explanation;
  // play keeps one and names both when a second comes.
  const auto takeInput = [&](std::string_view arg) -> Status {
    if (!isPlay) return Error{"live takes no input file; it listens to a capture device"};
    if (!input.empty()) {
      return Error{"more than one input: " + Quoted(input) + " and " + Quoted(arg)};
    }
    input = std::string(arg);
    return Ok();
  };
  if (auto read = ReadArguments(args, name, options, takeInput); !read) return read.error();

  // Answered before the checks below, so that "play --help" needs no input.
  if (help) return CommandOptions{HelpRequest{isPlay ? PlayHelp() : LiveHelp()}};
  if (isPlay) {
    if (demo && !input.empty()) {
      return UsageError("give either an input file or --demo, not both", name);
    }
    if (!demo && input.empty()) return UsageError("no input: give an audio file or --demo", name);
    // The input is stored twice, in the window settings and in PlayOptions itself; a change to one
    // has to reach the other.
    window.input = input;
    return CommandOptions{PlayOptions{input, demo, window}};
  }
  // An empty device is no error for live: it means that none was named, and the help promises the
  // default one for that case.
  if (listDevices && !device.empty()) {
    return UsageError("--list-devices lists them all; it takes no --device", name);
  }
  return CommandOptions{LiveOptions{device, listDevices, window}};
}

}  // namespace orvalune::player
