/*
 * Turns the newest 512 samples of a channel into 256 spectrum bytes. Create allocates the FFT
 * context and buffers and fills the Hann table once; Compute then windows the samples, transforms
 * them and maps each bin's magnitude to a byte, and Fill does so for both channels of a frame.
 * Compute works in the object's own buffers, so two calls on one object must not overlap.
 */
#include "host_spectrum.h"

#include <cmath>
#include <numbers>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "ffmpeg_error.h"

namespace orvalune::player {

namespace {

// A periodic Hann window sums to half its length, and a sine of peak A
// centred on a bin gives a bin of A x sum / 2; this makes that A.
constexpr float MagnitudeScale = 4.0f / SpectrumWindowSize;

}  // namespace

uint8_t SpectrumByte(float magnitude, const SpectrumMapping& mapping) {
  // The negated test also sends NaN to 0, which a plain "<= 0" would let through.
  if (!(magnitude > 0.0f)) return 0;
  const float value = mapping.exponent == 0.5f
                          ? mapping.gain * std::sqrt(magnitude)
                          : mapping.gain * std::pow(magnitude, mapping.exponent);
  // Clamped before the cast, because converting a float too large for uint8_t is undefined. With
  // the default gain of 2000, magnitude 0.05 gives 100 and 0.13 gives 260, so 255.
  return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

void HostSpectrum::TxFreer::operator()(AVTXContext* context) const { av_tx_uninit(&context); }
void HostSpectrum::BufferFreer::operator()(float* buffer) const { av_free(buffer); }

Result<HostSpectrum> HostSpectrum::Create(const SpectrumMapping& mapping) {
  HostSpectrum spectrum;
  spectrum.mapping_ = mapping;
  AVTXContext* context = nullptr;
  av_tx_fn transform = nullptr;
  const float scale = 1.0f;
  const int result =
      av_tx_init(&context, &transform, AV_TX_FLOAT_RDFT, 0, SpectrumWindowSize, &scale, 0);
  if (result < 0) return Error{"cannot set up the spectrum's FFT: " + FfmpegErrorText(result)};
  spectrum.context_.reset(context);
  spectrum.transform_ = transform;
  spectrum.input_.reset(static_cast<float*>(av_malloc(SpectrumWindowSize * sizeof(float))));
  // n/2 + 1 complex values.
  spectrum.output_.reset(static_cast<float*>(av_malloc((SpectrumWindowSize + 2) * sizeof(float))));
  if (!spectrum.input_ || !spectrum.output_) return Error{"out of memory"};
  for (int i = 0; i < SpectrumWindowSize; ++i) {
    spectrum.window_[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / SpectrumWindowSize));
  }
  return spectrum;
}

void HostSpectrum::Compute(const float* samples, uint8_t* bytes) {
  float* input = input_.get();
  for (int i = 0; i < SpectrumWindowSize; ++i) input[i] = samples[i] * window_[i];
  transform_(context_.get(), output_.get(), input, sizeof(float));
  const float* bins = output_.get();
  for (int bin = 0; bin < SpectrumBins; ++bin) {
    // The output holds real and imaginary parts in turn, so bin 3 is at 6 and 7. The last complex
    // value, bin 256, is left out.
    const float re = bins[2 * bin], im = bins[2 * bin + 1];
    bytes[bin] = SpectrumByte(std::sqrt(re * re + im * im) * MagnitudeScale, mapping_);
  }
}

void HostSpectrum::Fill(const SampleWindow& audio, int64_t end, OrvaluneAudioFrame& frame) {
  std::array<float, SpectrumWindowSize> samples;
  for (int channel = 0; channel < 2; ++channel) {
    audio.Copy(channel, end - SpectrumWindowSize, samples.data(), samples.size());
    Compute(samples.data(), frame.spectrum[channel]);
  }
}

}  // namespace orvalune::player
