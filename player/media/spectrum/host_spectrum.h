// The host's half of the plug-in contract: the two channels of 256 spectrum
// bytes handed over with every frame.
//
// For each channel the samples that end at the frame's time are windowed
// (Hann) and transformed with Eigen's FFT; each of the 256 bytes is
// the loudest FFT bin of its frequency range, mapped to a byte by
// SpectrumByte.  Channel 0 is the left side, channel 1 the right.  The rule
// is stateless: the same samples always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.h"
#include "media/input/sample_source.h"
#include "orvalune_plugin.h"

namespace orvalune::player {

inline constexpr int SpectrumBins = 256;

// How samples become bytes.  The player always uses the default; the
// coverage tool tries others when the rule is measured again.
//
// The default, chosen on hours of real recordings (docs/host-spectrum.md):
// 1,024 samples (23 ms); bins 0..255 over 0 Hz to 16 kHz, one FFT bin of
// 43 Hz each up to bin 22 (1 kHz) and two at the top; bytes that grow as
// the magnitude to the power 1.25, lifted toward the treble by up to 2x, so
// that one count is 53 dB below full scale at bin 0 and 59 dB below at bin
// 255, and 255 is reached 15 to 21 dB below.
struct SpectrumMapping {
  // Samples per transform, a power of two from 512 up.
  int windowSize = 1024;
  // The upper edge of bin 255 in Hz, at most half the sample rate.
  float topHz = 16000.0f;
  // How the bins spread over 0..topHz: 1 spaces them evenly; above 1 the
  // low bins are one FFT bin wide each and the widths grow toward the top
  // as (bin / 256) ^ warp.
  float warp = 2.0f;
  // byte = min(255, trunc(gain x ((bin + 8) / 16) ^ -tilt x magnitude ^ exponent)).
  float exponent = 1.25f;
  float gain = 2500.0f;
  float tilt = -0.25f;
};

// The samples every frame's spectrum reads: the frame loops keep this many
// before each frame's time.
inline constexpr int SpectrumWindowSize = SpectrumMapping{}.windowSize;

// The byte for one bin.  magnitude is the bin's amplitude relative to a
// full-scale sine (a sine of peak 1.0 centred on an FFT bin reads 1.0 there).
// The rule and the measurements behind it are in docs/host-spectrum.md.
uint8_t SpectrumByte(float magnitude, int bin, const SpectrumMapping& mapping = {});

class HostSpectrum {
 public:
  // Fails on a mapping outside the ranges above.
  static Result<HostSpectrum> Create(const SpectrumMapping& mapping = {});

  // The samples Compute reads and Fill takes before the frame's time.
  int windowSize() const { return mapping_.windowSize; }
  // The FFT bins byte bin reads: first, first + 1, ... below end.
  int FirstFftBin(int bin) const { return edges_[bin]; }
  int EndFftBin(int bin) const { return std::max(edges_[bin] + 1, edges_[bin + 1]); }

  // samples: windowSize() samples, oldest first.  Writes 256 bytes.
  void Compute(const float* samples, uint8_t* bytes);

  // Both channels of the frame whose time is sample position end.
  void Fill(const SampleWindow& audio, int64_t end, OrvaluneAudioFrame& frame);

 private:
  // The FFT and its buffers (in host_spectrum.cpp, which alone sees Eigen).
  struct Transform;
  struct TransformFreer {
    void operator()(Transform* transform) const;
  };

  HostSpectrum() = default;

  SpectrumMapping mapping_;
  std::unique_ptr<Transform, TransformFreer> transform_;
  std::vector<float> window_, samples_;
  std::array<int, SpectrumBins + 1> edges_{};
  std::array<double, SpectrumBins> binGains_{};
};

}  // namespace orvalune::player
