/*
 * Drives the plug-in through the audio one drawn frame at a time, turning sample positions into
 * spectrum bytes, clock readings and pictures. Start returns a session that has already found a
 * first sample; callers then ask HasFrame about a video frame before RenderFrame, and may work off
 * the earlier drawn frames through RunUp. Both paths end in DrawNext, which alone advances
 * nextDrawn_ and releases audio, so the plug-in sees its frames once each and in order.
 */
#include "plugin/visualiser_session.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "common/interruption.h"
#include "common/progress.h"
#include "media/input/audio_decoder.h"
#include "media/input/demo_track.h"
#include "plugin/virtual_clock.h"

namespace orvalune::player {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

Result<AudioInput> OpenAudioInput(const std::string& path, bool demo) {
  if (demo) return AudioInput{OpenDemoTrack(), "the demo track"};
  auto source = OpenAudioFile(path);
  if (!source) return source.error();
  return AudioInput{std::move(source).value(), "'" + path + "'"};
}

// window_ keeps a reference to the source, which lives on the heap, so moving the session leaves
// that reference valid.
VisualiserSession::VisualiserSession(AudioInput input, PluginLibrary plugin, HostSpectrum spectrum,
                                     FrameRate rate)
    : input_(std::move(input)),
      window_(std::make_unique<SampleWindow>(*input_.source)),
      plugin_(std::move(plugin)),
      spectrum_(std::move(spectrum)),
      timeline_{rate},
      plan_(PlanDrawing(rate)),
      drawnTimeline_{plan_.drawn} {}

Result<VisualiserSession> VisualiserSession::Start(AudioInput input, FrameRate rate) {
  auto plugin = PluginLibrary::Load(FindPluginPath());
  if (!plugin) return plugin.error();
  auto spectrum = HostSpectrum::Create();
  if (!spectrum) return spectrum.error();
  VisualiserSession session(std::move(input), std::move(plugin).value(),
                            std::move(spectrum).value(), rate);
  // One sample tells playable audio from empty; the window still asks the source for a whole
  // second.
  auto present = session.window_->FillTo(1);
  if (!present) return present.error();
  if (!*present) {
    if (session.input_.source->Damage()) {
      return Error{session.input_.name + " is damaged: none of its audio could be decoded"};
    }
    return Error{session.input_.name + " contains no audio"};
  }

  // The plug-in's clock is ours from the first frame on.
  SetVirtualClockFrame(0, session.plan_.drawn);
  // The clock goes in before Initialize, so a reading taken there is already the virtual one, 1 at
  // frame 0.
  session.plugin_.UseClock(&VirtualClockNow);
  session.plugin_.Initialize();
  return session;
}

Result<bool> VisualiserSession::HasFrame(uint64_t frame, uint64_t limit) {
  const uint64_t position = timeline_.Position(frame);
  if (position >= limit) return false;
  const auto start = Clock::now();
  // The sample at position itself must exist: with 44100 samples in all, a frame at 44099 is found
  // and one at 44100 is not.
  auto present = window_->FillTo(position + 1);
  timings_.audio += SecondsSince(start);
  return present;
}

uint64_t VisualiserSession::RunUpLength(uint64_t frame) const {
  const uint64_t shown = plan_.DrawnFrame(frame);
  // With nextDrawn_ at 3 and shown at 10 this gives 7, frames 3 to 9; the test keeps the unsigned
  // difference from wrapping once shown has been drawn.
  return shown > nextDrawn_ ? shown - nextDrawn_ : 0;
}

Result<bool> VisualiserSession::RunUpOne() {
  const auto start = Clock::now();
  auto present = window_->FillTo(drawnTimeline_.Position(nextDrawn_) + 1);
  timings_.audio += SecondsSince(start);
  if (!present || !*present) return present;
  DrawNext(dot_, 1, 1);
  return true;
}

void VisualiserSession::RenderFrame(uint64_t frame, std::span<uint32_t> pixels, int width,
                                    int height) {
  const uint64_t shown = plan_.DrawnFrame(frame);
  if (shown < nextDrawn_) {
    // A drawn frame shown again.
    assert(shown + 1 == nextDrawn_ && shown_.size() == pixels.size());
    // Only the latest drawn picture is kept, so a repeat needs the same picture size as the frame
    // before it.
    std::copy(shown_.begin(), shown_.end(), pixels.begin());
    return;
  }
  // The drawn frames before it lie before the video frame's time, whose
  // audio HasFrame found.
  while (nextDrawn_ < shown) DrawNext(dot_, 1, 1);
  DrawNext(pixels, width, height);
  if (plan_.repeat > 1) shown_.assign(pixels.begin(), pixels.end());
}

// The length quoted is what has been read so far, so it is the audio's true end only once the
// source has ended.
Error PastTheEnd(VisualiserSession& session, const std::string& option, double seconds) {
  return Error{option + " " + SecondsText(seconds) + " s is past the end of the audio (" +
               SecondsText(static_cast<double>(session.audio().held_end()) / SampleRate, 2) +
               " s)"};
}

Result<RunUpEnd> RunUp(VisualiserSession& session, uint64_t frame, double seconds,
                       const std::string& what, bool quiet) {
  // Taken once, because each RunUpOne advances nextDrawn_ and so shortens what RunUpLength
  // returns.
  const uint64_t length = session.RunUpLength(frame);
  if (length == 0) return RunUpEnd::Reached;
  // The audio is read as the run-up goes, so that only a few seconds of it
  // are held at a time, and its end is found on the way; a time past the
  // length the file gives has no length to show progress against.
  const auto duration = session.duration_seconds();
  Progress progress(ChooseProgressStyle(quiet), what,
                    !duration || seconds <= *duration ? length : 0);
  for (uint64_t done = 0; done < length; ++done) {
    if (InterruptionRequested()) {
      progress.Abandon();
      return RunUpEnd::Interrupted;
    }
    auto ran = session.RunUpOne();
    if (!ran || !*ran) progress.Abandon();
    if (!ran) return ran.error();
    if (!*ran) return RunUpEnd::PastTheEnd;
    progress.Update(done + 1);
  }
  progress.Finish(length);
  return RunUpEnd::Reached;
}

// Takes effect from the next DrawNext and cannot bring back samples already dropped; the initial
// UINT64_MAX leaves the spectrum window alone to decide.
void VisualiserSession::KeepAudioFrom(uint64_t position) { keepFrom_ = position; }

void VisualiserSession::DrawNext(std::span<uint32_t> pixels, int width, int height) {
  const uint64_t position = drawnTimeline_.Position(nextDrawn_);
  auto start = Clock::now();
  spectrum_.Fill(*window_, static_cast<int64_t>(position), *frame_);
  timings_.spectrum += SecondsSince(start);

  start = Clock::now();
  // The reading must move before Render, which would otherwise see the previous frame's time.
  SetVirtualClockFrame(nextDrawn_, plan_.drawn);
  plugin_.Render(pixels, width, height, *frame_);
  timings_.library += SecondsSince(start);
  ++nextDrawn_;

  // What neither the next spectrum window nor the caller needs goes.
  const uint64_t next = drawnTimeline_.Position(nextDrawn_);
  const auto window = static_cast<uint64_t>(spectrum_.windowSize());
  // For next = 1470 and a window of 1024 this is 446; for next = 735 it stays at 0 instead of
  // wrapping.
  const uint64_t windowStart = next > window ? next - window : 0;
  window_->DropBefore(std::min(windowStart, keepFrom_));
}

}  // namespace orvalune::player
