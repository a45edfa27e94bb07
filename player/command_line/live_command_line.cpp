// The command lines of play and live.
#include <charconv>
#include <optional>
#include <string>

#include "command_line/command_line.h"

namespace orvalune::player {

namespace {

constexpr const char* PlayHelp =
    "usage: orvalune play INPUT [options]\n"
    "       orvalune play --demo [options]\n"
    "\n"
    "Plays INPUT (any audio FFmpeg reads) through the sound card and shows the\n"
    "visualiser in a window, in step with what is heard.\n"
    "\n"
    "keys: F or F11 fullscreen, Space pause, Left/Right back/forward 10 s, Q or Esc quit\n"
    "\n"
    "options:\n"
    "  --demo               play the built-in demo track (about two minutes)\n"
    "  --size WxH           the window's size, 16..7680 x 16..4320, default 1280x720\n"
    "  --fullscreen         start in fullscreen\n"
    "  --stats              print frames per second and the visualiser's time per\n"
    "                       frame once a second\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot FILE    write the last frame shown as a PNG image on stopping\n"
    "                       (also on Ctrl-C); checked before the window opens\n"
    "  --force              let --screenshot replace an existing file\n"
    "  --                   the end of the options: what follows is the input,\n"
    "                       even if it begins with '-'\n"
    "  -h, --help           this text\n";

constexpr const char* LiveHelp =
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
    "  --list-devices       list the capture devices and stop\n"
    "  --size WxH           the window's size, 16..7680 x 16..4320, default 1280x720\n"
    "  --fullscreen         start in fullscreen\n"
    "  --stats              print frames per second and the visualiser's time per\n"
    "                       frame once a second\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot FILE    write the last frame shown as a PNG image on stopping\n"
    "                       (also on Ctrl-C); checked before the window opens\n"
    "  --force              let --screenshot replace an existing file\n"
    "  -h, --help           this text\n";

Error UsageError(const std::string& what, std::string_view command) {
  return Error{what + " (see 'orvalune " + std::string(command) + " --help')", 2};
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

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
  const size_t colon = text.find(':');
  const auto invalid = [&] { return Error{"--test-resize needs N:WxH, not " + Quoted(text)}; };
  if (colon == std::string_view::npos) return invalid();
  auto after = ParseCount(text.substr(0, colon), "--test-resize");
  if (!after) return invalid();
  std::string ignored;
  auto size = ParseFrameSize(text.substr(colon + 1), false, ignored);
  if (!size) return invalid();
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
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) return invalid();
    uint64_t frame = 0;
    const std::string_view number = item.substr(0, colon), name = item.substr(colon + 1);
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
  if (window.testKeys.empty()) return invalid();
  return Ok();
}

}  // namespace

Status ParseLiveCommand(std::string_view name, std::span<const std::string_view> args,
                        Command& command) {
  const bool isPlay = name == "play";
  std::string input, device;
  bool demo = false, listDevices = false, help = false;
  WindowOptions window;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    std::string_view option = optionsEnded ? std::string_view() : arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--") && !optionsEnded) {
      if (const size_t equals = arg.find('='); equals != std::string_view::npos) {
        option = arg.substr(0, equals);
        inlineValue = arg.substr(equals + 1);
      }
    }
    auto value = [&]() -> Result<std::string_view> {
      if (inlineValue) return *inlineValue;
      auto next = TakeNextValue(args, i, option);
      if (!next) return UsageError(next.error().message, name);
      return next;
    };
    auto flag = [&](bool& target) -> Status {
      if (inlineValue) return UsageError(std::string(option) + " takes no value", name);
      target = true;
      return Ok();
    };

    Status status = Ok();
    if (option == "-h" || option == "--help") {
      status = flag(help);
    } else if (option == "--demo" && isPlay) {
      status = flag(demo);
    } else if (option == "--list-devices" && !isPlay) {
      status = flag(listDevices);
    } else if (option == "--fullscreen") {
      status = flag(window.fullscreen);
    } else if (option == "--stats") {
      status = flag(window.stats);
    } else if (option == "--force") {
      status = flag(window.force);
    } else if (option == "--device" && !isPlay) {
      auto v = value();
      if (!v) return v.error();
      if (v->empty()) return UsageError("the device name is empty", name);
      device = std::string(*v);
    } else if (option == "--size") {
      auto v = value();
      if (!v) return v.error();
      std::string ignored;
      auto size = ParseFrameSize(*v, false, ignored);
      if (!size) return UsageError(size.error().message, name);
      window.width = size->width;
      window.height = size->height;
    } else if (option == "--frames") {
      auto v = value();
      if (!v) return v.error();
      auto count = ParseCount(*v, option);
      if (!count) return UsageError(count.error().message, name);
      window.frameLimit = *count;
    } else if (option == "--screenshot") {
      auto v = value();
      if (!v) return v.error();
      if (v->empty()) return UsageError("the screenshot's name is empty", name);
      window.screenshot = std::string(*v);
    } else if (option == "--test-resize") {
      auto v = value();
      if (!v) return v.error();
      if (auto parsed = ParseTestResize(*v, window); !parsed) {
        return UsageError(parsed.error().message, name);
      }
    } else if (option == "--test-keys") {
      auto v = value();
      if (!v) return v.error();
      if (auto parsed = ParseTestKeys(*v, window); !parsed) {
        return UsageError(parsed.error().message, name);
      }
    } else if (!optionsEnded && arg.size() > 1 && arg.starts_with("-")) {
      return UsageError("unknown option " + Quoted(option), name);
    } else if (!isPlay) {
      return UsageError("live takes no input file; it listens to a capture device", name);
    } else if (!input.empty()) {
      return UsageError("more than one input: " + Quoted(input) + " and " + Quoted(arg), name);
    } else {
      input = std::string(arg);
    }
    if (!status) return status.error();
  }

  if (help) {
    command.kind = CommandKind::Help;
    command.help.text = isPlay ? PlayHelp : LiveHelp;
    return Ok();
  }
  if (isPlay) {
    if (demo && !input.empty()) {
      return UsageError("give either an input file or --demo, not both", name);
    }
    if (!demo && input.empty()) return UsageError("no input: give an audio file or --demo", name);
    command.kind = CommandKind::Play;
    window.input = input;
    command.play = PlayOptions{input, demo, window};
    return Ok();
  }
  if (listDevices && !device.empty()) {
    return UsageError("--list-devices lists them all; it takes no --device", name);
  }
  command.kind = CommandKind::Live;
  command.live = LiveOptions{device, listDevices, window};
  return Ok();
}

}  // namespace orvalune::player
