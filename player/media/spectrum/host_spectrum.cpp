#include "media/spectrum/host_spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

// The transform is scalar code on std::complex; Eigen's own vector code is
// not used (and its x86 headers do not build for WebAssembly).
#define EIGEN_DONT_VECTORIZE
#include <unsupported/Eigen/FFT>

namespace orvalune::player {

namespace {

// x ^ power; the powers a rule is likely to use go through the square
// root, which every platform rounds alike.
double Power(double x, double power) {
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
  return mapping.gain * Power((bin + 8) / 16.0, -static_cast<double>(mapping.tilt));
}

uint8_t ByteOf(float magnitude, double binGain, float exponent) {
  if (!(magnitude > 0.0f)) return 0;
  const double value = binGain * Power(magnitude, exponent);
  return value >= 255.0 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

uint8_t SpectrumByte(float magnitude, int bin, const SpectrumMapping& mapping) {
  return ByteOf(magnitude, BinGain(bin, mapping), mapping.exponent);
}

// The same source runs natively and in the web page, and must give the same
// bytes on both.  The transform is the complex one over the whole window:
// its twiddles are double cosines and sines rounded to float, on which the
// C libraries of both agree.  Eigen's real-input shortcut would halve the
// work, but it takes its own twiddles from the float cosine and sine, which
// glibc and emscripten's libc round differently for some angles.
struct HostSpectrum::Transform {
  Eigen::FFT<float> fft;
  std::vector<std::complex<float>> input, output;
};

void HostSpectrum::TransformFreer::operator()(Transform* transform) const { delete transform; }

Result<HostSpectrum> HostSpectrum::Create(const SpectrumMapping& mapping) {
  const int size = mapping.windowSize;
  if (size < 512 || size > 65536 || !std::has_single_bit(static_cast<unsigned>(size))) {
    return Error{"the spectrum's window must be a power of two from 512 to 65536 samples"};
  }
  // FFT bins up to the top edge; every byte needs one of its own.
  const double top = static_cast<double>(mapping.topHz) * size / SampleRate;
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
    const double edge =
        mapping.warp == 1.0f ? top * u : bin + (top - SpectrumBins) * std::pow(u, mapping.warp);
    spectrum.edges_[bin] = std::min(size / 2, static_cast<int>(edge + 1e-9));
  }
  spectrum.transform_.reset(new Transform{
      {}, std::vector<std::complex<float>>(size), std::vector<std::complex<float>>(size)});
  // The first transform makes the FFT's plan: here rather than in a frame.
  Transform& transform = *spectrum.transform_;
  transform.fft.fwd(transform.output.data(), transform.input.data(), size);
  spectrum.window_.resize(size);
  spectrum.samples_.resize(size);
  for (int i = 0; i < size; ++i) {
    spectrum.window_[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / size));
  }
  return spectrum;
}

void HostSpectrum::Compute(const float* samples, uint8_t* bytes) {
  const int size = mapping_.windowSize;
  Transform& transform = *transform_;
  for (int i = 0; i < size; ++i) transform.input[i] = samples[i] * window_[i];
  transform.fft.fwd(transform.output.data(), transform.input.data(), size);
  // A periodic Hann window sums to half its length, and a sine of peak A
  // centred on a bin gives a bin of A x sum / 2; this makes that A.
  const float scale = 4.0f / static_cast<float>(size);
  const std::complex<float>* bins = transform.output.data();
  for (int bin = 0; bin < SpectrumBins; ++bin) {
    float loudest = 0.0f;
    for (int k = FirstFftBin(bin); k < EndFftBin(bin); ++k) {
      const float re = bins[k].real(), im = bins[k].imag();
      loudest = std::max(loudest, re * re + im * im);
    }
    bytes[bin] = ByteOf(std::sqrt(loudest) * scale, binGains_[bin], mapping_.exponent);
  }
}

void HostSpectrum::Fill(const SampleWindow& audio, int64_t end, OrvaluneAudioFrame& frame) {
  const int size = mapping_.windowSize;
  for (int channel = 0; channel < 2; ++channel) {
    audio.Copy(channel, end - size, samples_.data(), samples_.size());
    Compute(samples_.data(), frame.spectrum[channel]);
  }
}

}  // namespace orvalune::player
