// The forward real FFT behind web/fft/libavutil/tx.h: an iterative radix-2
// complex FFT of the real input, in double, its n / 2 + 1 lower bins
// rounded to float.  The host spectrum needs no more of FFmpeg's transforms.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "ffmpeg_error.h"

extern "C" {
#include "libavutil/mem.h"
#include "libavutil/tx.h"
}

struct AVTXContext {
  int size;
  float scale;
  std::vector<std::complex<double>> twiddles;  // exp(-2 pi i k / size), k < size / 2
  std::vector<std::complex<double>> work;
};

namespace {

void RealForward(AVTXContext* context, void* out, void* in, ptrdiff_t /*stride*/) {
  const int n = context->size;
  const float* input = static_cast<const float*>(in);
  std::vector<std::complex<double>>& a = context->work;
  // Bit-reversed order, then butterflies of growing length.
  for (int i = 0, j = 0; i < n; ++i) {
    a[j] = input[i];
    for (int bit = n >> 1; (j ^= bit) < bit; bit >>= 1) {
    }
  }
  for (int length = 2; length <= n; length <<= 1) {
    const int step = n / length;
    for (int start = 0; start < n; start += length) {
      for (int k = 0; k < length / 2; ++k) {
        const std::complex<double> t = context->twiddles[k * step] * a[start + k + length / 2];
        a[start + k + length / 2] = a[start + k] - t;
        a[start + k] += t;
      }
    }
  }
  float* bins = static_cast<float*>(out);
  for (int k = 0; k <= n / 2; ++k) {
    bins[2 * k] = static_cast<float>(a[k].real() * context->scale);
    bins[2 * k + 1] = static_cast<float>(a[k].imag() * context->scale);
  }
}

}  // namespace

extern "C" int av_tx_init(AVTXContext** ctx, av_tx_fn* tx, enum AVTXType type, int inv, int len,
                          const void* scale, uint64_t /*flags*/) {
  if (type != AV_TX_FLOAT_RDFT || inv != 0 || len < 2 || (len & (len - 1)) != 0) return -22;
  auto* context = new (std::nothrow) AVTXContext{len, *static_cast<const float*>(scale), {}, {}};
  if (context == nullptr) return -12;
  context->twiddles.resize(len / 2);
  for (int k = 0; k < len / 2; ++k) {
    context->twiddles[k] = std::polar(1.0, -2.0 * std::numbers::pi * k / len);
  }
  context->work.resize(len);
  *ctx = context;
  *tx = &RealForward;
  return 0;
}

extern "C" void av_tx_uninit(AVTXContext** ctx) {
  delete *ctx;
  *ctx = nullptr;
}

extern "C" void* av_malloc(size_t size) { return std::malloc(size); }
extern "C" void av_free(void* ptr) { std::free(ptr); }

namespace orvalune::player {

std::string FfmpegErrorText(int code) {
  return code == -12 ? "out of memory" : "invalid argument (" + std::to_string(code) + ")";
}

}  // namespace orvalune::player
