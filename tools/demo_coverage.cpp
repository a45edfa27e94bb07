// Renders the demo track (or any audio file) at 60 fps through the core, the
// way the player does, and reports which colour schemes, wire patterns and
// overlays appeared and how the analyser's levels moved.  It reads the
// core's state directly, so it is the measure of how well the demo's
// sections walk through the visuals and of the host spectrum's byte rule.
//
//   demo_coverage [INPUT] [--fps N] [--mapping EXPONENT,GAIN] [--events] [--trace SECONDS]
//   demo_coverage --tune
//
// --tune searches the demo's tints again, slot by slot, and prints the table
// for player/demo_track.cpp (a few minutes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audio_decoder.h"
#include "coloring/color_schemes.h"
#include "demo_track.h"
#include "frame_timeline.h"
#include "host/components.h"
#include "host/module_info.h"
#include "host_spectrum.h"
#include "patterns/pattern_selector.h"
#include "patterns/wire_patterns.h"
#include "platform/millisecond_clock.h"
#include "virtual_clock.h"

namespace {

using namespace orvalune;
using namespace orvalune::player;

struct Options {
  std::string input;  // empty: the demo
  int fps = 60;
  SpectrumMapping mapping;
  bool events = false;
  double trace = 0.0;  // seconds between lines of analyser values; 0 for none
  bool tune = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fps" && i + 1 < argc) {
      options.fps = std::atoi(argv[++i]);
      if (options.fps < 1 || options.fps > 240) return false;
    } else if (arg == "--mapping" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%f,%f", &options.mapping.exponent, &options.mapping.gain) != 2) {
        return false;
      }
    } else if (arg == "--trace" && i + 1 < argc) {
      options.trace = std::atof(argv[++i]);
    } else if (arg == "--tune") {
      options.tune = true;
    } else if (arg == "--events") {
      options.events = true;
    } else if (!arg.starts_with("-") && options.input.empty()) {
      options.input = std::string(arg);
    } else {
      return false;
    }
  }
  return true;
}

// Seconds each named thing was on screen, and when it first appeared.
struct Appearances {
  std::map<std::string, double> seconds;
  std::map<std::string, double> first;

  void Seen(const std::string& name, double time, double frameSeconds) {
    if (name.empty()) return;
    if (!seconds.count(name)) first[name] = time;
    seconds[name] += frameSeconds;
  }
  void Print(const char* what, int total) const {
    std::printf("%s: %zu of %d\n", what, seconds.size(), total);
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [name, at] : first) order.emplace_back(at, name);
    std::sort(order.begin(), order.end());
    for (const auto& [at, name] : order) {
      std::printf("  %-20s first at %6.1f s, on screen %6.1f s\n", name.c_str(), at,
                  seconds.at(name));
    }
  }
};

// How the analyser's ten levels and the bytes behind them behaved.
struct LevelStats {
  long frames = 0;
  long atZero[LevelChannels] = {};
  long atOne[LevelChannels] = {};
  double sum[LevelChannels] = {};
  double squares[LevelChannels] = {};
  long bytes = 0, zeroBytes = 0, fullBytes = 0, fullWeighted = 0;
  float smoothMin[3] = {1, 1, 1}, smoothMax[3] = {0, 0, 0};

  void Add(const SpectrumAnalyzer& analyzer, const OrvaluneAudioFrame& frame, bool warmedUp) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        ++bytes;
        zeroBytes += frame.spectrum[ch][bin] == 0;
        fullBytes += frame.spectrum[ch][bin] == 255;
        fullWeighted += analyzer.weightedSpectrum[ch][bin] == 255;
      }
    }
    if (!warmedUp || analyzer.silent != 0.0f) return;
    ++frames;
    for (int k = 0; k < LevelChannels; ++k) {
      atZero[k] += analyzer.level[k] <= 0.0f;
      atOne[k] += analyzer.level[k] >= 1.0f;
      sum[k] += analyzer.level[k];
      squares[k] += analyzer.level[k] * analyzer.level[k];
    }
    for (int i = 0; i < 3; ++i) {
      smoothMin[i] = std::min(smoothMin[i], analyzer.smoothnessAvg[i]);
      smoothMax[i] = std::max(smoothMax[i], analyzer.smoothnessAvg[i]);
    }
  }

  void Print() const {
    std::printf("spectrum bytes: %.1f%% at 0, %.2f%% at 255; tilted bytes at 255: %.2f%%\n",
                100.0 * zeroBytes / bytes, 100.0 * fullBytes / bytes, 100.0 * fullWeighted / bytes);
    std::printf("levels over %ld sounding frames (after the first 10 s):\n", frames);
    std::printf("  level    mean  spread   at 0   at 1\n");
    const double count = static_cast<double>(std::max(1L, frames));
    for (int k = 0; k < LevelChannels; ++k) {
      const double mean = sum[k] / count;
      const double spread = std::sqrt(std::max(0.0, squares[k] / count - mean * mean));
      std::printf("  %5d   %5.3f   %5.3f  %4.1f%%  %4.1f%%\n", k, mean, spread,
                  100.0 * atZero[k] / count, 100.0 * atOne[k] / count);
    }
    std::printf("smoothnessAvg ranges: [0] %.3f..%.3f  [1] %.3f..%.3f  [2] %.3f..%.3f\n",
                smoothMin[0], smoothMax[0], smoothMin[1], smoothMax[1], smoothMin[2], smoothMax[2]);
  }
};

// The long-run measures the choices of schemes, patterns and overlays read.
void Trace(double time, const SpectrumAnalyzer& a) {
  const float* la = a.levelAverage;
  const float* pt = a.peakTrail;
  auto ratio = [](double top, double bottom) { return bottom > 0.0 ? top / bottom : -1.0; };
  std::printf(
      "%6.1f s  smooth %.3f %.3f %.3f  rowShare %.3f  qMid %.3f qLow %.3f qHigh %.3f  "
      "pT1 %.2f pT2 %.2f pT3 %.2f pT4 %.2f pT7 %.2f  pp4 %.2f  split %.2f %.2f %.2f\n",
      time, a.smoothnessAvg[0], a.smoothnessAvg[1], a.smoothnessAvg[2],
      ratio(la[3] + la[0], la[0] + la[1] + la[2] + la[3]),
      ratio(la[6] + la[2], la[6] + la[5] + la[0] + la[2]),
      ratio(la[0] + la[1], 2 * la[7] + la[0] + la[1]), ratio(2 * la[4], 2 * la[4] + la[6] + la[2]),
      pt[1], pt[2], pt[3], pt[4], pt[7], a.peakPower[4], a.splitPointAvg[0], a.splitPointAvg[1],
      a.splitPointAvg[2]);
}

// The search behind the demo's tints.  A tint adds its noises on top of the
// untinted track, so the track and each noise are made once and mixed per
// candidate.  A candidate is judged on a fresh analyser over its own slot
// and the one before (the smoothed measures forget older audio within a
// slot): which pattern the selector would choose at the slot's end, and
// which schemes the colouring would choose during it.  Each slot takes the
// candidate that shows the most not yet seen, the quietest among equals.
class TintSearch {
 public:
  static constexpr double SlotSeconds = 910.0 / 180.0;
  static constexpr int SilentSlot = 20;

  explicit TintSearch(HostSpectrum& spectrum) : spectrum_(spectrum) {}

  void Run() {
    Prepare();
    std::vector<DemoTint> tints(DemoTints().begin(), DemoTints().end());
    std::set<std::string> patterns{"CrossedSpirals"}, schemes{"TrailScheme", "SolidLayers"};
    std::vector<DemoTint> candidates;
    for (float tilt : BedTilts) {
      for (float bed : {0.0f, 0.005f, 0.01f, 0.02f, 0.04f, 0.08f, 0.16f}) {
        if (bed == 0.0f && tilt != 1.0f) continue;
        for (float air : {0.0f, 0.01f, 0.03f, 0.1f}) {
          for (float mid : {0.0f, 0.02f, 0.05f, 0.1f, 0.2f}) {
            candidates.push_back({tilt, bed, air, mid});
          }
        }
      }
    }
    std::printf("constexpr std::array<DemoTint, DemoSlotCount> Tints = {{\n");
    for (int slot = 0; slot < DemoSlotCount; ++slot) {
      if (slot == SilentSlot) {
        std::printf("    // slot %d: silence\n    {1.0f, 0.0f, 0.0f, 0.0f},\n", slot);
        continue;
      }
      double bestScore = -1e9;
      DemoTint best = candidates.front();
      Outcome bestOutcome;
      for (const DemoTint& candidate : candidates) {
        tints[slot] = candidate;
        const Outcome outcome = Evaluate(tints, slot);
        double score = patterns.count(outcome.pattern) ? 0.0 : 10.0;
        for (const std::string& scheme : outcome.schemes) score += schemes.count(scheme) ? 0 : 6;
        score -= 10.0 * (candidate.bedLevel + candidate.airLevel + candidate.midLevel);
        if (score > bestScore) {
          bestScore = score;
          best = candidate;
          bestOutcome = outcome;
        }
      }
      tints[slot] = best;
      patterns.insert(bestOutcome.pattern);
      schemes.insert(bestOutcome.schemes.begin(), bestOutcome.schemes.end());
      std::printf("    // slot %d: %s;", slot, bestOutcome.pattern.c_str());
      for (const std::string& scheme : bestOutcome.schemes) std::printf(" %s", scheme.c_str());
      std::printf("\n    {%.1ff, %.3ff, %.3ff, %.3ff},\n", best.bedTilt, best.bedLevel,
                  best.airLevel, best.midLevel);
      std::fflush(stdout);
    }
    std::printf("}};\n// expected: %zu patterns, %zu schemes\n", patterns.size(), schemes.size());
  }

 private:
  static constexpr float BedTilts[] = {0.6f, 1.0f, 1.4f, 2.0f};

  struct Outcome {
    std::string pattern;
    std::set<std::string> schemes;
  };

  // The untinted track and each tint's noise at unit level.
  void Prepare() {
    const uint64_t length = DemoLengthSamples();
    baseLeft_.resize(length);
    baseRight_.resize(length);
    auto noise = [&](DemoTint tint, std::vector<float>& out) {
      const std::vector<DemoTint> tints(DemoSlotCount, tint);
      out.resize(length);
      for (uint64_t p = 0; p < length; ++p) {
        float left, right;
        DemoSample(p, left, right, tints);
        out[p] = left - baseLeft_[p];
      }
    };
    const std::vector<DemoTint> none(DemoSlotCount, DemoTint{1.0f, 0.0f, 0.0f, 0.0f});
    for (uint64_t p = 0; p < length; ++p) DemoSample(p, baseLeft_[p], baseRight_[p], none);
    noise({1.0f, 0.0f, 1.0f, 0.0f}, air_);
    noise({1.0f, 0.0f, 0.0f, 1.0f}, mids_);
    for (float tilt : BedTilts) noise({tilt, 1.0f, 0.0f, 0.0f}, beds_[tilt]);
  }

  float Mixed(const std::vector<DemoTint>& tints, uint64_t position, bool right) {
    const auto slot = std::min<size_t>(static_cast<size_t>(position / (SlotSeconds * SampleRate)),
                                       tints.size() - 1);
    const float base = right ? baseRight_[position] : baseLeft_[position];
    if (slot == SilentSlot) return base;
    const DemoTint& t = tints[slot];
    return base + t.bedLevel * beds_[t.bedTilt][position] + t.airLevel * air_[position] +
           t.midLevel * mids_[position];
  }

  Outcome Evaluate(const std::vector<DemoTint>& tints, int slot) {
    SpectrumAnalyzer analyzer;
    const int first = std::max(0, slot - 1);
    const auto begin = static_cast<uint64_t>(first * SlotSeconds * SampleRate);
    const auto end =
        std::min(static_cast<uint64_t>((slot + 1) * SlotSeconds * SampleRate), DemoLengthSamples());
    std::vector<float> left(end - begin + SpectrumWindowSize), right(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
      const int64_t position = static_cast<int64_t>(begin + i) - SpectrumWindowSize;
      left[i] = position < 0 ? 0.0f : Mixed(tints, static_cast<uint64_t>(position), false);
      right[i] = position < 0 ? 0.0f : Mixed(tints, static_cast<uint64_t>(position), true);
    }
    Outcome outcome;
    OrvaluneAudioFrame frame{};
    const uint64_t frames = (end - begin) * 60 / SampleRate;
    for (uint64_t f = 0; f < frames; ++f) {
      const uint64_t at = f * SampleRate / 60;
      spectrum_.Compute(&left[at], frame.spectrum[0]);
      spectrum_.Compute(&right[at], frame.spectrum[1]);
      analyzer.Analyze(&frame.spectrum[0][0]);
      for (int tick = 0; tick < 3; ++tick) analyzer.Tick();  // 60 fps settles at 3 ticks
      const double time = static_cast<double>(begin) / SampleRate + f / 60.0;
      if (time >= slot * SlotSeconds + 1.5 && f % 60 == 0) {
        probe_.fromScheme = nullptr;
        probe_.toScheme = nullptr;
        probe_.ChooseScheme(analyzer);
        outcome.schemes.insert(SchemeName(probe_.toScheme));
      }
    }
    outcome.pattern = PatternTable[PatternTableRow(analyzer.smoothnessAvg[0])]
                                  [PatternTableColumn(analyzer.smoothnessAvg[2])]
                                      ->name;
    return outcome;
  }

  HostSpectrum& spectrum_;
  std::vector<float> baseLeft_, baseRight_, air_, mids_;
  std::map<float, std::vector<float>> beds_;
  static MeshColoring probe_;  // only its scheme choice is used
};

MeshColoring TintSearch::probe_;

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: demo_coverage [INPUT] [--fps N] [--mapping EXPONENT,GAIN] [--events] "
                 "[--trace SECONDS]\n");
    return 2;
  }
  std::unique_ptr<SampleSource> source;
  if (options.input.empty()) {
    source = OpenDemoTrack();
  } else {
    auto opened = OpenAudioFile(options.input);
    if (!opened) {
      std::fprintf(stderr, "demo_coverage: %s\n", opened.error().message.c_str());
      return 1;
    }
    source = std::move(opened).value();
  }
  auto spectrum = HostSpectrum::Create(options.mapping);
  if (!spectrum) {
    std::fprintf(stderr, "demo_coverage: %s\n", spectrum.error().message.c_str());
    return 1;
  }

  if (options.tune) {
    TintSearch(*spectrum).Run();
    return 0;
  }

  const ModuleInfo* module = QueryModuleInfo();
  SetVirtualClockFrame(0, options.fps);
  SetMillisecondSource(&VirtualClockNow);
  module->initialize();

  SampleWindow window(*source);
  const FrameTimeline timeline{0, options.fps};
  OrvaluneAudioFrame frame{};
  uint32_t pixel = 0;
  Appearances schemes, patterns, overlays;
  LevelStats levels;
  const double frameSeconds = 1.0 / options.fps;
  std::string lastScheme, lastPattern;
  for (uint64_t n = 0;; ++n) {
    const uint64_t position = timeline.Position(n);
    auto present = window.FillTo(position + 1);
    if (!present) {
      std::fprintf(stderr, "demo_coverage: %s\n", present.error().message.c_str());
      return 1;
    }
    if (!*present) break;
    spectrum->Fill(window, static_cast<int64_t>(position), frame);
    SetVirtualClockFrame(n, options.fps);
    module->render(&pixel, 1, 1, 1, &frame);
    window.DropBefore(position > 4096 ? position - 4096 : 0);

    const double time = static_cast<double>(position) / SampleRate;
    // A scheme is on screen when it is drawn at any weight.
    const MeshColoring& coloring = Coloring;
    if (coloring.schemeFade < 1.0f)
      schemes.Seen(SchemeName(coloring.fromScheme), time, frameSeconds);
    if (coloring.toScheme != coloring.fromScheme && coloring.schemeFade > 0.0f) {
      schemes.Seen(SchemeName(coloring.toScheme), time, frameSeconds);
    }
    if (options.events && SchemeName(coloring.toScheme) != lastScheme) {
      lastScheme = SchemeName(coloring.toScheme);
      std::printf("%7.2f s  scheme -> %s\n", time, lastScheme.c_str());
    }
    // A pattern likewise: the one fading out while its weight is above 0,
    // the one fading in while the other's is below 1.
    const PatternSelector& selector = Patterns;
    const float fromWeight = FromPatternWeight(selector.patternClock);
    if (fromWeight > 0.0f || selector.fromPattern == selector.toPattern) {
      patterns.Seen(selector.fromPattern->name, time, frameSeconds);
    }
    if (fromWeight < 1.0f && selector.fromPattern != selector.toPattern) {
      patterns.Seen(selector.toPattern->name, time, frameSeconds);
    }
    if (options.events && selector.toPattern->name != lastPattern) {
      lastPattern = selector.toPattern->name;
      std::printf("%7.2f s  pattern -> %s (smoothnessAvg %.3f, %.3f)\n", time, lastPattern.c_str(),
                  Analyzer.smoothnessAvg[0], Analyzer.smoothnessAvg[2]);
    }
    // An overlay is on screen in every state of its machine but the two
    // that wait for a trigger or a phase.
    const OverlayObjects& shown = Overlays;
    const std::pair<const char*, int32_t> states[] = {
        {"SparkField", shown.sparkField.machine.state},
        {"PaletteOrbs", shown.paletteOrbs.machine.state},
        {"CometStreaks", shown.cometStreaks.machine.state},
        {"ZigzagRails", shown.zigzagRails.machine.state},
        {"HelixDots", shown.helixDots.machine.state},
        {"RingGate", shown.ringGate.machine.state},
        {"WallBlocks", shown.wallBlocks.machine.state},
        {"GridPatches", shown.gridPatches.machine.state},
        {"TumblingOctahedra", shown.tumblingOctahedra.machine.state},
        {"HaloRings", shown.haloRings.machine.state},
    };
    for (const auto& [name, state] : states) {
      if (state != Idle && state != Arming) overlays.Seen(name, time, frameSeconds);
    }
    levels.Add(Analyzer, frame, time >= 10.0);
    if (options.trace > 0.0 && n % static_cast<uint64_t>(options.trace * options.fps) == 0) {
      Trace(time, Analyzer);
    }
  }

  patterns.Print("wire patterns", WirePatternCount);
  overlays.Print("overlays", 10);
  schemes.Print("colour schemes", SchemeCount);
  levels.Print();
  return 0;
}
