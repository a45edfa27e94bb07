#include "live/sound_card/audio_capture.h"

#include "media/input/sample_source.h"

namespace orvalune::player {

namespace {

// About 12 ms: each frame sees sound at most this old.
constexpr Uint16 CaptureBufferSamples = 512;

}  // namespace

Result<SdlSubsystems> StartCaptureAudio(const std::string& what) {
  // PulseAudio and PipeWire offer each output's monitor as a source; SDL
  // leaves them out of its list unless asked.
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  return SdlSubsystems::Start(SDL_INIT_AUDIO, what);
}

std::vector<std::string> CaptureDeviceNames() {
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  }
  return names;
}

Result<AudioCapture> AudioCapture::Open(const std::string& name) {
  SDL_AudioSpec wanted{}, obtained{};
  wanted.freq = SampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = CaptureBufferSamples;
  // SDL converts from whatever the device delivers; mono comes out on both
  // sides.
  AudioDeviceHandle device(
      SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &wanted, &obtained, 0));
  if (device.get() == 0) {
    const std::string which =
        name.empty() ? "the default capture device" : "the capture device '" + name + "'";
    return Error{"cannot open " + which + ": " + SdlErrorText() +
                 " (see 'orvalune live --list-devices')"};
  }
  return AudioCapture(std::move(device));
}

void AudioCapture::Drain(RecentSamples& recent) {
  const Uint32 bytes = SDL_GetQueuedAudioSize(device_.get());
  if (bytes == 0) return;
  buffer_.resize(bytes / sizeof(float));
  const Uint32 got = SDL_DequeueAudio(device_.get(), buffer_.data(),
                                      static_cast<Uint32>(buffer_.size() * sizeof(float)));
  recent.Append(std::span<const float>(buffer_.data(), got / sizeof(float)));
}

}  // namespace orvalune::player
