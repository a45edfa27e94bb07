// The mesh colouring's three palette colours, recomputed every frame from
// the music, and the overlays' way of picking one of them.
#pragma once

#include "raster/color.h"

namespace orvalune {

struct Palette {
  ColorRGB colors[3];  // palette[0], palette[1], palette[2], channels 0..255
};

// A copy of one palette colour: k = floor((x + 2) x 3) mod 3 picks it.
ColorRGB PickPaletteColor(const Palette& palette, float x);

}  // namespace orvalune
