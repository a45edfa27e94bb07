// The visualiser plug-in, loaded and driven exactly as any host would: dlopen,
// QueryModule, Initialize once, Render per frame, and OrvaluneSetClock to
// replace its millisecond counter with our virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"
#include "orvalune_plugin.h"

namespace orvalune::player {

// Where the plug-in is looked for, first match wins: $ORVALUNE_PLUGIN, then
// libOrvalune.so next to the running executable, then where the install step
// puts it (lib/orvalune/ beside the executable's bin/), then the library of
// the build tree this player was built in.
std::string FindPluginPath();

class PluginLibrary {
 public:
  static Result<PluginLibrary> Load(const std::string& path);

  PluginLibrary(PluginLibrary&&) noexcept = default;
  PluginLibrary& operator=(PluginLibrary&&) noexcept = default;
  ~PluginLibrary();

  // The library's state is static, so one process drives one animation;
  // Initialize is called once, before the first frame.
  void UseClock(OrvaluneMillisecondsFn clock) { setClock_(clock); }
  void Initialize() { info_->initialize(); }

  // Draws one frame into pixels (width x height, rows width pixels apart).
  void Render(std::span<uint32_t> pixels, int width, int height, const OrvaluneAudioFrame& frame) {
    info_->render(pixels.data(), width, height, width, &frame);
  }
  // The same into rows pitch pixels apart, such as a window texture's.
  void Render(uint32_t* pixels, int width, int height, int pitch, const OrvaluneAudioFrame& frame) {
    info_->render(pixels, width, height, pitch, &frame);
  }

  const char* name() const { return info_->name; }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };

  PluginLibrary(std::unique_ptr<void, Closer> handle, const OrvaluneModuleInfo* info,
                OrvaluneSetClockFn setClock)
      : handle_(std::move(handle)), info_(info), setClock_(setClock) {}

  std::unique_ptr<void, Closer> handle_;
  const OrvaluneModuleInfo* info_ = nullptr;
  OrvaluneSetClockFn setClock_ = nullptr;
};

}  // namespace orvalune::player
