#include "live/sound_card/audio_playback.h"

#include "media/input/sample_source.h"

namespace orvalune::player {

namespace {

constexpr int BytesPerSample = 2 * sizeof(float);  // one left and one right

// About 23 ms: small enough that the picture can follow the sound closely,
// large enough for a busy desktop not to starve the device.
constexpr Uint16 PlaybackBufferSamples = 1024;

}  // namespace

Result<AudioPlayback> AudioPlayback::Open() {
  SDL_AudioSpec wanted{}, obtained{};
  wanted.freq = SampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = PlaybackBufferSamples;
  // No callback: samples are queued from the frame loop.  No allowed
  // changes either, so SDL converts to the device's own format.
  AudioDeviceHandle device(SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0));
  if (device.get() == 0) return Error{"cannot open the sound card: " + SdlErrorText()};
  return AudioPlayback(std::move(device), obtained.samples);
}

Status AudioPlayback::Queue(std::span<const float> interleaved) {
  if (interleaved.empty()) return Ok();
  if (SDL_QueueAudio(device_.get(), interleaved.data(),
                     static_cast<Uint32>(interleaved.size_bytes())) != 0) {
    return Error{"cannot send sound to the sound card: " + SdlErrorText()};
  }
  queued_ += interleaved.size() / 2;
  return Ok();
}

uint64_t AudioPlayback::Waiting() const {
  return SDL_GetQueuedAudioSize(device_.get()) / BytesPerSample;
}

uint64_t AudioPlayback::Taken() const {
  const uint64_t waiting = Waiting();
  return waiting < queued_ ? queued_ - waiting : 0;
}

void AudioPlayback::SetPaused(bool paused) { SDL_PauseAudioDevice(device_.get(), paused ? 1 : 0); }

void AudioPlayback::Clear() {
  SDL_ClearQueuedAudio(device_.get());
  queued_ = 0;
}

bool AudioPlayback::Lost() const {
  return SDL_GetAudioDeviceStatus(device_.get()) == SDL_AUDIO_STOPPED;
}

}  // namespace orvalune::player
