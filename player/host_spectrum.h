// The host's half of the plug-in contract: the two channels of 256 spectrum
// bytes handed over with every frame.
//
// For each channel the 512 samples that end at the frame's time are
// windowed (Hann), transformed with FFmpeg's real FFT and the magnitudes of
// bins 0..255 (0 Hz to just under 22.05 kHz, 86 Hz apart) mapped to bytes by
// SpectrumByte.  Channel 0 is the left side, channel 1 the right.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "orvalune_plugin.h"
#include "result.h"
#include "sample_source.h"

struct AVTXContext;

namespace orvalune::player {

inline constexpr int SpectrumWindowSize = 512;
inline constexpr int SpectrumBins = 256;

// How magnitudes become bytes: byte = min(255, trunc(gain x magnitude ^
// exponent)).  The player always uses the default; the coverage tool can try
// others when the rule is re-measured.
struct SpectrumMapping {
  float exponent = 1.0f;
  float gain = 2000.0f;
};

// The byte for one bin.  magnitude is the bin's amplitude relative to a
// full-scale sine (a sine of peak 1.0 centred on a bin reads 1.0 there).
// The rule and the measurements behind it are in the README.
uint8_t SpectrumByte(float magnitude, const SpectrumMapping& mapping = {});

class HostSpectrum {
 public:
  static Result<HostSpectrum> Create(const SpectrumMapping& mapping = {});

  // samples: the window's 512 samples, oldest first.  Writes 256 bytes.
  void Compute(const float* samples, uint8_t* bytes);

  // Both channels of the frame whose time is sample position end.
  void Fill(const SampleWindow& audio, int64_t end, OrvaluneAudioFrame& frame);

 private:
  struct TxFreer {
    void operator()(AVTXContext* context) const;
  };
  struct BufferFreer {
    void operator()(float* buffer) const;
  };
  using TxFunction = void (*)(AVTXContext*, void*, void*, ptrdiff_t);

  HostSpectrum() = default;

  SpectrumMapping mapping_;
  std::unique_ptr<AVTXContext, TxFreer> context_;
  TxFunction transform_ = nullptr;
  std::array<float, SpectrumWindowSize> window_{};
  // FFmpeg's transforms want buffers aligned for the CPU's vector unit.
  std::unique_ptr<float, BufferFreer> input_, output_;
};

}  // namespace orvalune::player
