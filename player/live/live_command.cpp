// orvalune live: the visualiser on what a capture device hears, on the
// library's own clock, with each frame's spectrum from the newest samples.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "commands.h"
#include "common/output_file.h"
#include "live/live_loop.h"
#include "live/live_window.h"
#include "live/sound_card/audio_capture.h"
#include "live/sound_card/capture_devices.h"
#include "live/sound_card/quiet_sound_library.h"
#include "media/spectrum/host_spectrum.h"

namespace orvalune::player {

namespace {

// Holds the capture device and the spectrum by reference, so both must outlive it; RunLive
// declares them first. TogglePause and Seek keep their do-nothing defaults, and Advance gives
// either true or an error, so a live session has no end of sound to reach.
class CapturedSound final : public LiveAudio {
 public:
  CapturedSound(AudioCapture& capture, HostSpectrum& spectrum, std::string deviceName)
      : capture_(capture), spectrum_(spectrum), deviceName_(std::move(deviceName)) {}

  Result<bool> Advance(OrvaluneAudioFrame& frame) override {
    if (capture_.Lost()) return Lost();
    capture_.Drain(recent_);
    // Draining comes first, so that both spectra are computed from the newest samples. Index 0 is
    // the left channel, 1 the right.
    spectrum_.Compute(recent_.left().data(), frame.spectrum[0]);
    spectrum_.Compute(recent_.right().data(), frame.spectrum[1]);
    ++frames_;
    const uint8_t* bytes = &frame.spectrum[0][0];
    // The range covers both channels, since sizeof takes in the whole array; one non-zero byte in
    // either counts the frame as one with sound.
    if (std::any_of(bytes, bytes + sizeof frame.spectrum, [](uint8_t b) { return b != 0; })) {
      ++framesWithSound_;
    }
    return true;
  }

  // Tells a user whether the device heard anything at all.
  std::string Summary() const override {
    return "sound in " + std::to_string(framesWithSound_) + " of " + std::to_string(frames_) +
           " frames";
  }

  Status DeviceRemoved(SDL_AudioDeviceID id, bool capture) override {
    // Playback devices and other capture devices may go without ending the session. Losing the one
    // in use gives the same error as Advance, whichever notices it first.
    if (!capture || id != capture_.id()) return Ok();
    return Lost();
  }

 private:
  Error Lost() const { return Error{deviceName_ + " was disconnected"}; }

  AudioCapture& capture_;
  HostSpectrum& spectrum_;
  std::string deviceName_;
  RecentSamples recent_;
  uint64_t frames_ = 0, framesWithSound_ = 0;
};

Status ListDevices() {
  auto sound = StartCaptureAudio("no sound system");
  if (!sound) {
    // Nothing to list is an answer, not a failure.
    std::printf("no audio capture devices: %s\n", sound.error().message.c_str());
    return Ok();
  }
  const std::vector<std::string> names = CaptureDeviceNames();
  if (names.empty()) {
    std::printf("no audio capture devices found (sound driver: %s)\n", SDL_GetCurrentAudioDriver());
    return Ok();
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return Ok();
}

}  // namespace

Status RunLive(const LiveOptions& options) {
  // Declared before the sound, video, window and capture objects, so it is destroyed after them on
  // every way out.
  const SdlShutdown shutdown;
  // SDL's own handler would turn Ctrl-C into a quit event, and the loop would then end normally
  // instead of with exit status 130.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietenSoundLibrary();
  SDL_SetHint(SDL_HINT_APP_NAME, "Orvalune");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "visualiser input");
  if (options.listDevices) return ListDevices();

  // A screenshot that could not be written is told now, not when playing ends.
  if (!options.window.screenshot.empty()) {
    if (auto writable = CheckOutputPath(
            {options.window.screenshot, "", options.window.force, OutputKind::Image});
        !writable) {
      return writable;
    }
  }
  auto sound = StartCaptureAudio("cannot listen to sound");
  if (!sound) return sound.error();
  std::string device;
  // With no name given, device stays empty, which stands for the default input from here on.
  if (!options.device.empty()) {
    const std::vector<std::string> names = CaptureDeviceNames();
    auto chosen = ChooseCaptureDevice(names, options.device);
    if (!chosen) return chosen.error();
    device = *chosen;
  }
  auto plugin = PluginLibrary::Load(FindPluginPath());
  if (!plugin) return plugin.error();
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) return spectrum.error();

  auto video = LiveWindow::StartVideo();
  if (!video) return video.error();
  const std::string shown = device.empty() ? "default input" : device;
  auto window = LiveWindow::Open("Live: " + shown + " \u2014 Orvalune", options.window.width,
                                 options.window.height, options.window.fullscreen);
  if (!window) return window.error();
  auto capture = AudioCapture::Open(device);
  if (!capture) return capture.error();

  plugin->Initialize();
  CapturedSound sound_in(*capture, *spectrum,
                         device.empty() ? "the default capture device" : "'" + device + "'");
  // Capture starts only once the plugin is initialised and the window open, right before the loop
  // begins to drain it.
  capture->Start();
  return RunFrameLoop(*window, *plugin, sound_in, options.window);
}

}  // namespace orvalune::player
