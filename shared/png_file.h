// Writing 0x00RRGGBB frames as PNG images.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvalune::png {

// Writes width x height pixels, rows pitch pixels apart, as an 8-bit RGB
// PNG.  Returns an empty string on success, else a one-line reason that
// names the file as shownName (the path itself when none is given: a file
// written under a temporary name is named as the user knows it).  Nothing
// is printed.
std::string WritePng(const std::string& path, std::span<const uint32_t> pixels, int width,
                     int height, int pitch, const std::string& shownName = {});

}  // namespace orvalune::png
