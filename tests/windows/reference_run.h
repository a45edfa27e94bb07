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

// ---------------------------------------------------------------------------
// Frozen frames: fixed runs whose every frame's CRC is kept in tests/ref/,
// one file per run, so that a change to any frame is seen.  Each run needs
// a freshly loaded library, as the library's state lives as long as it is
// loaded.

enum class Spectrum { Tones, Silence, Noise, Pan, Sweep };
enum class Clock { Steady60, Steady30, Alternating, Stall };

struct FrozenRun {
  const char* name;
  Spectrum spectrum;
  Clock clock;
  FrameSize size;
  int frames;
};

// Each spectrum and each clock at least once, on a small frame, on one of
// odd sizes whose pitch has padding, and on one large enough to be drawn
// band by band.
constexpr FrozenRun FrozenRuns[] = {
    {"tones-320x240", Spectrum::Tones, Clock::Steady60, {320, 240, 320}, 3000},
    {"silence-320x240", Spectrum::Silence, Clock::Steady60, {320, 240, 320}, 1000},
    {"noise-320x240-30fps", Spectrum::Noise, Clock::Steady30, {320, 240, 320}, 2000},
    {"pan-320x240-15-17ms", Spectrum::Pan, Clock::Alternating, {320, 240, 320}, 2000},
    {"sweep-320x240-stalls", Spectrum::Sweep, Clock::Stall, {320, 240, 320}, 2000},
    {"tones-641x479-padded", Spectrum::Tones, Clock::Steady60, {641, 479, 641 + 13}, 1500},
    {"sweep-1920x1080", Spectrum::Sweep, Clock::Steady60, {1920, 1080, 1920}, 300},
};

// Milliseconds from frame to frame + 1.
inline uint32_t FrameStep(Clock clock, int frame) {
  switch (clock) {
    case Clock::Steady60:
      return frame % 3 == 0 ? 16u : 17u;
    case Clock::Steady30:
      return frame % 2 == 0 ? 33u : 34u;
    case Clock::Alternating:
      return frame % 2 == 0 ? 15u : 17u;
    case Clock::Stall:
      // A stall of 1.25 s twice, the second once the tick count has
      // settled again.
      return frame == 500 || frame == 1300 ? 1250u : (frame % 3 == 0 ? 16u : 17u);
  }
  return 16u;
}

// xorshift32, for the spectra's noise.
inline uint32_t NextNoise(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

inline uint8_t Byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Integer arithmetic only, so both hosts fill identical bytes.
inline void FillFrozenSpectrum(OrvaluneAudioFrame& audio, Spectrum spectrum, int frame) {
  uint32_t noise = 2891336453u + static_cast<uint32_t>(frame) * 1103515245u;
  switch (spectrum) {
    case Spectrum::Tones:
      FillSpectrum(audio, frame);
      return;
    case Spectrum::Silence:
      std::memset(audio.spectrum, 0, sizeof audio.spectrum);
      return;
    case Spectrum::Noise:
      // White noise of a level that swells and fades over four seconds.
      for (int ch = 0; ch < 2; ++ch) {
        for (int bin = 0; bin < 256; ++bin) {
          const int level = 40 + (frame % 240 < 120 ? frame % 240 : 240 - frame % 240);
          audio.spectrum[ch][bin] = Byte(static_cast<int>(NextNoise(noise) % (level + 1)));
        }
      }
      return;
    case Spectrum::Pan:
      // A steady chord whose balance moves from the left channel to the
      // right and back over five seconds, with a kick every half second.
      for (int bin = 0; bin < 256; ++bin) {
        int v = 120 - bin / 3;
        for (const int partial : {18, 45, 72, 126}) {
          const int distance = bin > partial ? bin - partial : partial - bin;
          if (distance < 4) v += 70 - 15 * distance;
        }
        if (frame % 30 < 3 && bin < 16) v += 90;
        v += static_cast<int>(NextNoise(noise) % 10);
        const int pan = frame % 300 < 150 ? frame % 300 : 300 - frame % 300;  // 0..150
        audio.spectrum[0][bin] = Byte(v * (150 - pan) / 150);
        audio.spectrum[1][bin] = Byte(v * pan / 150);
      }
      return;
    case Spectrum::Sweep:
      // A tone gliding up through the spectrum over three seconds with two
      // overtones, over a soft floor, and a bass drum on every beat.
      for (int ch = 0; ch < 2; ++ch) {
        const int tone = 4 + (frame * 2 + ch * 7) % 180;
        for (int bin = 0; bin < 256; ++bin) {
          int v = 25 + static_cast<int>(NextNoise(noise) % 20);
          for (int h = 1; h <= 3; ++h) {
            const int centre = tone * h;
            const int distance = bin > centre ? bin - centre : centre - bin;
            if (distance < 5) v += (200 - 40 * distance) / h;
          }
          if (frame % 24 < 5 && bin < 20) v += 150 - 30 * (frame % 24);
          audio.spectrum[ch][bin] = Byte(v);
        }
      }
      return;
  }
}

// CRC-32 (the IEEE polynomial, as zlib's) of the visible pixels, each as
// its four bytes from the lowest.
inline uint32_t CrcOfVisible(const std::vector<uint32_t>& pixels, FrameSize size) {
  static uint32_t table[256];
  if (table[1] == 0) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (int y = 0; y < size.height; ++y) {
    const uint32_t* row = pixels.data() + static_cast<size_t>(y) * size.pitch;
    for (int x = 0; x < size.width; ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        crc = table[(crc ^ (row[x] >> shift)) & 0xFFu] ^ (crc >> 8);
      }
    }
  }
  return crc ^ 0xFFFFFFFFu;
}

inline const FrozenRun* FindFrozenRun(const char* name) {
  for (const FrozenRun& run : FrozenRuns) {
    if (std::strcmp(run.name, name) == 0) return &run;
  }
  return nullptr;
}

// Prints the name of every run, one a line.
inline void ListFrozenRuns() {
  for (const FrozenRun& run : FrozenRuns) std::printf("%s\n", run.name);
}

// Runs one frozen run on a freshly loaded library, printing "frame CRC" for
// every frame; returns the number of failed checks (Render's result and the
// padding beyond the width, which must keep what the host put there).
inline int RunFrozen(const OrvaluneModuleInfo& module, VirtualClock& clock, const FrozenRun& run) {
  int failures = 0;
  const FrameSize size = run.size;
  std::vector<uint32_t> pixels(static_cast<size_t>(size.pitch) * size.height, Canary);
  OrvaluneAudioFrame audio;
  std::memset(&audio, 0, sizeof audio);
  module.initialize();
  for (int frame = 0; frame < run.frames; ++frame) {
    FillFrozenSpectrum(audio, run.spectrum, frame);
    audio.timeMs = clock.now;
    if (module.render(pixels.data(), size.width, size.height, size.pitch, &audio) != 1) {
      std::printf("frame %d: Render did not return 1\n", frame);
      ++failures;
    }
    for (int y = 0; y < size.height; ++y) {
      for (int x = size.width; x < size.pitch; ++x) {
        if (pixels[static_cast<size_t>(y) * size.pitch + x] != Canary) {
          std::printf("frame %d: padding pixel (%d, %d) overwritten\n", frame, x, y);
          return failures + 1;
        }
      }
    }
    std::printf("%d %08x\n", frame, static_cast<unsigned>(CrcOfVisible(pixels, size)));
    clock.now += FrameStep(run.clock, frame);
  }
  return failures;
}

}  // namespace reference_run
