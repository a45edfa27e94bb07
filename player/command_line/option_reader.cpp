#include "command_line/option_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace orvalune::player {

namespace {

// Whether an argument begins with '-' and is not a number: taken as an
// option's value it would only hide a missing value.
bool LooksLikeOption(std::string_view arg) {
  if (arg.size() < 2 || arg.front() != '-') return false;
  double number = 0.0;
  const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), number);
  return error != std::errc{} || end != arg.data() + arg.size();
}

// The value of option in the next argument, args[i + 1], stepping i past
// it.  A value that is missing, or that looks like an option (the value
// was left out), is an error that names the option.
Result<std::string_view> TakeNextValue(std::span<const std::string_view> args, size_t& i,
                                       std::string_view option, bool file) {
  if (i + 1 >= args.size()) return Error{std::string(option) + " needs a value"};
  const std::string_view next = args[i + 1];
  if (LooksLikeOption(next)) {
    return Error{
        std::string(option) + " needs a value; " + Quoted(next) + " looks like an option" +
        (file ? " (write ./" + std::string(next) + " for a file of that name)" : std::string())};
  }
  return args[++i];
}

const CommandOption* Find(std::span<const CommandOption> options, std::string_view name) {
  const auto found = std::find_if(options.begin(), options.end(), [&](const CommandOption& o) {
    return o.names[0] == name || (!o.names[1].empty() && o.names[1] == name);
  });
  return found == options.end() ? nullptr : &*found;
}

// One argument at args[i] (and its value, stepping i past it): the
// option's or the input's error, without the pointer to --help.
Status ReadArgument(std::span<const std::string_view> args, size_t& i,
                    std::span<const CommandOption> options,
                    const std::function<Status(std::string_view)>& input) {
  const std::string_view arg = args[i];
  std::string_view name = arg;
  std::optional<std::string_view> inlineValue;
  if (arg.starts_with("--")) {
    if (const size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
  }
  const CommandOption* option = Find(options, name);
  if (!option) {
    if (arg.size() > 1 && arg.starts_with("-")) return Error{"unknown option " + Quoted(name)};
    return input(arg);
  }
  if (option->flag) {
    if (inlineValue) return Error{std::string(name) + " takes no value"};
    *option->flag = true;
    return Ok();
  }
  if (inlineValue) return option->take(*inlineValue);
  auto value = TakeNextValue(args, i, name, option->file);
  if (!value) return value.error();
  return option->take(*value);
}

}  // namespace

Error UsageError(const std::string& what, std::string_view command) {
  const std::string help =
      command.empty() ? "orvalune --help" : "orvalune " + std::string(command) + " --help";
  return Error{what + " (see '" + help + "')", 2};
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

Status ReadArguments(std::span<const std::string_view> args, std::string_view command,
                     std::span<const CommandOption> options,
                     const std::function<Status(std::string_view input)>& input) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    Status status = Ok();
    if (optionsEnded) {
      status = input(args[i]);
    } else if (args[i] == "--") {
      optionsEnded = true;
    } else {
      status = ReadArgument(args, i, options, input);
    }
    if (!status) return UsageError(status.error().message, command);
  }
  return Ok();
}

}  // namespace orvalune::player
