// A snapshot's frame written as PNG (libpng), JPEG (FFmpeg's encoder, full
// chroma at high quality) or lossless WebP (libwebp through FFmpeg).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "media/encoding/media_format.h"

namespace orvalune::player {

// Writes width x height 0x00RRGGBB pixels, rows width apart, to path;
// failures name the file as shownName (the user's name for it) when given.
Status WriteImage(const std::string& path, ImageFormat format, std::span<const uint32_t> pixels,
                  int width, int height, const std::string& shownName = {});

}  // namespace orvalune::player
