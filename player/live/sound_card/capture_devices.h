// Choosing a capture device by the name a user types.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvalune::player {

// The device whose name is wanted exactly, else the only one whose name
// contains wanted, ignoring case ("monitor" finds "Monitor of Built-in
// Audio").  No match, or several, is an error that says which.
Result<std::string> ChooseCaptureDevice(std::span<const std::string> names,
                                        std::string_view wanted);

}  // namespace orvalune::player
