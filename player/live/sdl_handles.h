// SDL's objects as owned values: each is released when its owner goes, in
// the reverse order of creation, whichever way a command ends.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>

#include "common/result.h"

namespace orvalune::player {

struct SdlDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

// SDL's last error, for the end of a message.
inline std::string SdlErrorText() {
  const char* text = SDL_GetError();
  return text && *text ? text : "unknown reason";
}

// Everything SDL set up, released when a command that used it ends (its
// connections to the display and the session bus among it).
struct SdlShutdown {
  SdlShutdown() = default;
  SdlShutdown(const SdlShutdown&) = delete;
  SdlShutdown& operator=(const SdlShutdown&) = delete;
  ~SdlShutdown() { SDL_Quit(); }
};

// One or more SDL subsystems, started for as long as the value lives.
class SdlSubsystems {
 public:
  // what names the subsystems in the message when they cannot start, such
  // as "cannot play sound".
  static Result<SdlSubsystems> Start(Uint32 flags, const std::string& what) {
    if (SDL_InitSubSystem(flags) != 0) return Error{what + ": " + SdlErrorText()};
    return SdlSubsystems(flags);
  }

  SdlSubsystems(SdlSubsystems&& other) noexcept : flags_(std::exchange(other.flags_, 0)) {}
  SdlSubsystems& operator=(SdlSubsystems&&) = delete;
  ~SdlSubsystems() {
    if (flags_ != 0) SDL_QuitSubSystem(flags_);
  }

 private:
  explicit SdlSubsystems(Uint32 flags) : flags_(flags) {}
  Uint32 flags_;
};

// An opened audio device, closed when the value goes.
class AudioDeviceHandle {
 public:
  AudioDeviceHandle() = default;
  explicit AudioDeviceHandle(SDL_AudioDeviceID id) : id_(id) {}
  AudioDeviceHandle(AudioDeviceHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  AudioDeviceHandle& operator=(AudioDeviceHandle&& other) noexcept {
    std::swap(id_, other.id_);
    return *this;
  }
  ~AudioDeviceHandle() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
  }
  SDL_AudioDeviceID get() const { return id_; }

 private:
  SDL_AudioDeviceID id_ = 0;
};

}  // namespace orvalune::player
