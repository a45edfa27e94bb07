// Renders the demo track (or any audio file, or a playlist of them heard back
// to back) at 60 fps through the core, the way the player does, and reports
// which colour schemes, wire patterns and overlays appeared, how the
// analyser's levels moved and how the frames' brightness followed the
// loudness.  It reads the core's state directly, so it is the measure of how
// well the demo's sections walk through the visuals and of the host
// spectrum's rule.
//
//   demo_coverage [INPUT | --playlist LIST [--cache FILE] | --tints FILE] [--fps N]
//                 [--mapping RULE] [--brightness] [--row NAME] [--events]
//                 [--trace SECONDS]
//   demo_coverage --tune [--mapping RULE]
//   demo_coverage --onsets [--mapping RULE]
//
// LIST names one audio file a line.  --cache keeps the playlist decoded as
// raw 44.1 kHz stereo floats (FILE, with FILE.tracks naming the tracks and
// their lengths), made on the first run, so that trials of other rules skip
// the decoding.  RULE is EXPONENT,GAIN or a list of window=N, top=HZ,
// warp=W, exponent=P, gain=G, tilt=T (the fields of SpectrumMapping; those
// left out keep the player's values).  --brightness also renders every
// sixth frame at 160x90 to correlate its brightness with the loudness.
// --row prints the summary once more as one table row named NAME.  --tints
// runs the demo with the tints in FILE (25 lines of tilt, bed, air and mid)
// in place of its own.
//
// --onsets reports how much of a sudden noise the first two frames after it
// show.
//
// --tune searches the demo's tints again, slot by slot, and prints the table
// for player/media/input/demo_track.cpp (a few minutes).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "coloring/color_schemes.h"
#include "host/components.h"
#include "host/module_info.h"
#include "media/frame_timeline.h"
#include "media/input/audio_decoder.h"
#include "media/input/demo_track.h"
#include "media/spectrum/host_spectrum.h"
#include "patterns/pattern_selector.h"
#include "patterns/wire_patterns.h"
#include "platform/millisecond_clock.h"
#include "plugin/virtual_clock.h"

namespace {

using namespace orvalune;
using namespace orvalune::player;

struct Options {
  std::string input;     // empty: the demo
  std::string playlist;  // a list of files instead of input
  std::string cache;
  std::string tints;  // a table of tints for the demo instead of its own
  int fps = 60;
  SpectrumMapping mapping;
  bool brightness = false;
  std::string row;  // name of the summary's table row; empty for none
  bool events = false;
  double trace = 0.0;  // seconds between lines of analyser values; 0 for none
  bool tune = false;
  bool onsets = false;
};

bool ParseMapping(const char* text, SpectrumMapping& mapping) {
  float exponent = 0, gain = 0;
  char rest = 0;
  if (std::sscanf(text, "%f,%f%c", &exponent, &gain, &rest) == 2) {
    mapping.exponent = exponent;
    mapping.gain = gain;
    return true;
  }
  std::stringstream fields(text);
  std::string field;
  while (std::getline(fields, field, ',')) {
    const auto equals = field.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = field.substr(0, equals);
    char* end = nullptr;
    const double value = std::strtod(field.c_str() + equals + 1, &end);
    if (end == field.c_str() + equals + 1 || *end != 0) return false;
    if (key == "window") {
      mapping.windowSize = static_cast<int>(value);
    } else if (key == "top") {
      mapping.topHz = static_cast<float>(value);
    } else if (key == "warp") {
      mapping.warp = static_cast<float>(value);
    } else if (key == "exponent") {
      mapping.exponent = static_cast<float>(value);
    } else if (key == "gain") {
      mapping.gain = static_cast<float>(value);
    } else if (key == "tilt") {
      mapping.tilt = static_cast<float>(value);
    } else {
      return false;
    }
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fps" && i + 1 < argc) {
      options.fps = std::atoi(argv[++i]);
      if (options.fps < 1 || options.fps > 240) return false;
    } else if (arg == "--mapping" && i + 1 < argc) {
      if (!ParseMapping(argv[++i], options.mapping)) return false;
    } else if (arg == "--playlist" && i + 1 < argc) {
      options.playlist = argv[++i];
    } else if (arg == "--cache" && i + 1 < argc) {
      options.cache = argv[++i];
    } else if (arg == "--tints" && i + 1 < argc) {
      options.tints = argv[++i];
    } else if (arg == "--row" && i + 1 < argc) {
      options.row = argv[++i];
    } else if (arg == "--trace" && i + 1 < argc) {
      options.trace = std::atof(argv[++i]);
    } else if (arg == "--tune") {
      options.tune = true;
    } else if (arg == "--onsets") {
      options.onsets = true;
    } else if (arg == "--brightness") {
      options.brightness = true;
    } else if (arg == "--events") {
      options.events = true;
    } else if (!arg.starts_with("-") && options.input.empty()) {
      options.input = std::string(arg);
    } else {
      return false;
    }
  }
  return options.input.empty() || options.playlist.empty();
}

struct Track {
  std::string name;
  uint64_t start = 0, length = 0;  // sample positions in the playlist
};

// The files of a playlist decoded one after the other, as a listener hears
// them.
class PlaylistSource final : public SampleSource {
 public:
  explicit PlaylistSource(std::vector<std::string> files) : files_(std::move(files)) {}

  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    while (next_ <= files_.size()) {
      if (current_) {
        auto read = current_->Read(count, left, right);
        if (!read) return read.error();
        if (*read > 0) {
          tracks_.back().length += *read;
          return *read;
        }
        current_.reset();
      }
      if (next_ == files_.size()) break;
      auto opened = OpenAudioFile(files_[next_]);
      if (!opened) return opened.error();
      current_ = std::move(opened).value();
      const uint64_t start = tracks_.empty() ? 0 : tracks_.back().start + tracks_.back().length;
      tracks_.push_back({files_[next_], start, 0});
      ++next_;
    }
    return size_t{0};
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

  const std::vector<Track>& tracks() const { return tracks_; }

 private:
  std::vector<std::string> files_;
  size_t next_ = 0;
  std::unique_ptr<SampleSource> current_;
  std::vector<Track> tracks_;
};

// The demo with other tints, to try a table before it goes into the code.
class TintedDemo final : public SampleSource {
 public:
  explicit TintedDemo(std::vector<DemoTint> tints) : tints_(std::move(tints)) {}
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    const auto take = static_cast<size_t>(std::min<uint64_t>(count, DemoLengthSamples() - at_));
    for (size_t i = 0; i < take; ++i, ++at_) {
      float l, r;
      DemoSample(at_, l, r, tints_);
      left.push_back(l);
      right.push_back(r);
    }
    return take;
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

 private:
  std::vector<DemoTint> tints_;
  uint64_t at_ = 0;
};

// One tint a line: tilt, bed, air and mid levels.
bool ReadTints(const std::string& path, std::vector<DemoTint>& tints) {
  std::ifstream in(path);
  DemoTint tint;
  while (in >> tint.bedTilt >> tint.bedLevel >> tint.airLevel >> tint.midLevel) {
    tints.push_back(tint);
  }
  return tints.size() == static_cast<size_t>(DemoSlotCount);
}

// A decoded playlist kept as interleaved stereo floats, mapped from a file.
class CachedSource final : public SampleSource {
 public:
  ~CachedSource() override {
    if (data_) munmap(data_, bytes_);
  }
  static std::unique_ptr<CachedSource> Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat info {};
    fstat(fd, &info);
    auto source = std::unique_ptr<CachedSource>(new CachedSource);
    source->bytes_ = static_cast<size_t>(info.st_size);
    void* data = mmap(nullptr, source->bytes_, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    source->data_ = data;
    madvise(data, source->bytes_, MADV_SEQUENTIAL);
    return source;
  }
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    const auto* samples = static_cast<const float*>(data_);
    const size_t total = bytes_ / (2 * sizeof(float));
    const size_t take = std::min(count, total - at_);
    for (size_t i = at_; i < at_ + take; ++i) {
      left.push_back(samples[2 * i]);
      right.push_back(samples[2 * i + 1]);
    }
    at_ += take;
    return take;
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

 private:
  CachedSource() = default;
  void* data_ = nullptr;
  size_t bytes_ = 0;
  size_t at_ = 0;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Decodes the playlist into the cache unless it is there already.
bool MakeCache(const std::string& playlist, const std::string& cache) {
  if (access(cache.c_str(), R_OK) == 0 && access((cache + ".tracks").c_str(), R_OK) == 0) {
    return true;
  }
  PlaylistSource source(ReadLines(playlist));
  const std::string partial = cache + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  std::vector<float> left, right, interleaved;
  for (;;) {
    left.clear();
    right.clear();
    auto read = source.Read(SampleRate, left, right);
    if (!read) {
      std::fprintf(stderr, "demo_coverage: %s\n", read.error().message.c_str());
      std::fclose(out);
      return false;
    }
    if (*read == 0) break;
    interleaved.resize(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
    std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), out);
  }
  if (std::fclose(out) != 0) return false;
  std::ofstream tracks(cache + ".tracks");
  for (const Track& track : source.tracks()) tracks << track.length << ' ' << track.name << '\n';
  tracks.close();
  return tracks.good() && std::rename(partial.c_str(), cache.c_str()) == 0;
}

std::vector<Track> CachedTracks(const std::string& cache) {
  std::vector<Track> tracks;
  uint64_t start = 0;
  for (const std::string& line : ReadLines(cache + ".tracks")) {
    const auto space = line.find(' ');
    Track track{line.substr(space + 1), start, std::strtoull(line.c_str(), nullptr, 10)};
    start += track.length;
    tracks.push_back(track);
  }
  return tracks;
}

constexpr const char* OverlayNames[] = {
    "SparkField", "PaletteOrbs", "CometStreaks", "ZigzagRails",       "HelixDots",
    "RingGate",   "WallBlocks",  "GridPatches",  "TumblingOctahedra", "HaloRings",
};

// Shares of frames, a frame split between two things by their fade weights.
struct Shares {
  std::map<std::string, double> weight;
  double frames = 0;

  void Add(const std::string& name, double w) {
    if (w > 0.0 && !name.empty()) weight[name] += w;
  }
  double Share(const std::string& name) const {
    const auto found = weight.find(name);
    return found == weight.end() || frames == 0 ? 0.0 : found->second / frames;
  }
  int InRotation() const {
    int count = 0;
    for (const auto& [name, w] : weight) count += w >= 0.01 * frames;
    return count;
  }
  // exp of the entropy of the shares: the number of equally shown things
  // that would be as varied.
  double Effective() const {
    double total = 0, entropy = 0;
    for (const auto& [name, w] : weight) total += w;
    for (const auto& [name, w] : weight) {
      if (w > 0) entropy -= w / total * std::log(w / total);
    }
    return std::exp(entropy);
  }
  std::pair<std::string, double> Largest() const {
    std::pair<std::string, double> best{"-", 0.0};
    for (const auto& [name, w] : weight) {
      if (w / frames > best.second) best = {name, w / frames};
    }
    return best;
  }
};

// Seconds each named thing was on screen, and when it first appeared.
struct Appearances {
  std::map<std::string, double> seconds;
  std::map<std::string, double> first;
  Shares shares;

  void Seen(const std::string& name, double time, double frameSeconds, double weight) {
    if (name.empty()) return;
    if (!seconds.count(name)) first[name] = time;
    seconds[name] += frameSeconds;
    shares.Add(name, weight);
  }
  void Print(const char* what, int total) const {
    std::printf("%s: %zu of %d seen, %d in rotation (on 1%% of frames or more), %.1f effective\n",
                what, seconds.size(), total, shares.InRotation(), shares.Effective());
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [name, at] : first) order.emplace_back(at, name);
    std::sort(order.begin(), order.end());
    for (const auto& [at, name] : order) {
      std::printf("  %-20s first at %7.1f s, on screen %7.1f s, %5.1f%% of frames\n", name.c_str(),
                  at, seconds.at(name), 100.0 * shares.Share(name));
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

  double Spread(int k) const {
    const double count = static_cast<double>(std::max(1L, frames));
    const double mean = sum[k] / count;
    return std::sqrt(std::max(0.0, squares[k] / count - mean * mean));
  }
  // The mean spread of levels first..last.
  double MeanSpread(int first, int last) const {
    double total = 0;
    for (int k = first; k <= last; ++k) total += Spread(k);
    return total / (last - first + 1);
  }

  void Print() const {
    std::printf("spectrum bytes: %.1f%% at 0, %.2f%% at 255; tilted bytes at 255: %.2f%%\n",
                100.0 * zeroBytes / bytes, 100.0 * fullBytes / bytes, 100.0 * fullWeighted / bytes);
    std::printf("levels over %ld sounding frames (after the first 10 s):\n", frames);
    std::printf("  level    mean  spread   at 0   at 1\n");
    const double count = static_cast<double>(std::max(1L, frames));
    for (int k = 0; k < LevelChannels; ++k) {
      std::printf("  %5d   %5.3f   %5.3f  %4.1f%%  %4.1f%%\n", k, sum[k] / count, Spread(k),
                  100.0 * atZero[k] / count, 100.0 * atOne[k] / count);
    }
    std::printf("smoothnessAvg ranges: [0] %.3f..%.3f  [1] %.3f..%.3f  [2] %.3f..%.3f\n",
                smoothMin[0], smoothMax[0], smoothMin[1], smoothMax[1], smoothMin[2], smoothMax[2]);
  }
};

// Frame brightness against loudness, on the frames rendered at full size.
struct BrightnessStats {
  static constexpr int Width = 160, Height = 90;
  static constexpr int Every = 6;  // frames between full-size renders
  // Loudness is the RMS of both sides over the last 0.4 s, in dB.
  static constexpr int LoudnessSamples = SampleRate * 2 / 5;

  std::vector<double> loudness, brightness;
  std::vector<size_t> track;

  static double Brightness(const std::vector<uint32_t>& pixels) {
    double total = 0;
    for (uint32_t p : pixels) total += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
    return total / (3.0 * 255.0 * static_cast<double>(pixels.size()));
  }
  static double Loudness(const SampleWindow& audio, uint64_t end) {
    std::vector<float> left(LoudnessSamples), right(LoudnessSamples);
    const int64_t from = static_cast<int64_t>(end) - LoudnessSamples;
    audio.Copy(0, from, left.data(), left.size());
    audio.Copy(1, from, right.data(), right.size());
    double power = 0;
    for (int i = 0; i < LoudnessSamples; ++i) power += left[i] * left[i] + right[i] * right[i];
    return 10.0 * std::log10(power / (2.0 * LoudnessSamples) + 1e-12);
  }

  // Pearson's correlation over the sounding frames; within tracks, of each
  // frame's difference from its track's means.
  double Correlation(bool withinTracks) const {
    std::vector<double> meanX, meanY, count;
    for (size_t i = 0; i < loudness.size(); ++i) {
      if (loudness[i] < -70.0) continue;
      if (track[i] >= count.size()) {
        meanX.resize(track[i] + 1);
        meanY.resize(track[i] + 1);
        count.resize(track[i] + 1);
      }
      meanX[track[i]] += loudness[i];
      meanY[track[i]] += brightness[i];
      count[track[i]] += 1;
    }
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < loudness.size(); ++i) {
      if (loudness[i] < -70.0) continue;
      double x = loudness[i], y = brightness[i];
      if (withinTracks) {
        x -= meanX[track[i]] / count[track[i]];
        y -= meanY[track[i]] / count[track[i]];
      }
      n += 1;
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    return vx > 0 && vy > 0 ? (sxy - sx * sy / n) / std::sqrt(vx * vy) : 0.0;
  }

  // Mean loudness (of the power) and brightness of each track.
  std::vector<std::pair<double, double>> PerTrack(size_t tracks) const {
    std::vector<double> power(tracks), bright(tracks), count(tracks);
    for (size_t i = 0; i < loudness.size(); ++i) {
      power[track[i]] += std::pow(10.0, loudness[i] / 10.0);
      bright[track[i]] += brightness[i];
      count[track[i]] += 1;
    }
    std::vector<std::pair<double, double>> out(tracks);
    for (size_t t = 0; t < tracks; ++t) {
      if (count[t] > 0) {
        out[t] = {10.0 * std::log10(power[t] / count[t] + 1e-12), bright[t] / count[t]};
      }
    }
    return out;
  }
};

// Which patterns and schemes each track of a playlist showed.
struct TrackStats {
  std::vector<std::set<std::string>> patterns, schemes;

  explicit TrackStats(size_t tracks) : patterns(tracks), schemes(tracks) {}

  // Medians over the tracks of two minutes or more.
  std::pair<double, double> Medians(const std::vector<Track>& tracks) const {
    std::vector<double> p, s;
    for (size_t t = 0; t < tracks.size(); ++t) {
      if (tracks[t].length < 120u * SampleRate) continue;
      p.push_back(static_cast<double>(patterns[t].size()));
      s.push_back(static_cast<double>(schemes[t].size()));
    }
    auto median = [](std::vector<double> v) {
      if (v.empty()) return 0.0;
      std::sort(v.begin(), v.end());
      const size_t n = v.size();
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    return {median(p), median(s)};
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
// candidate.  The slots are chosen in order, each carrying on from the
// analyser and the scheme fade that the slots chosen before it left, as the
// flight does: a candidate is judged on its own slot by which pattern the
// selector would choose at the slot's end, which schemes the colouring
// shows during it and which overlays (of those whose triggers read only the
// analyser and the two flags) it triggers for three seconds or more.  Each slot
// takes the candidate that shows the most not yet seen, the quietest among
// equals.
class TintSearch {
 public:
  static constexpr double SlotSeconds = 910.0 / 180.0;
  static constexpr int SilentSlot = 20;

  explicit TintSearch(HostSpectrum& spectrum) : spectrum_(spectrum) {}

  void Run() {
    Prepare();
    std::vector<DemoTint> tints(DemoTints().begin(), DemoTints().end());
    std::set<std::string> patterns{"CrossedSpirals"}, schemes{"TrailScheme"}, overlays;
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
    State state;
    std::printf("constexpr std::array<DemoTint, DemoSlotCount> Tints = {{\n");
    for (int slot = 0; slot < DemoSlotCount; ++slot) {
      if (slot == SilentSlot) {
        tints[slot] = {1.0f, 0.0f, 0.0f, 0.0f};
        Outcome outcome = Evaluate(tints, slot, state);
        state = outcome.after;
        schemes.insert(outcome.schemes.begin(), outcome.schemes.end());
        overlays.insert(outcome.overlays.begin(), outcome.overlays.end());
        std::printf("    // slot %d: silence\n    {1.0f, 0.0f, 0.0f, 0.0f},\n", slot);
        continue;
      }
      double bestScore = -1e9;
      DemoTint best = candidates.front();
      Outcome bestOutcome;
      for (const DemoTint& candidate : candidates) {
        tints[slot] = candidate;
        Outcome outcome = Evaluate(tints, slot, state);
        double score = patterns.count(outcome.pattern) ? 0.0 : 10.0;
        for (const std::string& scheme : outcome.schemes) score += schemes.count(scheme) ? 0 : 6;
        for (const std::string& overlay : outcome.overlays)
          score += overlays.count(overlay) ? 0 : 4;
        score -= 10.0 * (candidate.bedLevel + candidate.airLevel + candidate.midLevel);
        if (score > bestScore) {
          bestScore = score;
          best = candidate;
          bestOutcome = std::move(outcome);
        }
      }
      tints[slot] = best;
      state = bestOutcome.after;
      patterns.insert(bestOutcome.pattern);
      schemes.insert(bestOutcome.schemes.begin(), bestOutcome.schemes.end());
      overlays.insert(bestOutcome.overlays.begin(), bestOutcome.overlays.end());
      std::printf("    // slot %d: %s;", slot, bestOutcome.pattern.c_str());
      for (const std::string& scheme : bestOutcome.schemes) std::printf(" %s", scheme.c_str());
      std::printf("\n    {%.1ff, %.3ff, %.3ff, %.3ff},\n", best.bedTilt, best.bedLevel,
                  best.airLevel, best.midLevel);
      std::fflush(stdout);
    }
    std::printf("}};\n// expected: %zu patterns, %zu schemes; triggered:", patterns.size(),
                schemes.size());
    for (const std::string& overlay : overlays) std::printf(" %s", overlay.c_str());
    std::printf("\n");
  }

 private:
  static constexpr float BedTilts[] = {0.6f, 1.0f, 1.4f, 2.0f};

  // What a slot hands on to the next.
  struct State {
    SpectrumAnalyzer analyzer;
    ColorScheme fromScheme = TrailScheme, toScheme = TrailScheme;
    float schemeFade = 0.0f;
    bool patternRowFlag = false;
  };
  struct Outcome {
    std::string pattern;
    std::set<std::string> schemes;
    std::set<std::string> overlays;  // triggered for three seconds or more
    State after;
  };

  // The overlays whose triggers read only the analyser and the two flags
  // of the colouring and the pattern choice, held this frame.
  static void Triggered(const SpectrumAnalyzer& a, const State& state, int32_t columnFlag,
                        std::map<std::string, int>& frames) {
    const float* la = a.levelAverage;
    const float* pT = a.peakTrail;
    // An undefined ratio triggers, as the director's comparisons do.
    auto below = [](double top, double bottom, double limit) {
      return bottom == 0.0 || top / bottom < limit;
    };
    if (below(la[6] + la[2], la[6] + la[5] + la[0] + la[2], 0.32)) ++frames["SparkField"];
    if (below(la[0] + la[1], 2 * la[7] + la[0] + la[1], 0.25)) ++frames["PaletteOrbs"];
    if (below(2 * la[4], 2 * la[4] + la[6] + la[2], 0.25)) ++frames["CometStreaks"];
    if (pT[7] > 0.48f) ++frames["ZigzagRails"];
    if (pT[3] + pT[7] > 0 && pT[3] / (pT[3] + pT[7]) + 0.25 * columnFlag > 0.7) {
      ++frames["HelixDots"];
    }
    if (pT[1] - 0.15 * state.patternRowFlag < 0.25) ++frames["RingGate"];
    if (below(pT[1], 2 * pT[2], 0.4)) ++frames["GridPatches"];
    // A flight starts on a single frame of its trigger and then runs on:
    // it needs the comets, the rails and the halo rings (the mid band) quiet.
    const double r = pT[2] > 0 ? pT[1] / (2.0 * pT[2]) : 0.0;
    const bool midBand = a.splitPointAvg[1] < 0.39f && r > 0.51;
    const bool comets = below(2 * la[4], 2 * la[4] + la[6] + la[2], 0.25);
    const double power = a.peakPower[4];
    if (!midBand && !state.patternRowFlag && !comets && pT[7] <= 0.48f && power > 0 &&
        power / (pT[4] + power) > 0.4) {
      frames["TumblingOctahedra"] += 180;
    }
  }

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

  // Samples from..to of both sides with the tints; positions before 0 are
  // silence.
  void Mix(const std::vector<DemoTint>& tints, int64_t from, int64_t to, std::vector<float>& left,
           std::vector<float>& right) {
    left.assign(static_cast<size_t>(to - from), 0.0f);
    right.assign(left.size(), 0.0f);
    const auto slotLength = static_cast<int64_t>(SlotSeconds * SampleRate);
    for (int64_t p = std::max<int64_t>(from, 0); p < to;) {
      const auto slot = std::min<size_t>(static_cast<size_t>(p / slotLength), tints.size() - 1);
      const int64_t stop =
          slot + 1 == tints.size() ? to : std::min(to, static_cast<int64_t>(slot + 1) * slotLength);
      const DemoTint& t = tints[slot];
      const bool silent = static_cast<int>(slot) == SilentSlot;
      const std::vector<float>& bed = beds_[t.bedTilt];
      for (; p < stop; ++p) {
        const auto i = static_cast<size_t>(p - from), at = static_cast<size_t>(p);
        const float noise =
            silent ? 0.0f : t.bedLevel * bed[at] + t.airLevel * air_[at] + t.midLevel * mids_[at];
        left[i] = baseLeft_[at] + noise;
        right[i] = baseRight_[at] + noise;
      }
    }
  }

  Outcome Evaluate(const std::vector<DemoTint>& tints, int slot, const State& before) {
    const auto begin = static_cast<int64_t>(slot * SlotSeconds * SampleRate);
    const auto end = std::min(static_cast<int64_t>((slot + 1) * SlotSeconds * SampleRate),
                              static_cast<int64_t>(DemoLengthSamples()));
    const int size = spectrum_.windowSize();
    const int64_t step = SampleRate / 60;
    const int64_t firstFrame = (begin + step - 1) / step;
    Mix(tints, firstFrame * step - size, end, left_, right_);
    Outcome outcome;
    outcome.after = before;
    State& state = outcome.after;
    OrvaluneAudioFrame frame{};
    std::map<std::string, int> triggered;
    for (int64_t f = firstFrame; f * step < end; ++f) {
      const auto at = static_cast<size_t>((f - firstFrame) * step);
      spectrum_.Compute(&left_[at], frame.spectrum[0]);
      spectrum_.Compute(&right_[at], frame.spectrum[1]);
      state.analyzer.Analyze(&frame.spectrum[0][0]);
      for (int tick = 0; tick < 3; ++tick) {  // 60 fps settles at 3 ticks
        state.analyzer.Tick();
        probe_.fromScheme = state.fromScheme;
        probe_.toScheme = state.toScheme;
        probe_.schemeFade = state.schemeFade;
        probe_.Tick(state.analyzer);
        state.fromScheme = probe_.fromScheme;
        state.toScheme = probe_.toScheme;
        state.schemeFade = probe_.schemeFade;
      }
      Triggered(state.analyzer, state, probe_.SchemeColumnFlag, triggered);
      outcome.schemes.insert(SchemeName(state.fromScheme));
      if (state.toScheme != state.fromScheme && state.schemeFade > 0.0f) {
        outcome.schemes.insert(SchemeName(state.toScheme));
      }
    }
    for (const auto& [name, count] : triggered) {
      if (count >= 180) outcome.overlays.insert(name);
    }
    const SpectrumAnalyzer& analyzer = state.analyzer;
    const int row = PatternTableRow(analyzer.smoothnessAvg[0]);
    outcome.pattern = PatternTable[row][PatternTableColumn(analyzer.smoothnessAvg[2])]->name;
    state.patternRowFlag = row > 2;
    return outcome;
  }

  HostSpectrum& spectrum_;
  std::vector<float> baseLeft_, baseRight_, air_, mids_, left_, right_;
  std::map<float, std::vector<float>> beds_;
  static MeshColoring probe_;  // only its scheme scheduling is used
};

MeshColoring TintSearch::probe_;
// How fast the bytes follow an onset: steady noise at -20 dB starts after
// silence at 64 phases across a frame's interval at 60 fps, and the bytes'
// sum in the first and second frames after the onset is compared with their
// sum once the window holds nothing but noise.
void MeasureOnsets(HostSpectrum& spectrum) {
  const int size = spectrum.windowSize();
  const int step = SampleRate / 60;
  std::vector<float> noise(static_cast<size_t>(size + 3 * step));
  uint32_t state = 12345;
  for (float& sample : noise) {
    state = state * 1664525u + 1013904223u;
    sample = 0.1f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
  }
  std::vector<float> samples(static_cast<size_t>(size));
  uint8_t bytes[player::SpectrumBins];
  // Sum of the bytes of the window ending at end, with the onset at 0.
  auto sum = [&](int end) {
    for (int i = 0; i < size; ++i) {
      const int at = end - size + i;
      samples[static_cast<size_t>(i)] = at < 0 ? 0.0f : noise[static_cast<size_t>(at)];
    }
    spectrum.Compute(samples.data(), bytes);
    double total = 0;
    for (uint8_t b : bytes) total += b;
    return total;
  };
  const double steady = sum(size + step);
  double first = 0, second = 0;
  const int phases = 64;
  for (int phase = 0; phase < phases; ++phase) {
    // The first frame after the onset lies 1..step samples after it.
    const int after = 1 + phase * (step - 1) / (phases - 1);
    first += sum(after) / steady;
    second += sum(after + step) / steady;
  }
  std::printf(
      "onsets at 60 fps, window of %d samples: first frame after the onset %.0f %%, "
      "second %.0f %% of the steady bytes\n",
      size, 100.0 * first / phases, 100.0 * second / phases);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: demo_coverage [INPUT | --playlist LIST [--cache FILE] | --tints FILE] [--fps N] "
        "[--mapping RULE] [--brightness] [--row NAME] [--events] [--trace SECONDS]\n"
        "       demo_coverage --tune [--mapping RULE]\n"
        "       demo_coverage --onsets [--mapping RULE]\n");
    return 2;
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
  if (options.onsets) {
    MeasureOnsets(*spectrum);
    return 0;
  }

  std::unique_ptr<SampleSource> source;
  std::vector<Track> tracks;
  const PlaylistSource* playlist = nullptr;
  if (!options.playlist.empty() && !options.cache.empty()) {
    if (!MakeCache(options.playlist, options.cache)) {
      std::fprintf(stderr, "demo_coverage: cannot make the cache %s\n", options.cache.c_str());
      return 1;
    }
    source = CachedSource::Open(options.cache);
    if (!source) {
      std::fprintf(stderr, "demo_coverage: cannot read the cache %s\n", options.cache.c_str());
      return 1;
    }
    tracks = CachedTracks(options.cache);
  } else if (!options.playlist.empty()) {
    auto files = std::make_unique<PlaylistSource>(ReadLines(options.playlist));
    playlist = files.get();
    source = std::move(files);
  } else if (options.input.empty()) {
    if (options.tints.empty()) {
      source = OpenDemoTrack();
    } else {
      std::vector<DemoTint> tints;
      if (!ReadTints(options.tints, tints)) {
        std::fprintf(stderr, "demo_coverage: %s does not hold %d tints\n", options.tints.c_str(),
                     DemoSlotCount);
        return 1;
      }
      source = std::make_unique<TintedDemo>(std::move(tints));
    }
    tracks.push_back({"demo", 0, DemoLengthSamples()});
  } else {
    auto opened = OpenAudioFile(options.input);
    if (!opened) {
      std::fprintf(stderr, "demo_coverage: %s\n", opened.error().message.c_str());
      return 1;
    }
    source = std::move(opened).value();
    tracks.push_back({options.input, 0, UINT64_MAX / 2});
  }

  const ModuleInfo* module = QueryModuleInfo();
  const FrameRate rate{static_cast<uint32_t>(options.fps), 1};
  SetVirtualClockFrame(0, rate);
  SetMillisecondSource(&VirtualClockNow);
  module->initialize();

  SampleWindow window(*source);
  const FrameTimeline timeline{rate};
  OrvaluneAudioFrame frame{};
  uint32_t pixel = 0;
  std::vector<uint32_t> pixels(BrightnessStats::Width * BrightnessStats::Height);
  Appearances schemes, patterns, overlays;
  LevelStats levels;
  BrightnessStats light;
  std::vector<std::set<std::string>> trackPatterns, trackSchemes;
  size_t track = 0;
  const double frameSeconds = 1.0 / options.fps;
  const int64_t keep = std::max<int64_t>(spectrum->windowSize(), BrightnessStats::LoudnessSamples);
  std::string lastScheme, lastPattern;
  for (uint64_t n = 0;; ++n) {
    const uint64_t position = timeline.Position(n);
    auto present = window.FillTo(position + 1);
    if (!present) {
      std::fprintf(stderr, "demo_coverage: %s\n", present.error().message.c_str());
      return 1;
    }
    if (!*present) break;
    if (playlist) tracks = playlist->tracks();
    while (track + 1 < tracks.size() && position >= tracks[track + 1].start) ++track;
    if (trackPatterns.size() <= track) {
      trackPatterns.resize(track + 1);
      trackSchemes.resize(track + 1);
    }
    spectrum->Fill(window, static_cast<int64_t>(position), frame);
    SetVirtualClockFrame(n, rate);
    const bool full = options.brightness && n % BrightnessStats::Every == 0;
    if (full) {
      module->render(pixels.data(), BrightnessStats::Width, BrightnessStats::Height,
                     BrightnessStats::Width, &frame);
      light.brightness.push_back(BrightnessStats::Brightness(pixels));
      light.loudness.push_back(BrightnessStats::Loudness(window, position));
      light.track.push_back(track);
    } else {
      module->render(&pixel, 1, 1, 1, &frame);
    }
    window.DropBefore(position > static_cast<uint64_t>(keep) ? position - keep : 0);

    const double time = static_cast<double>(position) / SampleRate;
    // A scheme is on screen when it is drawn at any weight; its share of
    // the frame is that weight.
    const MeshColoring& coloring = TheMeshColoring;
    const bool schemeFading = coloring.toScheme != coloring.fromScheme;
    const double toWeight = schemeFading ? coloring.schemeFade : 0.0;
    if (toWeight < 1.0) {
      schemes.Seen(SchemeName(coloring.fromScheme), time, frameSeconds, 1.0 - toWeight);
      trackSchemes[track].insert(SchemeName(coloring.fromScheme));
    }
    if (schemeFading && coloring.schemeFade > 0.0f) {
      schemes.Seen(SchemeName(coloring.toScheme), time, frameSeconds, toWeight);
      trackSchemes[track].insert(SchemeName(coloring.toScheme));
    }
    schemes.shares.frames += 1;
    if (options.events && SchemeName(coloring.toScheme) != lastScheme) {
      lastScheme = SchemeName(coloring.toScheme);
      std::printf("%7.2f s  scheme -> %s\n", time, lastScheme.c_str());
    }
    // A pattern likewise: the one fading out while its weight is above 0,
    // the one fading in while the other's is below 1.
    const PatternSelector& selector = ThePatternSelector;
    const bool patternFading = selector.fromPattern != selector.toPattern;
    const float fromWeight = patternFading ? FromPatternWeight(selector.patternClock) : 1.0f;
    if (fromWeight > 0.0f) {
      patterns.Seen(selector.fromPattern->name, time, frameSeconds, fromWeight);
      trackPatterns[track].insert(selector.fromPattern->name);
    }
    if (fromWeight < 1.0f) {
      patterns.Seen(selector.toPattern->name, time, frameSeconds, 1.0 - fromWeight);
      trackPatterns[track].insert(selector.toPattern->name);
    }
    patterns.shares.frames += 1;
    if (options.events && selector.toPattern->name != lastPattern) {
      lastPattern = selector.toPattern->name;
      std::printf("%7.2f s  pattern -> %s (smoothnessAvg %.3f, %.3f)\n", time, lastPattern.c_str(),
                  TheSpectrumAnalyzer.smoothnessAvg[0], TheSpectrumAnalyzer.smoothnessAvg[2]);
    }
    // An overlay is on screen in every state of its machine but the two
    // that wait for a trigger or a phase.
    const OverlayObjects& shown = TheOverlayObjects;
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
      if (state != Idle && state != Arming) overlays.Seen(name, time, frameSeconds, 1.0);
    }
    overlays.shares.frames += 1;
    levels.Add(TheSpectrumAnalyzer, frame, time >= 10.0);
    if (options.trace > 0.0 && n % static_cast<uint64_t>(options.trace * options.fps) == 0) {
      Trace(time, TheSpectrumAnalyzer);
    }
  }
  if (playlist) tracks = playlist->tracks();
  for (Track& t : tracks) t.length = std::min(t.length, window.held_end() - t.start);

  patterns.Print("wire patterns", WirePatternCount);
  overlays.Print("overlays", 10);
  schemes.Print("colour schemes", SchemeCount);
  levels.Print();

  TrackStats perTrack(tracks.size());
  perTrack.patterns = trackPatterns;
  perTrack.schemes = trackSchemes;
  perTrack.patterns.resize(tracks.size());
  perTrack.schemes.resize(tracks.size());
  const auto [medianPatterns, medianSchemes] = perTrack.Medians(tracks);
  size_t longTracks = 0;
  for (const Track& t : tracks) longTracks += t.length >= 120u * SampleRate;
  std::printf("tracks of 2 min or more: %zu; median %.1f patterns, %.1f schemes\n", longTracks,
              medianPatterns, medianSchemes);
  double correlation = 0, within = 0;
  if (options.brightness) {
    correlation = light.Correlation(false);
    within = light.Correlation(true);
    std::printf(
        "brightness against loudness: correlation %.3f, within tracks %.3f, over %zu frames at "
        "%dx%d\n",
        correlation, within, light.loudness.size(), BrightnessStats::Width,
        BrightnessStats::Height);
    const auto each = light.PerTrack(tracks.size());
    std::vector<size_t> order(tracks.size());
    for (size_t t = 0; t < order.size(); ++t) order[t] = t;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return each[a].first < each[b].first; });
    // Each slot of 5 s, for the demo's opening.
    std::printf("  mean brightness of each 5 s:");
    for (size_t from = 0; from < light.brightness.size(); from += 50) {
      double total = 0;
      const size_t to = std::min(light.brightness.size(), from + 50);
      for (size_t i = from; i < to; ++i) total += light.brightness[i];
      std::printf(" %.3f", total / static_cast<double>(to - from));
    }
    std::printf("\n");
    std::printf("  track loudness (dB RMS) and mean brightness, quietest first:\n");
    for (size_t t : order) {
      const std::string& name = tracks[t].name;
      std::printf("  %6.1f dB  %.4f  %s\n", each[t].first, each[t].second,
                  name.substr(name.find_last_of('/') + 1).c_str());
    }
  }
  if (!options.row.empty()) {
    double leastOverlay = 1.0;
    std::string leastName = "-";
    for (const char* name : OverlayNames) {
      if (overlays.shares.Share(name) < leastOverlay) {
        leastOverlay = overlays.shares.Share(name);
        leastName = name;
      }
    }
    const auto [largest, largestShare] = patterns.shares.Largest();
    const auto [largestScheme, largestSchemeShare] = schemes.shares.Largest();
    std::printf(
        "| mapping | patterns seen / in rotation / effective / largest | schemes seen / in "
        "rotation / effective / largest | overlays in rotation (least) | track medians | "
        "bytes at 0 | tilted at 255 | band spread | onset spread | brightness r (within tracks) "
        "|\n");
    std::printf(
        "| %s | %zu / %d / %.1f / %s %.0f %% | %zu / %d / %.1f / %s %.0f %% | %d (%s %.1f %%) | "
        "%.1f, %.1f | %.0f %% | %.2f %% | %.3f | %.3f | %.2f (%.2f) |\n",
        options.row.c_str(), patterns.seconds.size(), patterns.shares.InRotation(),
        patterns.shares.Effective(), largest.c_str(), 100.0 * largestShare, schemes.seconds.size(),
        schemes.shares.InRotation(), schemes.shares.Effective(), largestScheme.c_str(),
        100.0 * largestSchemeShare, overlays.shares.InRotation(), leastName.c_str(),
        100.0 * leastOverlay, medianPatterns, medianSchemes,
        100.0 * levels.zeroBytes / levels.bytes, 100.0 * levels.fullWeighted / levels.bytes,
        levels.MeanSpread(0, 4), levels.MeanSpread(5, 9), correlation, within);
  }
  return 0;
}
