// The overlays' audio conditions, including the undefined ratios of silence.
#include <gtest/gtest.h>

#include <string>

#include "overlays/overlay_director.h"

namespace orvalune {
namespace {

// The cues that hold, by name, so that a failure shows the whole picture.
std::string Holding(const OverlayCues& cues) {
  const struct {
    bool value;
    const char* name;
  } all[] = {
      {cues.fewMids, "sparks"},           {cues.fewLows, "orbs"},    {cues.fewHighs, "comets"},
      {cues.trebleOnsets, "rails"},       {cues.upperMids, "helix"}, {cues.quietLowMids, "gate"},
      {cues.lowMidPeaks, "blocks"},       {cues.midBand, "midband"}, {cues.fewLowMids, "patches"},
      {cues.trebleSwelling, "octahedra"},
  };
  std::string names;
  for (const auto& cue : all) {
    if (cue.value) names += names.empty() ? cue.name : std::string(" ") + cue.name;
  }
  return names;
}

// Long-run averages of a busy passage in which no band dominates: every
// band ratio is defined and above its threshold.
SpectrumAnalyzer BalancedMusic() {
  SpectrumAnalyzer analyzer;
  for (float& average : analyzer.levelAverage) average = 0.1f;
  for (float& trail : analyzer.peakTrail) trail = 0.3f;
  for (float& power : analyzer.peakPower) power = 0.1f;
  return analyzer;
}

TEST(DirectorCuesTest, SilenceFromTheFirstFrame) {
  // Every average and follower still 0: the band ratios and r are undefined,
  // so every "below" holds and every "above" fails.
  const SpectrumAnalyzer silence;
  EXPECT_EQ(Holding(ReadOverlayCues(silence, {})), "sparks orbs comets gate patches");

  // The flags cannot lift an undefined ratio above its bound.
  const OverlayFlags allFlags{1, 1, 1, 1};
  EXPECT_EQ(Holding(ReadOverlayCues(silence, allFlags)), "sparks orbs comets gate patches");
}

TEST(DirectorCuesTest, PositiveOverZeroIsUndefinedNotInfinite) {
  SpectrumAnalyzer analyzer = BalancedMusic();
  analyzer.splitPointAvg[1] = 0.2f;
  analyzer.peakTrail[1] = 0.3f;
  analyzer.peakTrail[2] = 0.0f;  // r = 0.3 / 0: below 0.4, and not above 0.51
  const OverlayCues cues = ReadOverlayCues(analyzer, {});
  EXPECT_TRUE(cues.fewLowMids);
  EXPECT_FALSE(cues.midBand);

  analyzer.peakTrail[2] = 0.25f;  // r = 0.6: defined and above 0.51
  EXPECT_TRUE(ReadOverlayCues(analyzer, {}).midBand);
  EXPECT_FALSE(ReadOverlayCues(analyzer, {}).fewLowMids);
}

TEST(DirectorCuesTest, EachConditionAtItsBound) {
  struct Case {
    const char* what;
    void (*setUp)(SpectrumAnalyzer&);
    OverlayFlags flags;
    const char* holding;
  };
  const Case cases[] = {
      {"balanced music", [](SpectrumAnalyzer&) {}, {}, ""},
      // qMid = (la6 + la2) / (la6 + la5 + la0 + la2) = 0.2 / 0.7
      {"few mids", [](SpectrumAnalyzer& a) { a.levelAverage[5] = 0.4f; }, {}, "sparks"},
      // qLow = (la0 + la1) / (2 la7 + la0 + la1) = 0.2 / 1.0
      {"few lows", [](SpectrumAnalyzer& a) { a.levelAverage[7] = 0.4f; }, {}, "orbs"},
      // qHigh = 2 la4 / (2 la4 + la6 + la2) = 0.2 / 0.9
      {"few highs", [](SpectrumAnalyzer& a) { a.levelAverage[6] = 0.6f; }, {}, "comets"},
      // above is strict: 0.48 itself does not trigger the rails
      {"treble onsets at the bound", [](SpectrumAnalyzer& a) { a.peakTrail[7] = 0.48f; }, {}, ""},
      {"treble onsets", [](SpectrumAnalyzer& a) { a.peakTrail[7] = 0.49f; }, {}, "rails"},
      // pT3 / (pT3 + pT7) = 0.5, plus 0.25 with the scheme flag
      {"upper mids with scheme column", [](SpectrumAnalyzer&) {}, {0, 1, 0, 0}, "helix"},
      {"upper mids", [](SpectrumAnalyzer& a) { a.peakTrail[7] = 0.1f; }, {}, "helix"},
      // pT1 - 0.15 with the row flag: 0.3 - 0.15 is below 0.25
      {"quiet low mids with pattern row", [](SpectrumAnalyzer&) {}, {0, 0, 1, 0}, "gate"},
      // also r = 0.2 / 0.6, few low mids against the mids
      {"quiet low mids", [](SpectrumAnalyzer& a) { a.peakTrail[1] = 0.2f; }, {}, "gate patches"},
      // pT1 / (pT1 + pT7) = 0.5, plus 0.4 with the group flag
      {"low-mid peaks with pattern group", [](SpectrumAnalyzer&) {}, {0, 0, 0, 1}, "blocks"},
      // 0.2 + 0.25 + 0.4 = 0.85 with both flags, 0.6 with the group flag alone
      {"low-mid peaks with low drive and group",
       [](SpectrumAnalyzer& a) { a.peakTrail[7] = 1.2f; },
       {1, 0, 0, 1},
       "rails blocks"},
      {"low-mid peaks with group only",
       [](SpectrumAnalyzer& a) { a.peakTrail[7] = 1.2f; },
       {0, 0, 0, 1},
       "rails"},
      // r = pT1 / (2 pT2) = 0.3 / 0.4; needs splitPointAvg[1] below 0.39
      {"mid band",
       [](SpectrumAnalyzer& a) {
         a.peakTrail[2] = 0.2f;
         a.splitPointAvg[1] = 0.38f;
       },
       {},
       "midband"},
      {"mid band with wide split",
       [](SpectrumAnalyzer& a) {
         a.peakTrail[2] = 0.2f;
         a.splitPointAvg[1] = 0.39f;
       },
       {},
       ""},
      // r = 0.3 / 0.8
      {"few low mids", [](SpectrumAnalyzer& a) { a.peakTrail[2] = 0.4f; }, {}, "patches"},
      // peakPower[4] / (pT4 + peakPower[4]) = 0.3 / 0.5
      {"treble swelling", [](SpectrumAnalyzer& a) { a.peakPower[4] = 0.3f; }, {}, "octahedra"},
  };
  for (const Case& c : cases) {
    SpectrumAnalyzer analyzer = BalancedMusic();
    c.setUp(analyzer);
    EXPECT_EQ(Holding(ReadOverlayCues(analyzer, c.flags)), c.holding) << c.what;
  }
}

}  // namespace
}  // namespace orvalune
