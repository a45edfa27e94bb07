/*
 * Tries the typed text as an exact name first, then as a part of each name, and yields the
 * device's full name or an error.
 */
#include "live/sound_card/capture_devices.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvalune::player {

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  const auto same = [](char a, char b) {
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold
    // for bytes beyond ASCII.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

}  // namespace

Result<std::string> ChooseCaptureDevice(std::span<const std::string> names,
                                        std::string_view wanted) {
  const std::string listing = " (see 'orvalune live --list-devices')";
  // Must come before the search by part: with "Mic" and "Mic 2" listed, "Mic" would otherwise
  // match both and be refused.
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return std::string(wanted);
  std::vector<std::string> matches;
  for (const std::string& name : names) {
    // Empty text is part of every nonempty name, so it picks a lone device.
    if (ContainsIgnoringCase(name, wanted)) matches.push_back(name);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    if (names.empty()) return Error{"there is no audio capture device" + listing};
    return Error{"no capture device is called '" + std::string(wanted) + "'" + listing};
  }
  std::string which;
  for (const std::string& match : matches) which += (which.empty() ? "'" : ", '") + match + "'";
  return Error{"'" + std::string(wanted) + "' could be any of " + which +
               "; give more of the name"};
}

}  // namespace orvalune::player
