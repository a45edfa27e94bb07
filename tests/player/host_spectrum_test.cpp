#include "host_spectrum.h"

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
  FixedSource(std::vector<float> left, std::vector<float> right)
      : left_(std::move(left)), right_(std::move(right)) {}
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

std::vector<float> Sine(double bin, double amplitude, size_t count) {
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * bin * i / SpectrumWindowSize));
  }
  return samples;
}

TEST(SpectrumByte, SilenceIsZeroFullScaleSaturatesAndOrderIsKept) {
  EXPECT_EQ(SpectrumByte(0.0f, 8), 0);
  EXPECT_EQ(SpectrumByte(-1.0f, 8), 0);
  EXPECT_EQ(SpectrumByte(1.0f, 8), 255);
  EXPECT_EQ(SpectrumByte(1e9f, 8), 255);
  uint8_t previous = 0;
  for (double db = -120.0; db <= 6.0; db += 0.25) {
    const uint8_t byte = SpectrumByte(static_cast<float>(std::pow(10.0, db / 20.0)), 8);
    ASSERT_GE(byte, previous) << db << " dB";
    previous = byte;
  }
}

TEST(SpectrumByte, LinearInAmplitudeFromSixtyFiveDecibelsDownToEighteen) {
  // The analyser tilts the bins by up to 16x to make up for music's fall
  // toward the treble, which assumes bytes proportional to amplitude.
  struct Anchor {
    double db;  // relative to a full-scale sine on the bin
    int byte;
  };
  for (const Anchor a : {Anchor{-80, 0}, Anchor{-65, 1}, Anchor{-60, 2}, Anchor{-39.5, 21},
                         Anchor{-20, 200}, Anchor{-18, 251}, Anchor{-17.8, 255}}) {
    EXPECT_EQ(SpectrumByte(static_cast<float>(std::pow(10.0, a.db / 20.0)), 8), a.byte) << a.db;
  }
}

TEST(HostSpectrum, ASineLightsItsOwnBin) {
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum) << spectrum.error().message;
  for (int bin : {3, 40, 128, 250}) {
    const auto samples = Sine(bin, 0.05, SpectrumWindowSize);
    uint8_t bytes[SpectrumBins];
    spectrum->Compute(samples.data(), bytes);
    const auto loudest = std::max_element(bytes, bytes + SpectrumBins) - bytes;
    EXPECT_EQ(loudest, bin);
    EXPECT_GT(bytes[bin], 0);
    // The Hann window keeps the energy within a bin or so either side.
    for (int other = 0; other < SpectrumBins; ++other) {
      if (std::abs(other - bin) > 2) {
        EXPECT_LE(bytes[other], bytes[bin] / 8) << bin << " " << other;
      }
    }
  }
}

TEST(HostSpectrum, ReadsTheWindowEndingAtTheFrameAndKeepsTheSidesApart) {
  // A tone on the left only, in the first 1024 samples; silence after.
  std::vector<float> left = Sine(20, 0.5, 1024);
  left.resize(4096, 0.0f);
  FixedSource source(left, std::vector<float>(4096, 0.0f));
  SampleWindow window(source);
  ASSERT_TRUE(window.FillTo(4096).ok());
  auto spectrum = HostSpectrum::Create();
  ASSERT_TRUE(spectrum);

  OrvaluneAudioFrame frame{};
  spectrum->Fill(window, 1024, frame);  // samples 512..1023: all tone
  EXPECT_GT(frame.spectrum[0][20], 100);
  EXPECT_TRUE(std::all_of(frame.spectrum[1], frame.spectrum[1] + SpectrumBins,
                          [](uint8_t b) { return b == 0; }));

  spectrum->Fill(window, 2048, frame);  // samples 1536..2047: silence
  EXPECT_TRUE(std::all_of(frame.spectrum[0], frame.spectrum[0] + SpectrumBins,
                          [](uint8_t b) { return b == 0; }));

  spectrum->Fill(window, 100, frame);  // reaches before the start: silence, then tone
  EXPECT_GT(frame.spectrum[0][20], 0);
}

}  // namespace
}  // namespace orvalune::player
