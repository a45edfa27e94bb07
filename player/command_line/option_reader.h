// One command's arguments, read in order the way every command of the
// player reads them: "--name=value" or "--name value" (a next argument that
// looks like an option is taken as a missing value), flags that take no
// value, "--" ending the options, and every other argument an input.  Every
// error is a usage error: one line that ends with a pointer to the
// command's --help, and exit status 2.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvalune::player {

struct CommandOption {
  std::array<std::string_view, 2> names;  // e.g. {"-o", "--output"}; the second may be empty
  // A flag sets *flag.  An option with a value hands it to take, whose
  // error is the message alone, without the pointer to --help.
  bool* flag = nullptr;
  std::function<Status(std::string_view value)> take = {};
  // The value names a file: a missing value's message tells how to name a
  // file whose name begins with '-'.
  bool file = false;
};

// Reads args against options; input receives every argument that is no
// option, and may refuse it the same way take does.
Status ReadArguments(std::span<const std::string_view> args, std::string_view command,
                     std::span<const CommandOption> options,
                     const std::function<Status(std::string_view input)>& input);

// what, pointing to the --help of command (of the program when empty).
Error UsageError(const std::string& what, std::string_view command);

// text in single quotes, as messages quote what the user typed.
std::string Quoted(std::string_view text);

}  // namespace orvalune::player
