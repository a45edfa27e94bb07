/*
 * Brings audio, plug-in and spectrum together, then draws video frames from them one at a time.
 * Start fills the window up to the first frame's sample, so empty audio or a start past its end
 * fails before the plug-in is initialised. HasFrame comes before RenderFrame for each frame, as it
 * reads the audio that the spectrum is then taken from. The frame number sets both the sample
 * position and the virtual clock, whose reading the whole process shares.
 */
#include "visualiser_session.h"

#include <chrono>
#include <cstdio>

#include "audio_decoder.h"
#include "demo_track.h"
#include "virtual_clock.h"

namespace orvalune::player {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

Result<AudioInput> OpenAudioInput(const std::string& path, bool demo) {
  if (demo) return AudioInput{OpenDemoTrack(), "the demo track"};
  auto source = OpenAudioFile(path);
  if (!source) return source.error();
  return AudioInput{std::move(source).value(), "'" + path + "'"};
}

// The window refers to the source on the heap, so moving the session leaves that reference valid.
// input_ is declared before window_ and so outlives it.
VisualiserSession::VisualiserSession(AudioInput input, PluginLibrary plugin, HostSpectrum spectrum,
                                     FrameTimeline timeline)
    : input_(std::move(input)),
      window_(std::make_unique<SampleWindow>(*input_.source)),
      plugin_(std::move(plugin)),
      spectrum_(std::move(spectrum)),
      timeline_(timeline) {}

Result<VisualiserSession> VisualiserSession::Start(AudioInput input, uint64_t start, int fps) {
  auto plugin = PluginLibrary::Load(FindPluginPath());
  if (!plugin) return plugin.error();
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) return spectrum.error();
  VisualiserSession session(std::move(input), std::move(plugin).value(),
                            std::move(spectrum).value(), FrameTimeline{start, fps});

  // The first frame's spectrum window reaches back before start.
  const uint64_t windowStart = start > SpectrumWindowSize ? start - SpectrumWindowSize : 0;
  if (auto skipped = session.window_->SkipTo(windowStart); !skipped) return skipped.error();
  // Holding sample start takes start + 1 samples: with 1000 samples of audio, start 999 passes and
  // 1000 fails.
  auto present = session.window_->FillTo(start + 1);
  if (!present) return present.error();
  if (!*present) {
    if (start == 0 || session.window_->held_end() == 0) {
      if (session.input_.source->Damage()) {
        return Error{session.input_.name + " is damaged: none of its audio could be decoded"};
      }
      return Error{session.input_.name + " contains no audio"};
    }
    return Error{"--start " + FormatSeconds(static_cast<double>(start) / SampleRate) +
                 " is past the end of the audio (" +
                 FormatSeconds(static_cast<double>(session.window_->held_end()) / SampleRate) +
                 ")"};
  }

  // The plug-in's clock is ours from the first frame on.
  SetVirtualClockFrame(0, fps);
  // The reading is already set, so if Initialize asks for the time it gets frame 0's value, 1 ms.
  session.plugin_.UseClock(&VirtualClockNow);
  session.plugin_.Initialize();
  return session;
}

Result<bool> VisualiserSession::HasFrame(uint64_t frame, uint64_t limit) {
  const uint64_t position = timeline_.Position(frame);
  // Checked first, so no audio is read for a frame at or beyond limit.
  if (position >= limit) return false;
  const auto start = Clock::now();
  auto present = window_->FillTo(position + 1);
  timings_.audio += SecondsSince(start);
  return present;
}

void VisualiserSession::RenderFrame(uint64_t frame, std::span<uint32_t> pixels, int width,
                                    int height) {
  const auto position = static_cast<int64_t>(timeline_.Position(frame));
  auto start = Clock::now();
  spectrum_.Fill(*window_, position, *frame_);
  timings_.spectrum += SecondsSince(start);

  start = Clock::now();
  // Worked out from the frame number, not by adding steps, so rounding does not build up: at 60
  // fps frames 0 to 3 read 1, 17, 34 and 51 ms.
  SetVirtualClockFrame(frame, timeline_.fps);
  plugin_.Render(pixels, width, height, *frame_);
  timings_.library += SecondsSince(start);
}

}  // namespace orvalune::player
