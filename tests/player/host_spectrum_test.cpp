/*
 * Checks how a stretch of sound becomes 256 bytes a side, one per band of frequency. Some tests
 * give SpectrumByte a magnitude and compare the byte it returns; others make a HostSpectrum, ask
 * which FFT bins feed each byte, and give it sines whose bytes can be worked out by hand. One test
 * goes the whole way, from a sample source through a SampleWindow into an audio frame. Create can
 * fail, so its result is checked before the spectrum is used.
 */
#include "media/spectrum/host_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvalune::player {
namespace {

// A source that hands out fixed samples.
class FixedSource final : public SampleSource {
 public:
  // Read measures what is left by the left side alone, so right must be at least as long as left.
  FixedSource(std::vector<float> left, std::vector<float> right)
      : left_(std::move(left)), right_(std::move(right)) {}
  // Appends to both vectors without clearing them and moves on by what it gave. With 8192 samples
  // and a count of 5000, successive calls give 5000, 3192 and then 0.
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    const size_t take = std::min(count, left_.size() - at_);
    left.insert(left.end(), left_.begin() + at_, left_.begin() + at_ + take);
    right.insert(right.end(), right_.begin() + at_, right_.begin() + at_ + take);
    at_ += take;
    return take;
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

 private:
  std::vector<float> left_, right_;
  size_t at_ = 0;
};

// A sine centred on FFT bin fftBin of the player's window (43.07 Hz apart).
std::vector<float> Sine(double fftBin, double amplitude, size_t count) {
  // fftBin is the number of cycles in one window. A whole number ends the window at the phase it
  // began with, so the tone stays in its own bin but for what the window function spreads.
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * fftBin * i / SpectrumWindowSize));
  }
  return samples;
}

// Amplitude, not power: 20 dB is a factor of ten, so -20 gives 0.1 and -40 gives 0.01.
float Decibels(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

TEST(SpectrumByte, SilenceIsZeroFullScaleSaturatesAndOrderIsKept) {
  EXPECT_EQ(SpectrumByte(0.0f, 0), 0);
  EXPECT_EQ(SpectrumByte(-1.0f, 0), 0);
  EXPECT_EQ(SpectrumByte(1.0f, 0), 255);
  EXPECT_EQ(SpectrumByte(1e9f, 255), 255);
  uint8_t previous = 0;
  // The sweep runs on past full scale, so a byte that wrapped round instead of stopping at 255
  // would show as a fall. Steps of 0.25 are exact in binary, so the last one is 6.0 itself.
  for (double db = -120.0; db <= 6.0; db += 0.25) {
    const uint8_t byte = SpectrumByte(Decibels(db), 100);
    ASSERT_GE(byte, previous) << db << " dB";
    previous = byte;
  }
}

TEST(SpectrumByte, GrowsAsThePowerOneAndAQuarterLiftedTowardTheTreble) {
  // byte = trunc(2500 x ((bin + 8) / 16) ^ 0.25 x m ^ 1.25): at bin 8 the
  // lift is 1, at bin 0 0.84, at bin 255 2.01.
  struct Anchor {
    int bin;
    double db;  // relative to a full-scale sine on the bin
    int byte;
  };
  // The anchors sit close to where the byte changes. At bin 8, -54.6 dB comes to 0.97 and must
  // give 0, which rounding to nearest would make 1; -54.1 dB comes to 1.04 and gives 1.
  for (const Anchor a :
       {Anchor{8, -80, 0}, Anchor{8, -54.6, 0}, Anchor{8, -54.1, 1}, Anchor{8, -40, 7},
        Anchor{8, -20, 140}, Anchor{8, -16.1, 246}, Anchor{8, -15.8, 255}, Anchor{0, -54.1, 0},
        Anchor{0, -40, 6}, Anchor{0, -14.7, 253}, Anchor{0, -14.6, 255}, Anchor{255, -59.0, 1},
        Anchor{255, -40, 15}, Anchor{255, -20.8, 252}, Anchor{255, -20.7, 255}}) {
    EXPECT_EQ(SpectrumByte(Decibels(a.db), a.bin), a.byte) << a.db << " dB in bin " << a.bin;
  }
}

TEST(SpectrumByte, OtherRulesTakeTheirPowerAndTilt) {
  struct Case {
    SpectrumMapping mapping;
    float magnitude;
    int bin;
    int byte;
  };
  // With no tilt the bin has no effect: 100 x sqrt(0.25) is 50, and 100 x sqrt(0.012) is 10.95,
  // cut to 10.
  SpectrumMapping root;
  root.exponent = 0.5f;
  root.gain = 100.0f;
  root.tilt = 0.0f;
  // A positive tilt lowers the treble. 2000 x 0.1 is 200 at bin 8, is halved to 100 at bin 24, and
  // doubles to 400 at bin 0, where it is held at 255.
  SpectrumMapping tilted;
  tilted.exponent = 1.0f;
  tilted.gain = 2000.0f;
  tilted.tilt = 1.0f;
  for (const Case c :
       {Case{root, 0.25f, 0, 50}, Case{root, 0.012f, 0, 10},
        // (bin + 8) / 16 is 1 at bin 8 and 2 at bin 24.
        Case{tilted, 0.1f, 8, 200}, Case{tilted, 0.1f, 24, 100}, Case{tilted, 0.1f, 0, 255}}) {
    EXPECT_EQ(SpectrumByte(c.magnitude, c.bin, c.mapping), c.byte) << c.magnitude << " " << c.bin;
  }
}

TEST(HostSpectrum, BinsAreOneFftBinWideUpToAKilohertzAndEndAtSixteen) {
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum) << spectrum.error().message;
  EXPECT_EQ(spectrum->windowSize(), 1024);
  for (int bin = 0; bin <= 22; ++bin) {
    EXPECT_EQ(spectrum->FirstFftBin(bin), bin);
    EXPECT_EQ(spectrum->EndFftBin(bin), bin + 1);
  }
  // Each byte starts where the one before ends, so no FFT bin is skipped or counted twice. The end
  // is exclusive: 256 bytes share FFT bins 0 to 370, so with two at most in a byte, at least 115
  // bytes hold two.
  for (int bin = 1; bin < SpectrumBins; ++bin) {
    ASSERT_EQ(spectrum->FirstFftBin(bin), spectrum->EndFftBin(bin - 1)) << bin;
    ASSERT_LE(spectrum->EndFftBin(bin) - spectrum->FirstFftBin(bin), 2) << bin;
  }
  // FFT bin 371 is 15,978 Hz: the bins stop just below it.
  EXPECT_EQ(spectrum->EndFftBin(255), 371);
}

TEST(HostSpectrum, ASineLightsTheBinOfItsFrequencyWithItsAmplitude) {
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum) << spectrum.error().message;
  struct Case {
    double fftBin;  // x 43.07 Hz
    double amplitude;
    int bin;
    int byte;  // trunc(2500 x ((bin + 8) / 16) ^ 0.25 x amplitude ^ 1.25), at most 255
  };
  // FFT bins 23 and 24 share byte 23, and a sine on either gives 165. The half-strength spill into
  // the other bin adds nothing, so the stronger bin alone sets the byte.
  for (const Case c : {Case{3, 0.05, 3, 53}, Case{23, 0.1, 23, 165}, Case{24, 0.1, 23, 165},
                       Case{100, 0.02, 87, 29}, Case{300, 0.05, 217, 114}, Case{370, 0.003, 255, 3},
                       Case{40, 1.0, 39, 255}}) {
    const auto samples = Sine(c.fftBin, c.amplitude, SpectrumWindowSize);
    uint8_t bytes[SpectrumBins];
    spectrum->Compute(samples.data(), bytes);
    // At full scale the neighbours reach 255 too, and max_element returns the first of equals,
    // which need not be the sine's own byte.
    if (c.byte < 255) {
      EXPECT_EQ(std::max_element(bytes, bytes + SpectrumBins) - bytes, c.bin) << c.fftBin;
    }
    EXPECT_EQ(bytes[c.bin], c.byte) << c.fftBin;
    // The Hann window puts half the amplitude (0.42 of the byte) in the FFT
    // bins either side and nothing further out; a full-scale sine saturates
    // only there.
    for (int other = 0; other < SpectrumBins; ++other) {
      // True when the byte's FFT bins, end excluded, overlap the three from fftBin - 1 to fftBin +
      // 1.
      const bool neighbour =
          spectrum->FirstFftBin(other) <= c.fftBin + 1 && spectrum->EndFftBin(other) > c.fftBin - 1;
      if (neighbour) {
        // A little under the expected 0.42, to leave room for truncation and the lift's change
        // between bytes: 165 asks for at least 65, and 3 asks for 0.
        ASSERT_GE(bytes[other], c.byte < 255 ? c.byte * 2 / 5 - 1 : 255)
            << c.fftBin << " in bin " << other;
      } else {
        ASSERT_EQ(bytes[other], 0) << c.fftBin << " in bin " << other;
      }
    }
  }
}

TEST(HostSpectrum, TrebleAboveSixteenKilohertzAndSilenceGiveZeros) {
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum);
  // The Hann window spreads a tone one FFT bin each way, so 373 reaches down to 372, clear of the
  // last one used, 370. A tone on 371 would still light byte 255.
  for (double fftBin : {0.0, 373.0, 450.0}) {  // silence, 16.06 kHz, 19.4 kHz
    const auto samples = Sine(fftBin, fftBin == 0 ? 0.0 : 0.5, SpectrumWindowSize);
    uint8_t bytes[SpectrumBins];
    spectrum->Compute(samples.data(), bytes);
    EXPECT_TRUE(std::all_of(bytes, bytes + SpectrumBins, [](uint8_t b) { return b == 0; }))
        << fftBin;
  }
}

TEST(HostSpectrum, ReadsTheWindowEndingAtTheFrameAndKeepsTheSidesApart) {
  // A tone on the left only, in the first 2048 samples; silence after.
  std::vector<float> left = Sine(20, 0.5, 2048);
  left.resize(8192, 0.0f);
  FixedSource source(left, std::vector<float>(8192, 0.0f));
  SampleWindow window(source);
  ASSERT_TRUE(window.FillTo(8192).ok());
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum);

  OrvaluneAudioFrame frame{};
  spectrum->Fill(window, 2048, frame);  // samples 1024..2047: all tone
  EXPECT_EQ(frame.spectrum[0][20], 255);
  EXPECT_TRUE(std::all_of(frame.spectrum[1], frame.spectrum[1] + SpectrumBins,
                          [](uint8_t b) { return b == 0; }));

  // The frame is reused, so this also shows that Fill overwrites the 255 left by the call before.
  spectrum->Fill(window, 4096, frame);  // samples 3072..4095: silence
  EXPECT_TRUE(std::all_of(frame.spectrum[0], frame.spectrum[0] + SpectrumBins,
                          [](uint8_t b) { return b == 0; }));

  // Only samples 0 to 99 exist, at the faded end of the Hann window where the weight stays below a
  // tenth, so the test asks for some light and no exact byte.
  spectrum->Fill(window, 100, frame);  // reaches before the start: silence, then tone
  EXPECT_GT(frame.spectrum[0][20], 0);
}

TEST(HostSpectrum, RefusesRulesItCannotFollow) {
  struct Case {
    const char* what;
    SpectrumMapping mapping;
  };
  std::vector<Case> cases;
  // Starts each case from the default mapping and changes one field, so a refusal can only come
  // from that field.
  auto with = [&](const char* what, auto change) {
    SpectrumMapping mapping;
    change(mapping);
    cases.push_back({what, mapping});
  };
  with("window not a power of two", [](SpectrumMapping& m) { m.windowSize = 1000; });
  with("window below 512", [](SpectrumMapping& m) { m.windowSize = 256; });
  with("fewer FFT bins than bytes", [](SpectrumMapping& m) { m.topHz = 8000.0f; });
  with("above half the sample rate", [](SpectrumMapping& m) { m.topHz = 30000.0f; });
  with("warp below 1", [](SpectrumMapping& m) { m.warp = 0.5f; });
  with("no gain", [](SpectrumMapping& m) { m.gain = 0.0f; });
  with("no power", [](SpectrumMapping& m) { m.exponent = 0.0f; });
  with("not a number", [](SpectrumMapping& m) { m.tilt = std::nanf(""); });
  for (const Case& c : cases) EXPECT_FALSE(HostSpectrum::Create(c.mapping)) << c.what;

  // The limits themselves are accepted: the smallest window, a top at exactly half of 44100 Hz,
  // and a warp of 1, which spaces the bytes evenly so that byte 200 is FFT bin 200.
  SpectrumMapping narrow;  // 512 samples over the whole band: 256 FFT bins, one per byte
  narrow.windowSize = 512;
  narrow.topHz = 22050.0f;
  narrow.warp = 1.0f;
  auto spectrum = HostSpectrum::Create(narrow);
  ASSERT_TRUE(spectrum);
  EXPECT_EQ(spectrum->FirstFftBin(200), 200);
  EXPECT_EQ(spectrum->EndFftBin(255), 256);
}

}  // namespace
}  // namespace orvalune::player
