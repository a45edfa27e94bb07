// The mesh colouring's three palette colours, recomputed every frame from
// the music, the blends the colour schemes draw from them, and the overlays'
// way of picking one of them.
#pragma once

#include "raster/color.h"

namespace orvalune {

struct Palette {
  ColorRGB colors[3];  // palette[0], palette[1], palette[2], channels 0..255
};

// Blends along a cycle of palette colours, one step per 1/n of x.  Every
// result is limited to 0..255 per channel, so a blend never leaves the
// palette's range whatever the argument.

// Back and forth between palette[0] and palette[1], two steps per unit.
ColorRGB BlendPalette2(const Palette& palette, float x);

// palette[0] -> [1] -> [2] -> [0], three steps per unit.
ColorRGB BlendPalette3(const Palette& palette, float x);

// palette[0] -> [2] -> [1] -> [2] -> [0], four steps per unit; each weight
// is 1.5 x its linear share, limited to 1, so the colour a step leaves is at
// full strength through its first third and the next one from its last
// third on.
ColorRGB BlendPalette4(const Palette& palette, float x);

// palette[0] -> [2] -> [0] -> [1] -> [0], each step holding its first colour
// for its first quarter and the next one from its last quarter on.
ColorRGB BlendPalette4Sharp(const Palette& palette, float x);

// A copy of one palette colour: k = floor((x + 2) x 3) mod 3 picks it.
ColorRGB PickPaletteColor(const Palette& palette, float x);

}  // namespace orvalune
