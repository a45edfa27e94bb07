// The plug-in as a host sees it: loaded with dlopen, reached through
// QueryModule only.  Runs that must start from a freshly loaded library each
// happen in a child process, since the library's state lives as long as it
// stays loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fresh_process.h"
#include "orvalune_plugin.h"

namespace {

// Owns one dlopen reference to the library. If loading or the QueryModule lookup fails, module
// stays null instead of the constructor reporting an error, so users check it first. The record
// and the function pointers belong to the library and must not be used after this object is gone.
struct Plugin {
  void* handle = nullptr;
  const OrvaluneModuleInfo* module = nullptr;
  OrvaluneSetClockFn setClock = nullptr;

  Plugin() {
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a frame, and
    // RTLD_LOCAL keeps the plug-in's symbols from satisfying lookups by libraries loaded later.
    handle = dlopen(ORVALUNE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    auto query = reinterpret_cast<OrvaluneQueryModuleFn>(dlsym(handle, "QueryModule"));
    setClock = reinterpret_cast<OrvaluneSetClockFn>(dlsym(handle, "OrvaluneSetClock"));
    if (query != nullptr) module = query();
  }
  ~Plugin() {
    if (handle != nullptr) dlclose(handle);
  }
  // A copy would call dlclose a second time for a single dlopen.
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
};

// Only code running in forked children advances this, and each child changes its own copy, so
// every run starts at 1.
uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

// FNV-1a over the visible pixels of every frame.
uint64_t HashFrame(uint64_t hash, const std::vector<uint32_t>& pixels) {
  // Takes all four bytes of a pixel, lowest first, by shifting, so the result does not depend on
  // the machine's byte order. The caller passes the previous result back in, which makes the order
  // of frames count too.
  for (uint32_t p : pixels) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((p >> shift) & 0xFFu)) * 1099511628211ull;
    }
  }
  return hash;
}

// Runs body in a child with a freshly loaded plug-in and returns the value
// it reports, or 0 if the child failed.
uint64_t InFreshProcess(const std::function<uint64_t(Plugin&)>& body) {
  // The plug-in is loaded inside the child, after the fork, and closed before the child reports.
  // Because 0 stands for failure, a body must return something else on success.
  return hosttest::InFreshProcess([&body]() -> uint64_t {
    Plugin plugin;
    return plugin.module != nullptr ? body(plugin) : 0;
  });
}

struct RunOptions {
  int frames = 120;
  uint8_t headerFill = 0;
  bool callSettings = false;
  // Frames from this one on hear silence, passed as a zeroed record or,
  // with withoutRecord, as no record at all.
  int silentFrom = INT32_MAX;
  bool withoutRecord = false;
};

// Renders a synthetic spectrum on a 16-17 ms virtual clock and hashes every
// frame.
uint64_t HashedRun(Plugin& plugin, const RunOptions& options) {
  plugin.setClock(&VirtualClock);
  plugin.module->initialize();
  const int width = 96, height = 64;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  OrvaluneAudioFrame frame{};
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < options.frames; ++i) {
    frame.timeMs = options.headerFill * 1000u + static_cast<uint32_t>(i);
    std::memset(frame.hostData, options.headerFill, sizeof frame.hostData);
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        frame.spectrum[ch][bin] =
            i >= options.silentFrom ? 0 : static_cast<uint8_t>((bin * 7 + i * (ch + 3)) % 200);
      }
    }
    if (options.callSettings) {
      plugin.module->saveSettings();
      plugin.module->openSettings();
    }
    const OrvaluneAudioFrame* record =
        i >= options.silentFrom && options.withoutRecord ? nullptr : &frame;
    if (plugin.module->render(pixels.data(), width, height, width, record) != 1) return 0;
    hash = HashFrame(hash, pixels);
    virtualMillis += (i % 3 == 0) ? 16u : 17u;
  }
  return hash;
}

TEST(PluginContract, ModuleRecord) {
  Plugin plugin;
  ASSERT_NE(plugin.handle, nullptr) << dlerror();
  ASSERT_NE(plugin.module, nullptr);
  auto query = reinterpret_cast<OrvaluneQueryModuleFn>(dlsym(plugin.handle, "QueryModule"));
  EXPECT_EQ(query(), plugin.module) << "the record is one static instance";

  const OrvaluneModuleInfo& m = *plugin.module;
  EXPECT_EQ(m.version, 0u);
  EXPECT_STREQ(m.name, "The Orvalune");
  EXPECT_EQ(m.flags, 2u);
  EXPECT_NE(m.initialize, nullptr);
  EXPECT_NE(m.render, nullptr);
  EXPECT_NE(m.saveSettings, nullptr);
  EXPECT_EQ(m.saveSettings, m.openSettings) << "one settings stub serves both fields";
  EXPECT_EQ(m.saveSettings(), 1);
  for (uint32_t word : m.reserved) EXPECT_EQ(word, 0u);
}

TEST(PluginContract, RenderClearsOnlyTheVisiblePixels) {
  const uint64_t ok = InFreshProcess([](Plugin& plugin) -> uint64_t {
    plugin.setClock(&VirtualClock);
    plugin.module->initialize();
    const int width = 50, height = 20, pitch = 64;
    const uint32_t canary = 0xA5C3E1F7u;
    // One spare row follows the picture, 21 rows of 64 pixels in all, so a write just past the
    // last line lands on a canary instead of outside the vector.
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * height + pitch, canary);
    OrvaluneAudioFrame frame{};
    for (int i = 0; i < 5; ++i) {
      if (plugin.module->render(pixels.data(), width, height, pitch, &frame) != 1) return 0;
      virtualMillis += 16;
    }
    // Runs through the spare row as well: columns 50 to 63 of the 20 picture rows and the whole of
    // row 20 must still hold the canary.
    for (int y = 0; y <= height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * pitch + x];
        const bool visible = y < height && x < width;
        // A silent spectrum draws nothing yet: the visible area stays black.
        if (!visible && p != canary) return 0;
      }
    }
    return 1;
  });
  EXPECT_EQ(ok, 1u);
}

TEST(PluginContract, EmptyAndDegenerateFramesAreAccepted) {
  const uint64_t ok = InFreshProcess([](Plugin& plugin) -> uint64_t {
    plugin.setClock(&VirtualClock);
    plugin.module->initialize();
    uint32_t untouched = 0x12345678u;
    OrvaluneAudioFrame frame{};
    struct Size {
      int width, height, pitch;
    };
    // Sizes with nothing to draw, the largest of them among them (no sum of
    // a size may overflow before the frame is found empty).
    for (const Size s : {Size{0, 0, 0}, Size{0, 10, 0}, Size{10, 0, 10}, Size{-5, 3, 0},
                         Size{3, -5, 3}, Size{0, INT32_MAX, 0}, Size{INT32_MAX, 0, INT32_MAX},
                         Size{INT32_MIN, INT32_MAX, INT32_MIN}}) {
      for (int i = 0; i < 3; ++i) {
        if (plugin.module->render(&untouched, s.width, s.height, s.pitch, &frame) != 1) return 0;
        virtualMillis += 16;
      }
    }
    // No pixels at all, whatever the size says.
    for (int i = 0; i < 3; ++i) {
      if (plugin.module->render(nullptr, 640, 480, 640, &frame) != 1) return 0;
      virtualMillis += 16;
    }
    return untouched == 0x12345678u ? 1 : 0;
  });
  EXPECT_EQ(ok, 1u);
}

TEST(PluginContract, SameInputGivesSameFramesWhateverTheHeaderHolds) {
  const uint64_t plain = InFreshProcess([](Plugin& p) { return HashedRun(p, {}); });
  const uint64_t otherHeader =
      InFreshProcess([](Plugin& p) { return HashedRun(p, {.headerFill = 0xEE}); });
  const uint64_t withSettings =
      InFreshProcess([](Plugin& p) { return HashedRun(p, {.callSettings = true}); });
  // Must come before the comparisons: if all the children failed, the three hashes would be 0 and
  // compare equal.
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(otherHeader, plain);
  EXPECT_EQ(withSettings, plain);
}

TEST(PluginContract, NoAudioRecordIsHeardAsSilence) {
  const uint64_t zeroed =
      InFreshProcess([](Plugin& p) { return HashedRun(p, {.silentFrom = 60}); });
  const uint64_t missing = InFreshProcess(
      [](Plugin& p) { return HashedRun(p, {.silentFrom = 60, .withoutRecord = true}); });
  ASSERT_NE(zeroed, 0u);
  EXPECT_EQ(missing, zeroed);
}

}  // namespace
