#include "media/input/demo_track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orvalune::player {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
constexpr double Beat = 0.5;  // 120 beats per minute
constexpr double Bar = 4 * Beat;

// ---------------------------------------------------------------------------
// Stateless sound sources: each is a function of time (and, for noise, of
// the sample position) only.

// A well-mixed integer hash, so that noise needs no generator state.
uint32_t Hash(uint64_t value, uint32_t seed) {
  uint64_t x = value * 0x9E3779B97F4A7C15ull + seed * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  return static_cast<uint32_t>(x >> 32);
}

// White noise, -1..1.
double White(int64_t position, uint32_t seed) {
  return Hash(static_cast<uint64_t>(position), seed) * (2.0 / 4294967296.0) - 1.0;
}

// White noise with its lows removed (a first difference): hats and cymbals.
double BrightNoise(int64_t position, uint32_t seed) {
  return 0.5 * (White(position, seed) - White(position - 1, seed));
}

// Noise whose spectrum lies below about rate Hz: random values rate times a
// second joined by smooth steps.
double SlowNoise(double t, double rate, uint32_t seed) {
  const double x = t * rate;
  const double cell = std::floor(x);
  const double f = x - cell;
  const double s = f * f * (3.0 - 2.0 * f);
  const auto i = static_cast<int64_t>(cell);
  return White(i, seed) * (1.0 - s) + White(i + 1, seed) * s;
}

// Noise in a band of about +-width Hz around centre Hz.
double BandNoise(double t, double centre, double width, uint32_t seed) {
  return SlowNoise(t, width, seed) * std::sin(TwoPi * centre * t);
}

// Attack-decay envelope at tau seconds after a hit.
double Hit(double tau, double decay, double attack = 0.002) {
  if (tau < 0.0) return 0.0;
  return std::min(1.0, tau / attack) * std::exp(-decay * tau);
}

double Kick(double tau) {
  if (tau < 0.0 || tau > 0.45) return 0.0;
  // The pitch falls from about 155 Hz to 45 Hz in the first 30 ms.
  const double phase = TwoPi * (45.0 * tau + (110.0 / 35.0) * (1.0 - std::exp(-35.0 * tau)));
  return std::sin(phase) * Hit(tau, 7.0, 0.001);
}

double Snare(double tau, double t, int64_t n) {
  if (tau < 0.0 || tau > 0.35) return 0.0;
  const double body = 0.45 * std::sin(TwoPi * 185.0 * tau) * Hit(tau, 22.0);
  const double rattle =
      (0.7 * BandNoise(t, 3200.0, 2400.0, 11) + 0.35 * BrightNoise(n, 12)) * Hit(tau, 16.0);
  return body + rattle;
}

double Hat(double tau, int64_t n, double decay) {
  if (tau < 0.0 || tau > 0.3) return 0.0;
  return BrightNoise(n, 21) * Hit(tau, decay, 0.0005);
}

// A note with its first harmonics falling off as 1/k, like a soft saw.
double Saw(double t, double frequency, int harmonics) {
  double sum = 0.0;
  for (int k = 1; k <= harmonics && k * frequency < 20000.0; ++k) {
    sum += std::sin(TwoPi * k * frequency * t) / k;
  }
  return sum * 0.6;
}

// Equal harmonics: a dense comb of partials, an organ-like tone.
double Organ(double t, double frequency) {
  double sum = 0.0;
  for (int k = 1; k <= 14 && k * frequency < 20000.0; ++k)
    sum += std::sin(TwoPi * k * frequency * t);
  return sum / 6.0;
}

// ---------------------------------------------------------------------------
// Harmony: one chord per bar, A minor - F - C - G.

constexpr std::array<std::array<double, 3>, 4> Chords = {{
    {220.00, 261.63, 329.63},  // A minor
    {174.61, 220.00, 261.63},  // F
    {196.00, 261.63, 329.63},  // C (over G)
    {196.00, 246.94, 293.66},  // G
}};
constexpr std::array<double, 4> BassRoots = {55.00, 43.65, 65.41, 49.00};

int BarIndex(double t) { return static_cast<int>(std::floor(t / Bar)) & 3; }

double Pad(double t) {
  const auto& chord = Chords[BarIndex(t)];
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double vibrato = 0.002 * std::sin(TwoPi * (0.3 + 0.1 * i) * t);
    sum += std::sin(TwoPi * chord[i] * t * (1.0 + vibrato)) +
           0.3 * std::sin(TwoPi * 2.0 * chord[i] * t);
  }
  return sum / 3.0;
}

// ---------------------------------------------------------------------------
// The arrangement: which voices play how loud in each section.

struct Mix {
  double pad, kick, snare, hat, bass, shimmer, sparkle, sub, organ, noise, sweep, tom;
  double pan;      // -1 hard left .. 1 hard right, for the rhythm section
  double hatRate;  // hats per beat
};

struct Section {
  DemoSection label;
  Mix mix;
};

// The visualiser picks its next wire pattern every 910 simulation ticks,
// 5.06 s at 60 fps, from how smooth the spectrum has been just before.  The
// sections start on those boundaries, and within them every such stretch
// (a slot) gets a tint of its own that steers the choice.
constexpr double SlotSeconds = 910.0 / 180.0;
constexpr double CrossfadeSeconds = 0.25;
constexpr double Slot(double index) { return index * SlotSeconds; }

// Level units are roughly linear amplitudes; the master gain below keeps
// the sum clear of clipping.
constexpr std::array<Section, 10> Arrangement = {{
    {{"quiet intro", Slot(0)}, {0.30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    {{"steady beat", Slot(2)}, {0.15, 0.9, 0.5, 0.25, 0.45, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    {{"beat panned left", Slot(6)}, {0.10, 0.9, 0.5, 0.25, 0.45, 0, 0, 0, 0, 0, 0, 0, -1, 2}},
    {{"beat panned right", Slot(8)}, {0.10, 0.9, 0.5, 0.25, 0.45, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
    {{"treble", Slot(10)}, {0.0, 0.2, 0.3, 0.5, 0.0, 0.35, 0.25, 0, 0, 0, 0, 0, 0, 4}},
    {{"bass", Slot(13)}, {0.0, 1.0, 0.0, 0.0, 0.8, 0, 0, 0.7, 0, 0, 0, 0.6, 0, 2}},
    {{"tonal", Slot(16)}, {0.2, 0.0, 0.0, 0.0, 0.3, 0, 0, 0, 0.5, 0, 0, 0, 0, 2}},
    {{"noisy", Slot(18)}, {0.0, 0.5, 0.4, 0.2, 0.0, 0, 0, 0, 0, 0.5, 0.5, 0, 0, 2}},
    {{"silence", Slot(20)}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    {{"finale", Slot(20) + 2.0},
     {0.15, 0.9, 0.5, 0.3, 0.45, 0.15, 0.1, 0.2, 0.0, 0.1, 0.0, 0.0, 0, 2}},
}};

// One tint per slot, as `demo_coverage --tune` found them, with the pattern
// and schemes it expects each slot to bring (three changed after trying the
// whole demo with `--tints`: two for a brighter opening, one for the
// tumbling octahedra); the slot of the silence is silent whatever its tint.
constexpr std::array<DemoTint, DemoSlotCount> Tints = {{
    // slot 0: chosen by trying the whole demo, for a brighter opening
    {0.6f, 0.010f, 0.100f, 0.000f},
    // slot 1: Herringbone; ColumnSweep DiagonalBands DriftingBlend SwayingStripes
    {0.6f, 0.080f, 0.100f, 0.200f},
    // slot 2: chosen by trying the whole demo, for a brighter opening
    {0.6f, 0.080f, 0.100f, 0.200f},
    // slot 3: DenseRings; DiagonalBands DriftingBlend PulsedColumns
    {0.6f, 0.020f, 0.100f, 0.020f},
    // slot 4: BeaconGrid; DiagonalBands SolidLayers
    {0.6f, 0.005f, 0.000f, 0.000f},
    // slot 5: PaneGrid; DiagonalBands RandomCells SolidLayers
    {1.4f, 0.160f, 0.000f, 0.200f},
    // slot 6: GlowCheckerboard; RandomCells SolidLayers
    {1.4f, 0.160f, 0.000f, 0.000f},
    // slot 7: CrossedBoxes; DiagonalBands SolidLayers
    {0.6f, 0.160f, 0.000f, 0.000f},
    // slot 8: DiamondWeave; DiagonalBands SolidLayers
    {1.0f, 0.080f, 0.000f, 0.050f},
    // slot 9: SpiralLines; DiagonalBands SolidLayers
    {0.6f, 0.080f, 0.100f, 0.000f},
    // slot 10: BrickWall; DiagonalBands
    {1.0f, 0.080f, 0.000f, 0.000f},
    // slot 11: LengthwiseLines; DiagonalBands
    {0.6f, 0.040f, 0.000f, 0.100f},
    // slot 12: TripleBands; DiagonalBands SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 13: Meander; DiagonalBands SolidLayers
    {1.0f, 0.000f, 0.100f, 0.100f},
    // slot 14: GlowCells; DiagonalBands SolidLayers
    {1.0f, 0.080f, 0.030f, 0.020f},
    // slot 15: BeaconGrid; SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 16: DiamondLattice; DiagonalBands SolidLayers
    {0.6f, 0.160f, 0.000f, 0.000f},
    // slot 17: chosen by trying the whole demo, which brings TumblingOctahedra
    {0.6f, 0.020f, 0.100f, 0.200f},
    // slot 18: DenseRings; PairedMixes RandomCells SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 19: LinkedRings; RandomCells SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 20: silence
    {1.0f, 0.0f, 0.0f, 0.0f},
    // slot 21: DenseRings; SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 22: DenseRings; SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 23: GlowCheckerboard; SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
    // slot 24: GlowCheckerboard; SolidLayers
    {1.0f, 0.000f, 0.000f, 0.000f},
}};

// Noise with its energy spread over eight octaves, each octave tilt times
// the one above it: about 1 is pink, below 1 brighter, above 1 darker.
double Bed(double t, int64_t n, double tilt) {
  double sum = White(n, 90), weight = 1.0, total = 1.0;
  double rate = 11025.0;
  for (int octave = 1; octave < 8; ++octave, rate /= 2.0) {
    weight *= tilt;
    sum += weight * SlowNoise(t, rate, 90 + octave);
    total += weight * weight;
  }
  return sum / std::sqrt(total);
}

DemoTint TintAt(double t, std::span<const DemoTint> tints) {
  const auto slot = std::min<size_t>(static_cast<size_t>(t / SlotSeconds), tints.size() - 1);
  const double since = t - slot * SlotSeconds;
  if (slot == 0 || since >= CrossfadeSeconds) return tints[slot];
  const DemoTint& a = tints[slot - 1];
  const DemoTint& b = tints[slot];
  const auto w = static_cast<float>(since / CrossfadeSeconds);
  return {a.bedTilt + (b.bedTilt - a.bedTilt) * w, a.bedLevel + (b.bedLevel - a.bedLevel) * w,
          a.airLevel + (b.airLevel - a.airLevel) * w, a.midLevel + (b.midLevel - a.midLevel) * w};
}

constexpr double MasterGain = 0.32;

constexpr int SilenceSection = 8;
static_assert(Arrangement[SilenceSection].label.name == "silence");

int SectionAt(double t) {
  int index = 0;
  for (int i = 0; i < static_cast<int>(Arrangement.size()); ++i) {
    if (t >= Arrangement[i].label.start) index = i;
  }
  return index;
}

Mix Blend(const Mix& a, const Mix& b, double w) {
  auto mixed = [w](double x, double y) { return x + (y - x) * w; };
  return {mixed(a.pad, b.pad),         mixed(a.kick, b.kick),
          mixed(a.snare, b.snare),     mixed(a.hat, b.hat),
          mixed(a.bass, b.bass),       mixed(a.shimmer, b.shimmer),
          mixed(a.sparkle, b.sparkle), mixed(a.sub, b.sub),
          mixed(a.organ, b.organ),     mixed(a.noise, b.noise),
          mixed(a.sweep, b.sweep),     mixed(a.tom, b.tom),
          mixed(a.pan, b.pan),         w < 0.5 ? a.hatRate : b.hatRate};
}

// The mix at time t, cross-faded over a short stretch after each section
// starts so that no change of section clicks.
Mix MixAt(double t) {
  const int index = SectionAt(t);
  const double since = t - Arrangement[index].label.start;
  if (index == 0 || since >= CrossfadeSeconds) return Arrangement[index].mix;
  return Blend(Arrangement[index - 1].mix, Arrangement[index].mix, since / CrossfadeSeconds);
}

void Pan(double value, double pan, double& left, double& right) {
  const double angle = (pan + 1.0) * Pi / 4.0;
  left += value * std::cos(angle) * std::numbers::sqrt2;
  right += value * std::sin(angle) * std::numbers::sqrt2;
}

}  // namespace

const std::vector<DemoSection>& DemoSections() {
  static const std::vector<DemoSection> sections = [] {
    std::vector<DemoSection> list;
    for (const Section& section : Arrangement) list.push_back(section.label);
    return list;
  }();
  return sections;
}

uint64_t DemoLengthSamples() { return static_cast<uint64_t>(DemoLengthSeconds * SampleRate); }

std::span<const DemoTint> DemoTints() { return Tints; }

void DemoSample(uint64_t position, float& left, float& right) {
  DemoSample(position, left, right, Tints);
}

void DemoSample(uint64_t position, float& leftOut, float& rightOut,
                std::span<const DemoTint> tints) {
  const auto n = static_cast<int64_t>(position);
  const double t = static_cast<double>(position) / SampleRate;
  const Mix mix = MixAt(t);
  const bool silence = SectionAt(t) == SilenceSection;
  const DemoTint tint = silence ? DemoTint{1.0f, 0.0f, 0.0f, 0.0f} : TintAt(t, tints);

  const double beatTime = std::fmod(t, Beat);
  const double barTime = std::fmod(t, Bar);
  const int beatInBar = static_cast<int>(barTime / Beat);

  double rhythm = 0.0;  // panned with the section
  if (mix.kick > 0.0) rhythm += mix.kick * Kick(beatTime);
  if (mix.snare > 0.0 && (beatInBar == 1 || beatInBar == 3)) {
    rhythm += mix.snare * Snare(beatTime, t, n);
  }
  if (mix.hat > 0.0) {
    const double step = Beat / mix.hatRate;
    const double tau = std::fmod(t, step);
    // Every other hat is open and rings longer.
    const bool open = static_cast<int64_t>(std::floor(t / step)) % 4 == 2;
    rhythm += mix.hat * Hat(tau, n, open ? 14.0 : 55.0);
  }
  if (mix.bass > 0.0) {
    const double root = BassRoots[BarIndex(t)];
    // Eighth notes alternating root and octave.
    const double step = Beat / 2.0;
    const double tau = std::fmod(t, step);
    const bool octave = static_cast<int64_t>(std::floor(t / step)) % 2 == 1;
    rhythm += mix.bass * Saw(t, octave ? 2.0 * root : root, 8) * Hit(tau, 6.0, 0.004);
  }
  if (mix.tom > 0.0) {
    // A falling run of three toms on the last beat of every bar.
    const double tau = barTime - 3.0 * Beat;
    if (tau >= 0.0) {
      const int stroke = std::min(2, static_cast<int>(tau / (Beat / 3.0)));
      const double strokeTau = tau - stroke * (Beat / 3.0);
      rhythm +=
          mix.tom * std::sin(TwoPi * (120.0 - 25.0 * stroke) * strokeTau) * Hit(strokeTau, 9.0);
    }
  }

  double centre = 0.0;  // always in the middle
  if (mix.pad > 0.0) centre += mix.pad * Pad(t) * (0.6 + 0.4 * std::sin(TwoPi * t / 8.0));
  if (mix.shimmer > 0.0) {
    // Sixteenth-note flickers of partials between 9.2 and 10.4 kHz.
    const double tau = std::fmod(t, Beat / 4.0);
    double partials = 0.0;
    for (int k = 0; k < 4; ++k) partials += std::sin(TwoPi * (9200.0 + 400.0 * k) * t);
    centre += mix.shimmer * 0.25 * partials * Hit(tau, 18.0);
  }
  if (mix.sparkle > 0.0) {
    // Sparse glints high in the treble, 16.5 to 19.5 kHz.
    const double step = Beat / 3.0;
    const auto index = static_cast<int64_t>(std::floor(t / step));
    const double tau = t - index * step;
    const double frequency = 16500.0 + 1000.0 * (Hash(static_cast<uint64_t>(index), 31) % 4);
    centre += mix.sparkle * std::sin(TwoPi * frequency * t) * Hit(tau, 25.0);
  }
  if (mix.sub > 0.0) {
    centre += mix.sub * (0.7 * std::sin(TwoPi * 41.2 * t) + 0.6 * SlowNoise(t, 180.0, 41));
  }
  if (mix.organ > 0.0) {
    const auto& chord = Chords[BarIndex(t)];
    // An arpeggio over the chord, one note per beat, on a held root.
    const int note = static_cast<int>(std::floor(t / Beat)) % 3;
    const double tau = std::fmod(t, Beat);
    centre += mix.organ *
              (0.5 * Organ(t, chord[0] / 2.0) + 0.5 * Organ(t, chord[note]) * Hit(tau, 3.0, 0.01));
  }
  if (mix.noise > 0.0) {
    // Broad noise that swells over two bars.
    const double swell = 0.5 - 0.5 * std::cos(TwoPi * t / (2.0 * Bar));
    centre += mix.noise * swell * (0.6 * White(n, 51) + 0.8 * SlowNoise(t, 2500.0, 52));
  }
  if (mix.sweep > 0.0) {
    // A band of noise sweeping from 300 Hz to 12 kHz and back every 4 bars.
    const double x = std::fmod(t, 4.0 * Bar) / (4.0 * Bar);
    const double position = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
    const double frequency = 300.0 * std::pow(40.0, position);
    centre += mix.sweep * BandNoise(t, frequency, 0.2 * frequency, 61);
  }

  if (tint.bedLevel > 0.0f) centre += tint.bedLevel * Bed(t, n, tint.bedTilt);
  if (tint.airLevel > 0.0f) centre += tint.airLevel * BrightNoise(n, 95);
  if (tint.midLevel > 0.0f) centre += tint.midLevel * BandNoise(t, 4500.0, 3000.0, 97);

  double left = 0.0, right = 0.0;
  Pan(rhythm, mix.pan, left, right);
  left += centre;
  right += centre;

  // Fade the last two seconds out.
  const double fade = std::clamp((DemoLengthSeconds - t) / 2.0, 0.0, 1.0);
  leftOut = static_cast<float>(std::clamp(left * MasterGain * fade, -1.0, 1.0));
  rightOut = static_cast<float>(std::clamp(right * MasterGain * fade, -1.0, 1.0));
}

namespace {

class DemoTrack final : public SampleSource {
 public:
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    const uint64_t end = DemoLengthSamples();
    const auto take = static_cast<size_t>(std::min<uint64_t>(count, end - position_));
    const size_t at = left.size();
    left.resize(at + take);
    right.resize(at + take);
    for (size_t i = 0; i < take; ++i) DemoSample(position_ + i, left[at + i], right[at + i]);
    position_ += take;
    return take;
  }

  Result<uint64_t> Skip(uint64_t count) override {
    const uint64_t skipped = std::min<uint64_t>(count, DemoLengthSamples() - position_);
    position_ += skipped;
    return skipped;
  }

  std::optional<double> DurationSeconds() const override { return DemoLengthSeconds; }

 private:
  uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> OpenDemoTrack() { return std::make_unique<DemoTrack>(); }

}  // namespace orvalune::player
