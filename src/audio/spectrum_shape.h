// Measures of the shape of the tilted spectrum: how alike neighbouring bins
// are, how the bins spread over level windows, where the cumulative energy
// crosses a fraction of its total, and where the loudest bin sits.  They see
// the two channels' bytes only, so the analyser and its tests share them.
#pragma once

#include <cstdint>

#include "audio/spectrum_analyzer.h"

namespace orvalune {

using TiltedSpectrum = uint8_t[2][SpectrumBins];

// Mean over j = first..last of the similarity of bins j - 1 and j, with
// s_j the sum of both channels: 4 s_(j-1) s_j / (s_(j-1) + s_j)^2, which is
// 1 for equal neighbours and 0 when one of them is empty.  Two empty
// neighbours count as alike.
double SmoothnessOver(const TiltedSpectrum& tilted, int first, int last);

// Share of the 254 values of bins 0..126 (both channels) that lie within
// low x mean .. high x mean of those values.
double LevelShareIn(const TiltedSpectrum& tilted, float low, float high);

// Fraction of the bins first..last, counted from first, that it takes for
// the running sum of w0 x channel 0 + w1 x channel 1 to reach fraction x its
// total; 0 for an empty range.
double SplitPointOf(const TiltedSpectrum& tilted, double fraction, int first, int last, double w0,
                    double w1);

// Mean of the bins within first..last whose channel sum is the largest; the
// running maximum starts at 0, so in an empty range every bin ties and the
// result is the middle of the range.
double DominantPosition(const TiltedSpectrum& tilted, int first, int last);

}  // namespace orvalune
