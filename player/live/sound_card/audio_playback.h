// The sound card's output: 44.1 kHz stereo float samples queued to SDL's
// default playback device, and how far it has got with them.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"
#include "live/sdl_handles.h"

namespace orvalune::player {

class AudioPlayback {
 public:
  // Opens the default output device, paused.  SDL converts to whatever the
  // device takes.  Needs SDL's audio subsystem started.
  static Result<AudioPlayback> Open();

  // Appends interleaved left/right samples to the device's queue.
  Status Queue(std::span<const float> interleaved);

  // Samples per channel queued since the last Clear that the device has
  // taken from the queue.  It moves in steps of a device buffer.
  uint64_t Taken() const;
  // Samples per channel still waiting in the queue.
  uint64_t Waiting() const;
  // The size of the device's buffer in samples per channel: what it has
  // taken is heard about this much later.
  int buffer_samples() const { return bufferSamples_; }

  void SetPaused(bool paused);
  // Drops everything not yet taken, for a seek; Taken starts again from 0.
  void Clear();

  // Whether the device has gone (unplugged, or its server stopped).
  bool Lost() const;
  SDL_AudioDeviceID id() const { return device_.get(); }

 private:
  AudioPlayback(AudioDeviceHandle device, int bufferSamples)
      : device_(std::move(device)), bufferSamples_(bufferSamples) {}

  AudioDeviceHandle device_;
  int bufferSamples_ = 0;
  uint64_t queued_ = 0;  // samples per channel queued since the last Clear
};

}  // namespace orvalune::player
