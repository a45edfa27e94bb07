#include "audio/spectrum_shape.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvalune {
namespace {

struct Tilted {
  TiltedSpectrum bins = {};

  Tilted& Set(int channel, int bin, uint8_t value) {
    bins[channel][bin] = value;
    return *this;
  }
};

TEST(SpectrumShape, SmoothnessOfNeighbours) {
  Tilted flat;
  std::memset(flat.bins, 7, sizeof flat.bins);
  EXPECT_DOUBLE_EQ(SmoothnessOver(flat.bins, 1, 176), 1.0);

  // Every other bin empty: each pair has one empty side.
  Tilted comb;
  for (int i = 0; i < SpectrumBins; i += 2) comb.Set(0, i, 90);
  EXPECT_DOUBLE_EQ(SmoothnessOver(comb.bins, 1, 49), 0.0);

  // 1 and 3 (channel sums): 4 x 3 / 16.  Both empty pairs count as alike.
  Tilted pair = Tilted().Set(0, 10, 1).Set(0, 11, 2).Set(1, 11, 1);
  EXPECT_DOUBLE_EQ(SmoothnessOver(pair.bins, 11, 11), 0.75);
  EXPECT_DOUBLE_EQ(SmoothnessOver(pair.bins, 11, 14), (0.75 + 0.0 + 1.0 + 1.0) / 4);
}

TEST(SpectrumShape, LevelShareWindowsAroundTheMean) {
  // Half of the 254 values at 10, half at 0: the mean is 5.
  Tilted half;
  for (int i = 0; i < 127; ++i) half.Set(0, i, 10);
  for (int i = 200; i < 256; ++i) half.Set(1, i, 255);  // beyond bin 126: ignored
  EXPECT_DOUBLE_EQ(LevelShareIn(half.bins, 0.3f, 1.1f), 0.0);
  EXPECT_DOUBLE_EQ(LevelShareIn(half.bins, 0.0f, 0.7f), 0.5);
  EXPECT_DOUBLE_EQ(LevelShareIn(half.bins, 0.7f, 1.3f), 0.0);
  EXPECT_DOUBLE_EQ(LevelShareIn(half.bins, 1.3f, 9.9f), 0.5);
  EXPECT_DOUBLE_EQ(LevelShareIn(half.bins, 0.0f, 2.0f), 1.0);  // both bounds included
}

TEST(SpectrumShape, SplitPointCountsBinsUntilTheTarget) {
  struct Range {
    double fraction;
    int first;
    int last;
    double w0;
    double w1;
  };
  // The analyser's four ranges.
  for (const Range r : {Range{0.35, 5, 203, 1, 1}, Range{0.5, 51, 126, 0.5, 1},
                        Range{0.5, 0, 75, 1, 0.5}, Range{0.6, 102, 254, 1, 1}}) {
    const double bins = r.last - r.first + 1;
    EXPECT_EQ(SplitPointOf(Tilted().bins, r.fraction, r.first, r.last, r.w0, r.w1), 0.0);
    EXPECT_EQ(
        SplitPointOf(Tilted().Set(0, r.first, 9).bins, r.fraction, r.first, r.last, r.w0, r.w1),
        1.0 / bins)
        << r.first;
    EXPECT_EQ(
        SplitPointOf(Tilted().Set(1, r.last, 9).bins, r.fraction, r.first, r.last, r.w0, r.w1), 1.0)
        << r.first;
    // Energy outside the range does not count.
    EXPECT_EQ(SplitPointOf(Tilted().Set(0, r.first - 1 < 0 ? 255 : r.first - 1, 200).bins,
                           r.fraction, r.first, r.last, r.w0, r.w1),
              0.0)
        << r.first;
  }

  // Half the weight on channel 0: 100 on channel 0 at bin 51 and 100 on
  // channel 1 at bin 53 make a total of 150; half of it is reached at bin 53.
  const Tilted weighted = Tilted().Set(0, 51, 100).Set(1, 53, 100);
  EXPECT_EQ(SplitPointOf(weighted.bins, 0.5, 51, 126, 0.5, 1.0), 3.0 / 76.0);
  // Reaching the target exactly stops the count.
  const Tilted even = Tilted().Set(0, 10, 1).Set(0, 11, 1).Set(0, 12, 1).Set(0, 13, 1);
  EXPECT_EQ(SplitPointOf(even.bins, 0.5, 10, 19, 1.0, 1.0), 2.0 / 10.0);
}

TEST(SpectrumShape, DominantPositionAndTies) {
  EXPECT_DOUBLE_EQ(DominantPosition(Tilted().bins, 25, 101), 63.0);
  EXPECT_DOUBLE_EQ(DominantPosition(Tilted().Set(0, 60, 5).Set(1, 90, 5).bins, 25, 101), 75.0);
  // A louder bin replaces the earlier ties, and the channel sum decides.
  const Tilted louder = Tilted().Set(0, 60, 5).Set(1, 90, 5).Set(0, 95, 3).Set(1, 95, 3);
  EXPECT_DOUBLE_EQ(DominantPosition(louder.bins, 25, 101), 95.0);
  EXPECT_DOUBLE_EQ(
      DominantPosition(Tilted().Set(0, 130, 1).Set(0, 250, 1).Set(1, 254, 1).bins, 127, 254),
      (130.0 + 250.0 + 254.0) / 3);
}

}  // namespace
}  // namespace orvalune
