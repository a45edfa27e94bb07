// The player's conversion of a frame into the video's picture, at 720p and
// 1080p: the packed path it uses now, swscale's general path and the careful
// bicubic one it used before, each with its distance (PSNR, in dB, over the
// three planes) from the exact BT.709 conversion of the same frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "media/encoding/frame_converter.h"
#include "media/ffmpeg_handles.h"

namespace orvalune::player {
namespace {

// Thin coloured lines and soft glows on black, drawn additively, as the
// visualiser's frames look.
std::vector<uint32_t> LinesOnBlack(int width, int height) {
  // Sums stay in float so that overlapping strokes can pass 255 and are clamped just once, when
  // the pixels are packed.
  std::vector<float> rgb(static_cast<size_t>(width) * height * 3, 0.0f);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 give a value in [0, 1) that a float holds exactly. The seed is
    // fixed, so each run with the same size draws the same picture, as long as the order of calls
    // to next stays the same.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  auto add = [&](int x, int y, float weight, const float color[3]) {
    // Needed because a stroke's lower half can land on row height, and glows near a border spill
    // over it.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    for (int c = 0; c < 3; ++c) p[c] += weight * color[c];
  };
  for (int line = 0; line < 300; ++line) {
    const float color[3] = {255 * next(), 255 * next(), 255 * next()};
    const float x0 = width * next(), y0 = height * next();
    const float x1 = width * next(), y1 = height * next();
    // The added 1 keeps the division by steps valid for a line of no length and holds each step
    // below one pixel.
    const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      // Each sample is split between two rows by its fraction: y = 10.25 gives 0.375 of the colour
      // to row 10 and 0.125 to row 11.
      const float fy = y - iy;
      add(ix, iy, 0.5f * (1 - fy), color);
      add(ix, iy + 1, 0.5f * fy, color);
    }
  }
  for (int glow = 0; glow < 12; ++glow) {
    const float color[3] = {200 * next(), 200 * next(), 200 * next()};
    const int cx = static_cast<int>(width * next()), cy = static_cast<int>(height * next());
    const int radius = height / 12;
    for (int y = -radius; y <= radius; ++y) {
      for (int x = -radius; x <= radius; ++x) {
        const float d = std::hypot(static_cast<float>(x), static_cast<float>(y)) / radius;
        // The squared falloff reaches zero at the rim, so a glow has no visible edge; halfway out
        // it adds a quarter of the colour.
        if (d < 1.0f) add(cx + x, cy + y, (1 - d) * (1 - d), color);
      }
    }
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    auto byte = [&](int c) {
      // Only the upper bound needs a clamp, since every contribution is zero or more.
      return static_cast<uint32_t>(std::min(255.0f, std::round(rgb[i * 3 + c])));
    };
    pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return pixels;
}

// Squared error of picture against the exact conversion: Y from each pixel,
// Cb and Cr from the mean of each 2x2 block (yuv420p), in limited range.
double SquaredErrorFromExact(const std::vector<uint32_t>& pixels, int width, int height,
                             const AVFrame* picture, double& samples) {
  double error = 0.0;
  samples = 0.0;
  auto channels = [&](int x, int y, double& r, double& g, double& b) {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    r = (p >> 16 & 255) / 255.0;
    g = (p >> 8 & 255) / 255.0;
    b = (p & 255) / 255.0;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double r, g, b;
      channels(x, y, r, g, b);
      // Black gives 16 and white 235. The value is left unrounded, so rounding to bytes in the
      // picture also counts as error.
      const double luma = 16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b);
      // Rows are stepped by linesize, which may be larger than the width because of padding.
      const double d = picture->data[0][y * picture->linesize[0] + x] - luma;
      error += d * d;
      samples += 1;
    }
  }
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      double cb = 128, cr = 128;
      for (int k = 0; k < 4; ++k) {
        double r, g, b;
        // k walks the block row by row: k = 3 reads (2x + 1, 2y + 1).
        channels(2 * x + k % 2, 2 * y + k / 2, r, g, b);
        const double e = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        // 1.8556 is 2 * (1 - 0.0722), which scales b - e to ±0.5. A block of pure blue thus
        // reaches 128 + 112 = 240. The 4 takes the mean.
        cb += 224 * (b - e) / 1.8556 / 4;
        cr += 224 * (r - e) / 1.5748 / 4;
      }
      const double dcb = picture->data[1][y * picture->linesize[1] + x] - cb;
      const double dcr = picture->data[2][y * picture->linesize[2] + x] - cr;
      error += dcb * dcb + dcr * dcr;
      samples += 2;
    }
  }
  return error;
}

void Convert(benchmark::State& state, ConversionPath path) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = LinesOnBlack(width, height);
  auto converter = FrameConverter::Open(width, height, AV_PIX_FMT_YUV420P, path);
  Frame picture(av_frame_alloc());
  if (!converter || !picture) {
    state.SkipWithError("cannot set up the conversion");
    return;
  }
  // av_frame_get_buffer reads the format and size from the frame, so they must be set before it is
  // called.
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  if (av_frame_get_buffer(picture.get(), 0) < 0) {
    state.SkipWithError("cannot allocate the picture");
    return;
  }
  for (auto _ : state) {
    if (!converter->Convert(pixels, picture.get())) {
      state.SkipWithError("conversion failed");
      return;
    }
    benchmark::ClobberMemory();
  }
  // Scoring runs after the timed loop, on the picture left by the last iteration.
  double samples = 0.0;
  const double error = SquaredErrorFromExact(pixels, width, height, picture.get(), samples);
  // Error over samples is the mean squared error across all three planes together; a mean of 1
  // gives about 48.1 dB.
  state.counters["psnr_vs_exact_dB"] = 10 * std::log10(255.0 * 255.0 * samples / error);
}

void BM_ConvertFrame(benchmark::State& state) { Convert(state, ConversionPath::Packed24); }
void BM_ConvertFrameGeneralPath(benchmark::State& state) {
  Convert(state, ConversionPath::General);
}
void BM_ConvertFrameBicubicBefore(benchmark::State& state) {
  Convert(state, ConversionPath::CarefulBefore);
}

// Starts with an arrow so that it chains onto the BENCHMARK registration; each Args pair is width
// then height, the order in which Convert reads the ranges.
#define CONVERSION_SIZES ->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ConvertFrame) CONVERSION_SIZES;
BENCHMARK(BM_ConvertFrameGeneralPath) CONVERSION_SIZES;
BENCHMARK(BM_ConvertFrameBicubicBefore) CONVERSION_SIZES;

}  // namespace
}  // namespace orvalune::player
