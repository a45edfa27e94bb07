// The command lines of play and live.
#pragma once

#include <span>
#include <string_view>

#include "command_line/command_line.h"

namespace orvalune::player {

// Parses the arguments after "play" or "live" (name): the command's
// options, or its help text.
Result<CommandOptions> ParseLiveCommand(std::string_view name,
                                        std::span<const std::string_view> args);

}  // namespace orvalune::player
