// The command line that makes a render of one input do what the options
// say: for the renders a batch runs as processes of their own.
#pragma once

#include <string>
#include <vector>

#include "command_line/command_line.h"

namespace orvalune::player {

// "render" and the options that give options' render of input (the demo
// track when demo) into output, quiet: parsed again they give the same
// RenderOptions for that one input and output.  Every value is passed as
// "--name=value" and the input after "--", so that names beginning with '-'
// are taken as names.
std::vector<std::string> RenderArguments(const RenderOptions& options, const std::string& input,
                                         const std::string& output);

}  // namespace orvalune::player
