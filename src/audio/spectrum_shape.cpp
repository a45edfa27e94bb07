/*
 * Stateless measures over the two-channel byte spectrum, so calls may come in any order. Three
 * take an inclusive bin range and LevelShareIn a fixed one. Ranges are not checked: callers must
 * keep first <= last and inside the array.
 */
#include "audio/spectrum_shape.h"

namespace orvalune {

namespace {

int BothChannels(const TiltedSpectrum& tilted, int bin) { return tilted[0][bin] + tilted[1][bin]; }

}  // namespace

double SmoothnessOver(const TiltedSpectrum& tilted, int first, int last) {
  double total = 0.0;
  for (int j = first; j <= last; ++j) {
    // Reads bin j - 1, so first must be at least 1.
    const double a = BothChannels(tilted, j - 1);
    const double b = BothChannels(tilted, j);
    const double pair = a + b;
    // Sums 10 and 30 give 1200 / 1600 = 0.75.
    total += pair == 0.0 ? 1.0 : 4.0 * a * b / (pair * pair);
  }
  return total / (last - first + 1);
}

double LevelShareIn(const TiltedSpectrum& tilted, float low, float high) {
  constexpr int Bins = 127;
  constexpr int Values = 2 * Bins;
  int sum = 0;
  for (const auto& channel : tilted) {
    for (int i = 0; i < Bins; ++i) sum += channel[i];
  }
  const double mean = static_cast<double>(sum) / Values;
  const double lowest = low * mean;
  const double highest = high * mean;
  int inside = 0;
  for (const auto& channel : tilted) {
    // In silence the mean and both limits are 0, so these inclusive tests count every value: share
    // 1.
    for (int i = 0; i < Bins; ++i) inside += lowest <= channel[i] && channel[i] <= highest;
  }
  return static_cast<double>(inside) / Values;
}

double SplitPointOf(const TiltedSpectrum& tilted, double fraction, int first, int last, double w0,
                    double w1) {
  const auto weighted = [&](int bin) { return w0 * tilted[0][bin] + w1 * tilted[1][bin]; };
  double total = 0.0;
  for (int i = first; i <= last; ++i) total += weighted(i);
  const double target = fraction * total;
  if (!(target > 0.0)) return 0.0;
  double running = 0.0;
  int added = 0;
  // Weighted bins 10, 10, 20 with fraction 0.5 stop after two: 2 / 3.
  for (int i = first; i <= last && running < target; ++i) {
    running += weighted(i);
    ++added;
  }
  return static_cast<double>(added) / (last - first + 1);
}

double DominantPosition(const TiltedSpectrum& tilted, int first, int last) {
  int loudest = 0;
  int binSum = 0;
  int ties = 0;
  for (int j = first; j <= last; ++j) {
    const int s = BothChannels(tilted, j);
    if (s > loudest) {
      loudest = s;
      binSum = 0;
      ties = 0;
    }
    // Not an else: a new maximum must count itself, which keeps ties above 0. Sums 5, 9, 9 at bins
    // 3..5 give 4.5.
    if (s == loudest) {
      binSum += j;
      ++ties;
    }
  }
  return static_cast<double>(binSum) / ties;
}

}  // namespace orvalune
