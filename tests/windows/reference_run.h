// One fixed run of the plug-in that a Windows host and a Linux host both
// perform, so that their frames can be compared pixel for pixel: the same
// synthetic spectrum, the same virtual clock, the same frame and pitch.
// Plain C++ that both compilers build.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvalune_plugin.h"

namespace reference_run {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Pitch = Width + 24;  // the padding must survive every frame
constexpr int Frames = 400;
constexpr uint32_t Canary = 0xC0FFEE11u;

struct FrameSize {
  int width, height, pitch;
};

// Every fortieth frame is large enough to be drawn band by band.
constexpr FrameSize Large{1920, 1080, 1920 + 24};
inline FrameSize SizeOf(int frame) {
  return frame % 40 == 39 ? Large : FrameSize{Width, Height, Pitch};
}

// The virtual millisecond counter: 60 frames per second, 16, 17, 17, ...
struct VirtualClock {
  uint32_t now = 1;
  int frame = 0;
  void Advance() { now += (frame++ % 3 == 0) ? 16u : 17u; }
};

// A spectrum that changes character every couple of seconds: falling bass
// slope, drifting partials, a beat, one side louder than the other, quiet
// stretches; integer arithmetic only, so both hosts fill identical bytes.
inline void FillSpectrum(OrvaluneAudioFrame& audio, int frame) {
  uint32_t noise = 2463534242u + static_cast<uint32_t>(frame) * 747796405u;
  const int section = (frame / 90) % 5;
  const bool beat = frame % 30 < 4;
  for (int ch = 0; ch < 2; ++ch) {
    for (int bin = 0; bin < 256; ++bin) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      int v = 0;
      if (section != 4) {
        v = 160 - bin * (section == 1 ? 1 : 2) / 3;
        const int centre = 20 + (frame * (ch + 1) + 37 * section) % 180;
        const int distance = bin > centre ? bin - centre : centre - bin;
        if (distance < 6) v += 90 - 15 * distance;
        if (beat && bin < 24) v += 80;
        if (section == 2 && ch == 0) v /= 3;
        if (section == 3) v = v / 2 + static_cast<int>(noise % 60);
        v += static_cast<int>(noise % 12);
      }
      audio.spectrum[ch][bin] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

inline uint64_t HashVisible(const std::vector<uint32_t>& pixels, FrameSize size) {
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      hash = (hash ^ pixels[static_cast<size_t>(y) * size.pitch + x]) * 1099511628211ull;
    }
  }
  return hash;
}

// Runs the frames, printing one hash per frame and a summary; returns the
// number of failed checks.  The clock must already be the virtual one.
inline int Run(const OrvaluneModuleInfo& module, VirtualClock& clock) {
  int failures = 0;
  std::vector<uint32_t> pixels(static_cast<size_t>(Large.pitch) * Large.height, Canary);
  OrvaluneAudioFrame audio;
  std::memset(&audio, 0, sizeof audio);
  int lit = 0;
  module.initialize();
  for (int frame = 0; frame < Frames; ++frame) {
    const FrameSize size = SizeOf(frame);
    // The padding of one layout is the visible part of another.
    if (frame > 0 && SizeOf(frame - 1).pitch != size.pitch) {
      std::fill(pixels.begin(), pixels.end(), Canary);
    }
    FillSpectrum(audio, frame);
    audio.timeMs = clock.now;
    if (module.render(pixels.data(), size.width, size.height, size.pitch, &audio) != 1) {
      std::printf("frame %d: Render did not return 1\n", frame);
      ++failures;
    }
    bool any = false;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.pitch; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * size.pitch + x];
        if (x >= size.width && p != Canary) {
          std::printf("frame %d: padding pixel (%d, %d) overwritten\n", frame, x, y);
          return failures + 1;
        }
        if (x < size.width && p != 0) any = true;
      }
    }
    lit += any ? 1 : 0;
    std::printf("frame %d %016llx\n", frame,
                static_cast<unsigned long long>(HashVisible(pixels, size)));
    clock.Advance();
  }
  std::printf("frames with light: %d of %d\n", lit, Frames);
  // The first frames after start-up may still be dark; most must not be.
  if (lit < Frames / 2) {
    std::printf("too many black frames\n");
    ++failures;
  }
  return failures;
}

}  // namespace reference_run
