// The name a window shows for a track: "Artist - Title" from the file's
// tags when it has them, else the file's name.
#pragma once

#include <string>

namespace orvalune::player {

std::string TrackTitle(const std::string& path);

}  // namespace orvalune::player
