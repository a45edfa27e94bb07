#include "audio/spectrum_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>

namespace orvalune {
namespace {

// The 512 bytes a host hands over: channel 0's bins, then channel 1's.
struct HostSpectrum {
  uint8_t bytes[2][SpectrumBins] = {};

  HostSpectrum& Set(int channel, int bin, uint8_t value) {
    bytes[channel][bin] = value;
    return *this;
  }
  HostSpectrum& Fill(uint8_t value) {
    std::memset(bytes, value, sizeof bytes);
    return *this;
  }
  const uint8_t* data() const { return &bytes[0][0]; }
};

void Ticks(SpectrumAnalyzer& analyzer, int n) {
  for (int i = 0; i < n; ++i) analyzer.Tick();
}

TEST(SpectrumAnalyzer, AllZeroSpectrumFromTheStart) {
  SpectrumAnalyzer analyzer;
  const HostSpectrum silence;
  for (int frame = 0; frame < 5; ++frame) {
    analyzer.Analyze(silence.data());
    Ticks(analyzer, 4);
  }
  EXPECT_EQ(analyzer.silent, 1.0f);
  for (int k = 0; k < LevelChannels; ++k) {
    EXPECT_EQ(analyzer.rawLevel[k], 0.0f) << k;
    EXPECT_EQ(analyzer.level[k], 0.0f) << k;
    EXPECT_EQ(analyzer.peak[k], 0.0f) << k;
    EXPECT_EQ(analyzer.levelAverage[k], 0.0f) << k;
  }
  for (float s : analyzer.smoothness) EXPECT_EQ(s, 1.0f);
  for (float s : analyzer.splitPoint) EXPECT_EQ(s, 0.0f);
  for (float s : analyzer.levelSpread) EXPECT_EQ(s, 1.0f);
  // Every bin ties with the empty start, so each range reports its middle.
  EXPECT_FLOAT_EQ(analyzer.dominantBin[0], 38.0f / 77.0f);
  EXPECT_FLOAT_EQ(analyzer.dominantBin[1], 50.5f / 102.0f);
  EXPECT_FLOAT_EQ(analyzer.dominantBin[2], 50.5f / 102.0f);
  EXPECT_FLOAT_EQ(analyzer.dominantBin[3], 63.5f / 128.0f);
  // Silence leaves the smoothed shape where it started.
  for (float s : analyzer.smoothnessAvg) EXPECT_EQ(s, 0.0f);
  for (float s : analyzer.splitPointAvg) EXPECT_EQ(s, 0.5f);
  for (float s : analyzer.dominantBinAvg) EXPECT_EQ(s, 0.5f);
  for (float s : analyzer.levelSpreadAvg) EXPECT_EQ(s, 0.0f);
}

TEST(SpectrumAnalyzer, TiltWeighsTheHighBinsAndSaturates) {
  struct Case {
    int bin;
    uint8_t byte;
    int tilted;
  };
  for (const Case c : {Case{0, 255, 127}, Case{0, 1, 0}, Case{8, 200, 200}, Case{100, 10, 67},
                       Case{255, 15, 246}, Case{255, 16, 255}, Case{255, 255, 255}}) {
    SpectrumAnalyzer analyzer;
    analyzer.Analyze(HostSpectrum().Set(1, c.bin, c.byte).data());
    EXPECT_EQ(analyzer.weightedSpectrum[1][c.bin], c.tilted)
        << "bin " << c.bin << " byte " << +c.byte;
    EXPECT_EQ(analyzer.weightedSpectrum[0][c.bin], 0);
  }
}

TEST(SpectrumAnalyzer, EachLevelReadsItsOwnBinsAndChannels) {
  struct Case {
    int channel;
    int bin;
    std::set<int> levels;  // the channels k with a positive raw level
  };
  const Case cases[] = {
      {0, 0, {0, 5, 9}},   {0, 12, {0, 1, 5, 9}}, {1, 21, {0, 1, 5, 8}}, {0, 22, {1, 5, 9}},
      {1, 24, {1, 5, 8}},  {1, 25, {1, 6, 8}},    {0, 50, {1, 6, 9}},    {0, 51, {2, 6, 9}},
      {1, 101, {2, 6, 8}}, {0, 102, {3, 6, 9}},   {0, 126, {3, 6, 9}},   {1, 127, {3, 7, 8}},
      {0, 177, {3, 7, 9}}, {1, 178, {4, 7, 8}},   {0, 254, {4, 7, 9}},   {1, 255, {}},
  };
  for (const Case& c : cases) {
    SpectrumAnalyzer analyzer;
    analyzer.Analyze(HostSpectrum().Set(c.channel, c.bin, 40).data());
    std::set<int> lit;
    for (int k = 0; k < LevelChannels; ++k) {
      if (analyzer.rawLevel[k] > 0.0f) lit.insert(k);
    }
    EXPECT_EQ(lit, c.levels) << "channel " << c.channel << " bin " << c.bin;
  }

  // The factors: band 0 and onset 9 from one tilted value of 20 at bin 8.
  SpectrumAnalyzer analyzer;
  analyzer.Analyze(HostSpectrum().Set(0, 8, 20).data());
  EXPECT_EQ(analyzer.rawLevel[0], static_cast<float>(2.0 * 0.00017087444f * 20));
  EXPECT_EQ(analyzer.rawLevel[5], static_cast<float>(20.0 * 0.000153787f * 20));
  EXPECT_EQ(analyzer.rawLevel[9], static_cast<float>(20.0 * 0.0000153787f * 20));
}

TEST(SpectrumAnalyzer, LevelsAreNormalisedByTheirLongRunAverage) {
  HostSpectrum music;
  for (int i = 0; i < 200; ++i) music.Set(0, i, 60).Set(1, i, 30);

  SpectrumAnalyzer analyzer;
  analyzer.Analyze(music.data());
  // No average yet: any sound is full level, and its peak follows.
  for (int k = 0; k < LevelChannels; ++k) {
    EXPECT_EQ(analyzer.level[k], analyzer.rawLevel[k] > 0.0f ? 1.0f : 0.0f) << k;
    EXPECT_EQ(analyzer.peak[k], analyzer.level[k]) << k;
  }

  // With averages: raw / (4 x average), limited to 1.
  SpectrumAnalyzer measured = analyzer;
  measured.levelAverage[1] = analyzer.rawLevel[1];      // level 0.25
  measured.levelAverage[2] = analyzer.rawLevel[2];      // level 0.25
  measured.levelAverage[3] = analyzer.rawLevel[3] / 8;  // 2, limited to 1
  measured.peak[1] = 0.6f;
  measured.peak[2] = 3.0f;  // a held peak above 1 is first cut back to 1
  measured.Analyze(music.data());
  EXPECT_EQ(measured.rawLevel[1], analyzer.rawLevel[1]);
  EXPECT_FLOAT_EQ(measured.level[1], 0.25f);
  EXPECT_EQ(measured.peak[1], 0.6f);
  EXPECT_FLOAT_EQ(measured.level[2], 0.25f);
  EXPECT_EQ(measured.peak[2], 1.0f);
  EXPECT_EQ(measured.level[3], 1.0f);
}

TEST(SpectrumAnalyzer, ConstantSpectrumReportsRisesOnlyAboveTheDecayedPeak) {
  HostSpectrum steady;
  for (int i = 0; i < 255; ++i) steady.Set(0, i, 50).Set(1, i, 50);
  SpectrumAnalyzer analyzer;
  analyzer.Analyze(steady.data());
  EXPECT_GT(analyzer.rawLevel[5], 0.0f);

  // With no tick in between nothing has decayed: no rise, no onset.
  analyzer.Analyze(steady.data());
  for (int k = 5; k < LevelChannels; ++k) EXPECT_EQ(analyzer.level[k], 0.0f) << k;
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < SpectrumBins; ++i) ASSERT_EQ(analyzer.binRise[ch][i], 0.0f);
  }

  // Each tick the held peak loses 2 %; the same value then rises above it by
  // what the peak lost.
  const float held = analyzer.binPeak[0][100];
  Ticks(analyzer, 4);
  float decayed = held;
  for (int t = 0; t < 4; ++t) decayed = static_cast<float>(decayed * static_cast<double>(0.98f));
  EXPECT_EQ(analyzer.binPeak[0][100], decayed);
  analyzer.Analyze(steady.data());
  EXPECT_FLOAT_EQ(analyzer.binRise[0][100], held - decayed);
  EXPECT_EQ(analyzer.binPeak[0][100], held);
  EXPECT_GT(analyzer.rawLevel[6], 0.0f);

  // A quieter bin stays silent until the held peak has decayed below it:
  // 190 against 200 needs three ticks (0.98^2 > 0.95 > 0.98^3).
  SpectrumAnalyzer drop;
  drop.Analyze(HostSpectrum().Set(0, 8, 200).data());
  const HostSpectrum quieter = HostSpectrum().Set(0, 8, 190);
  Ticks(drop, 2);
  drop.Analyze(quieter.data());
  EXPECT_EQ(drop.binRise[0][8], 0.0f);
  EXPECT_EQ(drop.rawLevel[9], 0.0f);
  Ticks(drop, 1);
  drop.Analyze(quieter.data());
  EXPECT_FLOAT_EQ(drop.binRise[0][8], 190.0f - 200.0f * 0.98f * 0.98f * 0.98f);
  EXPECT_EQ(drop.binPeak[0][8], 190.0f);
  EXPECT_GT(drop.rawLevel[9], 0.0f);

  // The decay is the float 0.98f: bin 8 at 176 (tilted to 176) holds
  // 172.480011 after a tick, where the double 0.98 would give 172.479996.
  SpectrumAnalyzer plain;
  plain.Analyze(HostSpectrum().Set(0, 8, 176).data());
  plain.Tick();
  EXPECT_EQ(plain.binPeak[0][8], 172.480011f);
}

// A spectrum with sound in every band and both channels, so that at the
// start every level is 1.
HostSpectrum FullSpectrum() {
  HostSpectrum spectrum;
  for (int i = 0; i < SpectrumBins; ++i) {
    spectrum.Set(0, i, static_cast<uint8_t>(20 + (i * 7) % 90));
    spectrum.Set(1, i, static_cast<uint8_t>(10 + (i * 13) % 70));
  }
  return spectrum;
}

TEST(SpectrumAnalyzer, FirstFrameWithSoundSnapsTheSmoothedShape) {
  SpectrumAnalyzer analyzer;
  analyzer.Analyze(FullSpectrum().data());
  for (int k = 0; k < LevelChannels; ++k) ASSERT_EQ(analyzer.level[k], 1.0f) << k;
  const SpectrumAnalyzer before = analyzer;
  analyzer.Tick();

  EXPECT_EQ(analyzer.silent, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(analyzer.smoothnessAvg[i], before.smoothness[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(analyzer.splitPointAvg[i], before.splitPoint[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(analyzer.dominantBinAvg[i], before.dominantBin[i]) << i;
  // These are never snapped; they take one step at their rate.
  EXPECT_EQ(analyzer.splitPointAvg[3],
            static_cast<float>(0.5f + (static_cast<double>(before.splitPoint[3]) - 0.5f) * 0.002f));
  EXPECT_EQ(
      analyzer.dominantBinAvg[3],
      static_cast<float>(0.5f + (static_cast<double>(before.dominantBin[3]) - 0.5f) * 0.0015f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(analyzer.levelSpreadAvg[i],
              static_cast<float>(before.levelSpread[i] * static_cast<double>(0.002f)))
        << i;
  }
}

TEST(SpectrumAnalyzer, SnapThresholdsOfTheLevelSum) {
  struct Case {
    float tenthLevel;  // nine levels at 1 and this one
    bool early;        // smoothness 0 and 2, split points 0 and 1, dominant bins 0..2
    bool late;         // smoothness 1, split point 2
  };
  for (const Case c : {Case{0.884f, false, false}, Case{0.886f, true, false},
                       Case{0.889f, true, true}, Case{1.0f, true, true}}) {
    SpectrumAnalyzer analyzer;
    analyzer.Analyze(FullSpectrum().data());
    analyzer.level[4] = c.tenthLevel;
    const SpectrumAnalyzer before = analyzer;
    // A snap shows only where the source differs from the start value.
    for (float s : before.smoothness) ASSERT_NE(s, 0.0f);
    for (float s : before.splitPoint) ASSERT_NE(s, 0.5f);
    for (float s : before.dominantBin) ASSERT_NE(s, 0.5f);
    analyzer.Tick();
    const auto snapped = [](float avg, float source) { return avg == source; };
    for (int i : {0, 2}) {
      EXPECT_EQ(snapped(analyzer.smoothnessAvg[i], before.smoothness[i]), c.early) << c.tenthLevel;
    }
    for (int i : {0, 1}) {
      EXPECT_EQ(snapped(analyzer.splitPointAvg[i], before.splitPoint[i]), c.early) << c.tenthLevel;
    }
    for (int i : {0, 1, 2}) {
      EXPECT_EQ(snapped(analyzer.dominantBinAvg[i], before.dominantBin[i]), c.early)
          << c.tenthLevel;
    }
    EXPECT_EQ(snapped(analyzer.smoothnessAvg[1], before.smoothness[1]), c.late) << c.tenthLevel;
    EXPECT_EQ(snapped(analyzer.splitPointAvg[2], before.splitPoint[2]), c.late) << c.tenthLevel;
    if (!c.late) {
      EXPECT_EQ(analyzer.smoothnessAvg[1],
                static_cast<float>(before.smoothness[1] * static_cast<double>(0.001f)));
    }
  }
}

TEST(SpectrumAnalyzer, TickFollowersAndDecays) {
  SpectrumAnalyzer analyzer;
  analyzer.rawLevel[3] = 0.8f;
  analyzer.levelAverage[3] = 0.2f;
  analyzer.peak[3] = 0.5f;
  analyzer.peakPower[3] = 0.1f;
  analyzer.Tick();
  EXPECT_EQ(analyzer.levelAverage[3],
            static_cast<float>(0.2f + (0.8f - static_cast<double>(0.2f)) * 0.0015f));
  EXPECT_EQ(analyzer.peak[3], static_cast<float>(0.5 * static_cast<double>(0.99f)));
  const double peak = analyzer.peak[3];
  EXPECT_EQ(analyzer.peakPower[3], static_cast<float>(0.1f + (peak * peak - 0.1f) * 0.0008f));

  struct Trail {
    float peak;
    float trail;
    float expected;
  };
  for (const Trail c : {Trail{0.5f, 0.49985f, 0.5f}, Trail{0.5f, 0.3f, 0.3002f},
                        Trail{0.1f, 0.5f, 0.4998f}, Trail{0.0f, 0.00015f, 0.0f}}) {
    SpectrumAnalyzer a;
    a.peak[0] = c.peak / 0.99f;  // the tick decays the peak before the trail follows
    a.peakTrail[0] = c.trail;
    a.Tick();
    EXPECT_NEAR(a.peakTrail[0], c.expected, 1e-7) << c.peak << " " << c.trail;
    if (c.expected == c.peak) {
      EXPECT_EQ(a.peakTrail[0], a.peak[0]);
    }
  }
}

TEST(SpectrumAnalyzer, SilentBelowSixteenAndShapeHeldWhileSilent) {
  struct Case {
    uint8_t byte;  // at bin 8, where the tilt is 1
    float silent;
  };
  for (const Case c : {Case{15, 1.0f}, Case{16, 0.0f}}) {
    SpectrumAnalyzer analyzer;
    analyzer.Analyze(HostSpectrum().Set(1, 8, c.byte).data());
    analyzer.Tick();
    EXPECT_EQ(analyzer.silent, c.silent) << +c.byte;
    EXPECT_EQ(analyzer.splitPointAvg[0] == 0.5f, c.silent == 1.0f) << +c.byte;
    EXPECT_EQ(analyzer.smoothnessAvg[2] == 0.0f, c.silent == 1.0f) << +c.byte;
  }
}

TEST(SpectrumAnalyzer, DominantBinTieThroughAnalyze) {
  // Bins 30 and 40 tilt to the same 114 and share the largest sum.
  SpectrumAnalyzer analyzer;
  analyzer.Analyze(HostSpectrum().Set(0, 30, 48).Set(1, 40, 38).data());
  ASSERT_EQ(analyzer.weightedSpectrum[0][30], analyzer.weightedSpectrum[1][40]);
  EXPECT_EQ(analyzer.dominantBin[0], static_cast<float>((35.0 - 25.0) / 77.0));
}

}  // namespace
}  // namespace orvalune
