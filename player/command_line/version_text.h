// What `orvalune --version` prints: the player's version, the FFmpeg and
// SDL libraries it runs with (and was built against, where they differ),
// and the plug-in it would load.
#pragma once

#include <string>

namespace orvalune::player {

std::string VersionText();

}  // namespace orvalune::player
