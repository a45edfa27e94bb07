// Sound from a capture device (a microphone, a line input, or on Linux
// desktops the monitor of an output, which carries whatever is playing),
// as 44.1 kHz stereo float.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "live/sdl_handles.h"
#include "live/sound_card/recent_samples.h"

namespace orvalune::player {

// Starts SDL's audio with the monitors of outputs listed among the capture
// devices.  what begins the message when there is no sound system.
Result<SdlSubsystems> StartCaptureAudio(const std::string& what);

// The capture devices by name, in SDL's order.
std::vector<std::string> CaptureDeviceNames();

class AudioCapture {
 public:
  // name is a device's name as listed, or empty for the default device.
  static Result<AudioCapture> Open(const std::string& name);

  void Start() { SDL_PauseAudioDevice(device_.get(), 0); }
  // Moves everything captured since the last call into recent.
  void Drain(RecentSamples& recent);
  // Whether the device has gone.
  bool Lost() const { return SDL_GetAudioDeviceStatus(device_.get()) == SDL_AUDIO_STOPPED; }
  SDL_AudioDeviceID id() const { return device_.get(); }

 private:
  explicit AudioCapture(AudioDeviceHandle device) : device_(std::move(device)) {}

  AudioDeviceHandle device_;
  std::vector<float> buffer_;
};

}  // namespace orvalune::player
