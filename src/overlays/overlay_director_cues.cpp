// The audio conditions of the ten overlays.
//
// They compare slow measures of the analyser: long-run band averages for
// the character of a passage, rate-limited peak followers for shorter
// stretches.  A ratio whose divisor is still 0 (silence from the start) is
// undefined: it passes every "below" test and fails every "above" test, so
// below is written as "not at least" and the division is never made.
#include "overlays/overlay_director.h"

namespace orvalune {

namespace {

struct Measure {
  bool defined;
  double value;

  Measure Plus(bool flagged, float term) const { return {defined, flagged ? value + term : value}; }
  bool Below(float bound) const { return !(defined && value >= bound); }
  bool Above(float bound) const { return defined && value > bound; }
};

Measure Ratio(double numerator, double divisor) {
  if (divisor == 0.0) return {false, 0.0};
  return {true, numerator / divisor};
}

Measure Plain(double value) { return {true, value}; }

}  // namespace

OverlayCues ReadOverlayCues(const SpectrumAnalyzer& analyzer, const OverlayFlags& flags) {
  const float* la = analyzer.levelAverage;
  const float* pT = analyzer.peakTrail;
  const double la0 = la[0], la1 = la[1], la2 = la[2], la4 = la[4], la5 = la[5], la6 = la[6],
               la7 = la[7];
  const double pT1 = pT[1], pT2 = pT[2], pT3 = pT[3], pT4 = pT[4], pT7 = pT[7];
  const double pP4 = analyzer.peakPower[4];

  const Measure qMid = Ratio(la6 + la2, la6 + la5 + la0 + la2);
  const Measure qLow = Ratio(la0 + la1, 2.0 * la7 + la0 + la1);
  const Measure qHigh = Ratio(2.0 * la4, 2.0 * la4 + la6 + la2);
  const Measure lowMidOverMid = Ratio(pT1, 2.0 * pT2);

  OverlayCues cues;
  cues.fewMids = qMid.Below(0.32f);
  cues.fewLows = qLow.Below(0.25f);
  cues.fewHighs = qHigh.Below(0.25f);
  cues.trebleOnsets = Plain(pT7).Above(0.48f);
  cues.upperMids = Ratio(pT3, pT3 + pT7).Plus(flags.SchemeColumnFlag != 0, 0.25f).Above(0.7f);
  cues.quietLowMids = Plain(pT1).Plus(flags.PatternRowFlag != 0, -0.15f).Below(0.25f);
  cues.lowMidPeaks = Ratio(pT1, pT1 + pT7)
                         .Plus(flags.PatternGroupFlag != 0, 0.4f)
                         .Plus(flags.LowDriveFlag != 0, 0.25f)
                         .Above(0.8f);
  cues.midBand = Plain(analyzer.splitPointAvg[1]).Below(0.39f) && lowMidOverMid.Above(0.51f);
  cues.fewLowMids = lowMidOverMid.Below(0.4f);
  cues.trebleSwelling = Ratio(pP4, pT4 + pP4).Above(0.4f);
  return cues;
}

}  // namespace orvalune
