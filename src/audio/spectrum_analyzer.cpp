#include "audio/spectrum_analyzer.h"

#include <cstddef>

#include "audio/spectrum_shape.h"
#include "raster/scalar_math.h"

namespace orvalune {

namespace {

// Which bins and channels feed a level channel, and the factor that brings
// its sum to the 0..1 scale.  Band energies sum the tilted bytes, onsets the
// per-bin rises.
enum class LevelSource { Tilted, Rise };

struct LevelRange {
  LevelSource source;
  int firstChannel;
  int lastChannel;
  int firstBin;
  int lastBin;
  double gain;
  float factor;
};

// Bands 0 and 1 overlap in bins 12..21; bin 255 feeds no level.  c_3 and c_4
// differ in the last place.  Channel 1 alone drives onset 8, channel 0
// alone onset 9.
constexpr LevelRange LevelRanges[LevelChannels] = {
    {LevelSource::Tilted, 0, 1, 0, 21, 2.0, 0.00017087444f},
    {LevelSource::Tilted, 0, 1, 12, 50, 2.0, 0.00010252467f},
    {LevelSource::Tilted, 0, 1, 51, 101, 2.0, 0.0000768935f},
    {LevelSource::Tilted, 0, 1, 102, 177, 2.0, 0.000051262337f},
    {LevelSource::Tilted, 0, 1, 178, 254, 2.0, 0.000051262334f},
    {LevelSource::Rise, 0, 1, 0, 24, 20.0, 0.000153787f},
    {LevelSource::Rise, 0, 1, 25, 126, 20.0, 0.000038446753f},
    {LevelSource::Rise, 0, 1, 127, 254, 20.0, 0.0000307574f},
    {LevelSource::Rise, 1, 1, 0, 254, 20.0, 0.0000153787f},
    {LevelSource::Rise, 0, 0, 0, 254, 20.0, 0.0000153787f},
};

// Neighbour similarity over the lower two thirds, the upper half and the bass.
struct BinRange {
  int first;
  int last;
};
constexpr BinRange SmoothnessRanges[3] = {{1, 176}, {128, 253}, {1, 49}};

// levelSpread = gain x LevelShareIn(low, high) + offset, limited to 0..1.
struct LevelWindow {
  float low;
  float high;
  float gain;
  float offset;
};
constexpr LevelWindow LevelWindows[4] = {
    {0.3f, 1.1f, 1.8f, -0.1f},
    {0.0f, 0.7f, 1.0f, 0.0f},
    {0.7f, 1.3f, 1.0f, 0.0f},
    {1.3f, 9.9f, 1.0f, 0.0f},
};

// splitPoint = gain x x' + offset, limited to 0..1, with x the split
// position and x' = (x + 1) x for the curved one, x' = x otherwise.
struct SplitRange {
  float fraction;
  int first;
  int last;
  float weight0;
  float weight1;
  bool curved;
  float gain;
  float offset;
};
constexpr SplitRange SplitRanges[4] = {
    {0.35f, 5, 203, 1.0f, 1.0f, true, 1.5f, -0.2f},
    {0.5f, 51, 126, 0.5f, 1.0f, false, 1.6f, -0.5f},
    {0.5f, 0, 75, 1.0f, 0.5f, false, 1.7f, -0.3f},
    {0.6f, 102, 254, 1.0f, 1.0f, false, 1.8f, -0.6f},
};

// dominantBin = (position - first) / span.
struct DominantRange {
  int first;
  int last;
  double span;
};
constexpr DominantRange DominantRanges[4] = {
    {25, 101, 77.0},
    {51, 152, 102.0},
    {102, 203, 102.0},
    {127, 254, 128.0},
};

// How each smoothed shape value follows its source while there is sound, and
// the sum of the ten levels at which it jumps straight to the source: the
// ten levels sum to nearly 10 only while the long-run averages are still
// near 0, so the first sound after a start is not blended from the 0.5 start
// values.
constexpr float SnapEarly = 9.885f;
constexpr float SnapLate = 9.888f;
constexpr float NeverSnap = 11.0f;  // above the largest possible sum, 10

struct Follower {
  float rate;
  float snapAt;
};
constexpr Follower SmoothnessFollowers[3] = {
    {0.002f, SnapEarly}, {0.001f, SnapLate}, {0.003f, SnapEarly}};
constexpr Follower SplitPointFollowers[4] = {
    {0.002f, SnapEarly}, {0.001f, SnapEarly}, {0.003f, SnapLate}, {0.002f, NeverSnap}};
constexpr Follower DominantBinFollowers[4] = {
    {0.001f, SnapEarly}, {0.0015f, SnapEarly}, {0.0015f, SnapEarly}, {0.0015f, NeverSnap}};
constexpr Follower LevelSpreadFollowers[4] = {
    {0.002f, NeverSnap}, {0.002f, NeverSnap}, {0.002f, NeverSnap}, {0.002f, NeverSnap}};

float Limit01(double v) { return ClampFloat(static_cast<float>(v), 0.0f, 1.0f); }

template <size_t N>
void Follow(float (&average)[N], const float (&source)[N], const Follower (&followers)[N],
            bool sounding, double levelSum) {
  for (size_t i = 0; i < N; ++i) {
    if (sounding) {
      average[i] = static_cast<float>(average[i] + (static_cast<double>(source[i]) - average[i]) *
                                                       followers[i].rate);
    }
    if (levelSum >= followers[i].snapAt) average[i] = source[i];
  }
}

}  // namespace

void SpectrumAnalyzer::Analyze(const uint8_t* spectrum) {
  // Tilt: weight each bin by (i + 8) / 16 so the thin upper bins count.
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < SpectrumBins; ++i) {
      const int tilted = spectrum[ch * SpectrumBins + i] * (i + 8) / 16;
      weightedSpectrum[ch][i] = static_cast<uint8_t>(tilted > 255 ? 255 : tilted);
    }
  }

  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < SpectrumBins; ++i) {
      const float v = weightedSpectrum[ch][i];
      if (v > binPeak[ch][i]) {
        binRise[ch][i] = static_cast<float>(static_cast<double>(v) - binPeak[ch][i]);
        binPeak[ch][i] = v;
      } else {
        binRise[ch][i] = 0.0f;
      }
    }
  }

  for (int k = 0; k < LevelChannels; ++k) {
    const LevelRange& range = LevelRanges[k];
    double sum = 0.0;
    for (int ch = range.firstChannel; ch <= range.lastChannel; ++ch) {
      for (int i = range.firstBin; i <= range.lastBin; ++i) {
        sum += range.source == LevelSource::Tilted ? weightedSpectrum[ch][i] : binRise[ch][i];
      }
    }
    rawLevel[k] = static_cast<float>(range.gain * range.factor * sum);
  }

  for (int k = 0; k < LevelChannels; ++k) {
    // Before the average has grown, any sound at all is full level.
    double normalised;
    if (levelAverage[k] == 0.0f) {
      normalised = rawLevel[k] > 0.0f ? 1.0 : 0.0;
    } else {
      normalised = static_cast<double>(rawLevel[k]) / levelAverage[k] * 0.25;
    }
    level[k] = Limit01(normalised);
    const float held = peak[k] < 1.0f ? peak[k] : 1.0f;
    peak[k] = held > level[k] ? held : level[k];
  }

  for (int m = 0; m < 3; ++m) {
    const double x =
        SmoothnessOver(weightedSpectrum, SmoothnessRanges[m].first, SmoothnessRanges[m].last);
    smoothness[m] = Limit01((2.0 * x - 0.8f) * 1.3f - 0.3f);
  }

  for (int m = 0; m < 4; ++m) {
    const LevelWindow& window = LevelWindows[m];
    levelSpread[m] = Limit01(window.gain * LevelShareIn(weightedSpectrum, window.low, window.high) +
                             window.offset);
  }

  for (int m = 0; m < 4; ++m) {
    const SplitRange& range = SplitRanges[m];
    const double x = SplitPointOf(weightedSpectrum, range.fraction, range.first, range.last,
                                  range.weight0, range.weight1);
    const double shaped = range.curved ? (x + 1.0) * x : x;
    splitPoint[m] = Limit01(shaped * range.gain + range.offset);
  }

  for (int m = 0; m < 4; ++m) {
    const DominantRange& range = DominantRanges[m];
    dominantBin[m] = static_cast<float>(
        (DominantPosition(weightedSpectrum, range.first, range.last) - range.first) / range.span);
  }
}

void SpectrumAnalyzer::Tick() {
  int total = 0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < SpectrumBins; ++i) {
      binPeak[ch][i] = static_cast<float>(binPeak[ch][i] * static_cast<double>(0.98f));
      total += weightedSpectrum[ch][i];
    }
  }
  silent = total < 16 ? 1.0f : 0.0f;

  double levelSum = 0.0;
  for (int k = 0; k < LevelChannels; ++k) {
    levelAverage[k] = static_cast<float>(
        levelAverage[k] + (static_cast<double>(rawLevel[k]) - levelAverage[k]) * 0.0015f);
    peak[k] = static_cast<float>(peak[k] * static_cast<double>(0.99f));
    peakPower[k] = static_cast<float>(
        peakPower[k] + (static_cast<double>(peak[k]) * peak[k] - peakPower[k]) * 0.0008f);
    // The trail moves at a fixed rate and lands on the peak when it is close.
    const double gap = static_cast<double>(peak[k]) - peakTrail[k];
    if (gap <= 0.0002f && gap >= -0.0002f) {
      peakTrail[k] = peak[k];
    } else {
      peakTrail[k] = static_cast<float>(peakTrail[k] + (gap > 0.0 ? 0.0002f : -0.0002f));
    }
    levelSum += level[k];
  }

  const bool sounding = silent == 0.0f;
  Follow(smoothnessAvg, smoothness, SmoothnessFollowers, sounding, levelSum);
  Follow(splitPointAvg, splitPoint, SplitPointFollowers, sounding, levelSum);
  Follow(dominantBinAvg, dominantBin, DominantBinFollowers, sounding, levelSum);
  Follow(levelSpreadAvg, levelSpread, LevelSpreadFollowers, sounding, levelSum);
}

}  // namespace orvalune
