/*
 * Turns the samples before a frame's time into spectrum bytes for each stereo channel. Create
 * validates the mapping and prepares what stays constant: per-byte gains, FFT bin edges, the
 * window and the transform. Fill then copies each channel and has Compute window it, transform it
 * and reduce each group of FFT bins to its loudest. The work buffers are shared between calls, so
 * one object must not be used by two threads at once.
 */
#include "host_spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "ffmpeg_error.h"

namespace orvalune::player {

namespace {

// x ^ power; the powers a rule is likely to use go through the square
// root, which every platform rounds alike.
double Power(double x, double power) {
  // The exact comparisons work for powers that come from a float, since each value listed is exact
  // in binary.
  if (power == 1.0) return x;
  if (power == 0.0) return 1.0;
  if (power == 0.5) return std::sqrt(x);
  if (power == -0.5) return 1.0 / std::sqrt(x);
  if (power == -1.0) return 1.0 / x;
  if (power == 0.25) return std::sqrt(std::sqrt(x));
  if (power == -0.25) return 1.0 / std::sqrt(std::sqrt(x));
  if (power == 1.25) return x * std::sqrt(std::sqrt(x));
  if (power == 1.5) return x * std::sqrt(x);
  return std::pow(x, power);
}

// The factor before the power of the magnitude in bin.
double BinGain(int bin, const SpectrumMapping& mapping) {
  // The offset of 8 keeps the base above zero at bin 0. Bin 8 gives 1 and keeps the plain gain; at
  // bin 248 the base is 16, so a tilt of 0.5 quarters it.
  return mapping.gain * Power((bin + 8) / 16.0, -static_cast<double>(mapping.tilt));
}

uint8_t ByteOf(float magnitude, double binGain, float exponent) {
  // Written as a negation so that NaN gives 0 as well as silence.
  if (!(magnitude > 0.0f)) return 0;
  const double value = binGain * Power(magnitude, exponent);
  // The limit is tested before the cast, which is undefined for values a byte cannot hold. With a
  // gain of 2000 and exponent 1, magnitude 0.125 gives 250 and 0.25 gives 255.
  return value >= 255.0 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

uint8_t SpectrumByte(float magnitude, int bin, const SpectrumMapping& mapping) {
  return ByteOf(magnitude, BinGain(bin, mapping), mapping.exponent);
}

void HostSpectrum::TxFreer::operator()(AVTXContext* context) const { av_tx_uninit(&context); }
void HostSpectrum::BufferFreer::operator()(float* buffer) const { av_free(buffer); }

Result<HostSpectrum> HostSpectrum::Create(const SpectrumMapping& mapping) {
  const int size = mapping.windowSize;
  if (size < 512 || size > 65536 || !std::has_single_bit(static_cast<unsigned>(size))) {
    return Error{"the spectrum's window must be a power of two from 512 to 65536 samples"};
  }
  // FFT bins up to the top edge; every byte needs one of its own.
  const double top = static_cast<double>(mapping.topHz) * size / SampleRate;
  // A 512-sample window has just 256 bins below half the sample rate, so there top must be 256.
  // Here and below the negated form also rejects NaN.
  if (!(top >= SpectrumBins - 1e-6 && top <= size / 2 + 1e-6)) {
    return Error{"the spectrum's top frequency must leave every bin an FFT bin of its own"};
  }
  if (!(mapping.warp >= 1.0f && mapping.warp <= 8.0f) || !(mapping.gain > 0.0f) ||
      !(mapping.exponent > 0.0f && mapping.exponent <= 2.0f) ||
      !(mapping.tilt >= -2.0f && mapping.tilt <= 2.0f)) {
    return Error{"the spectrum's amplitude rule is out of range"};
  }

  HostSpectrum spectrum;
  spectrum.mapping_ = mapping;
  for (int bin = 0; bin < SpectrumBins; ++bin) spectrum.binGains_[bin] = BinGain(bin, mapping);
  for (int bin = 0; bin <= SpectrumBins; ++bin) {
    const double u = static_cast<double>(bin) / SpectrumBins;
    // With a warp, the term bin moves one FFT bin per byte and the rest widens the groups towards
    // the top. For top 1024 and warp 2, byte 128 starts at 128 + 768 x 0.25 = 320. The 1e-9 keeps
    // a whole number that came out slightly low from being truncated to the one below.
    const double edge =
        mapping.warp == 1.0f ? top * u : bin + (top - SpectrumBins) * std::pow(u, mapping.warp);
    spectrum.edges_[bin] = std::min(size / 2, static_cast<int>(edge + 1e-9));
  }
  AVTXContext* context = nullptr;
  av_tx_fn transform = nullptr;
  const float scale = 1.0f;
  const int result = av_tx_init(&context, &transform, AV_TX_FLOAT_RDFT, 0, size, &scale, 0);
  if (result < 0) return Error{"cannot set up the spectrum's FFT: " + FfmpegErrorText(result)};
  spectrum.context_.reset(context);
  spectrum.transform_ = transform;
  spectrum.input_.reset(static_cast<float*>(av_malloc(size * sizeof(float))));
  // n/2 + 1 complex values.
  spectrum.output_.reset(static_cast<float*>(av_malloc((size + 2) * sizeof(float))));
  if (!spectrum.input_ || !spectrum.output_) return Error{"out of memory"};
  spectrum.window_.resize(size);
  spectrum.samples_.resize(size);
  for (int i = 0; i < size; ++i) {
    // Dividing by size, not size - 1, makes the window periodic, which the scale in Compute relies
    // on.
    spectrum.window_[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / size));
  }
  return spectrum;
}

void HostSpectrum::Compute(const float* samples, uint8_t* bytes) {
  const int size = mapping_.windowSize;
  float* input = input_.get();
  for (int i = 0; i < size; ++i) input[i] = samples[i] * window_[i];
  transform_(context_.get(), output_.get(), input, sizeof(float));
  // A periodic Hann window sums to half its length, and a sine of peak A
  // centred on a bin gives a bin of A x sum / 2; this makes that A.
  const float scale = 4.0f / static_cast<float>(size);
  const float* bins = output_.get();
  for (int bin = 0; bin < SpectrumBins; ++bin) {
    float loudest = 0.0f;
    for (int k = FirstFftBin(bin); k < EndFftBin(bin); ++k) {
      const float re = bins[2 * k], im = bins[2 * k + 1];
      // Squares are compared, so one square root per byte is enough.
      loudest = std::max(loudest, re * re + im * im);
    }
    bytes[bin] = ByteOf(std::sqrt(loudest) * scale, binGains_[bin], mapping_.exponent);
  }
}

void HostSpectrum::Fill(const SampleWindow& audio, int64_t end, OrvaluneAudioFrame& frame) {
  const int size = mapping_.windowSize;
  for (int channel = 0; channel < 2; ++channel) {
    // The window ends at end, so its start is negative while end is less than size.
    audio.Copy(channel, end - size, samples_.data(), samples_.size());
    Compute(samples_.data(), frame.spectrum[channel]);
  }
}

}  // namespace orvalune::player
