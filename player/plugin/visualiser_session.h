// One run of the visualiser over one piece of audio: the plug-in on its
// virtual clock, the audio window and the host spectrum, stepped one video
// frame at a time.  render and snapshot are both built on it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "media/frame_timeline.h"
#include "media/input/sample_source.h"
#include "media/spectrum/host_spectrum.h"
#include "plugin/plugin_library.h"

namespace orvalune::player {

// The audio a command names: a file, or the demo track when demo is set.
// name is how messages refer to it.
struct AudioInput {
  std::unique_ptr<SampleSource> source;
  std::string name;
};
Result<AudioInput> OpenAudioInput(const std::string& path, bool demo);

// Where the time goes, for --timings and the benchmarks.
struct SessionTimings {
  double audio = 0.0;     // decoding or synthesising
  double spectrum = 0.0;  // windows and FFTs
  double library = 0.0;   // the plug-in's Render
};

class VisualiserSession {
 public:
  // Starts the animation at the start of the audio, for a video at rate;
  // fails with a clear line when the audio is empty.
  static Result<VisualiserSession> Start(AudioInput input, FrameRate rate);

  // Whether video frame exists (its time lies before the end of the audio
  // and before limit), reading the audio as far as needed.
  Result<bool> HasFrame(uint64_t frame, uint64_t limit);

  // The run-up to a video frame: the drawn frames before the one it shows
  // that have not run yet.  Each RunUpOne runs the next of them at 1x1 and
  // says false, running nothing, when the audio ends before its time.
  uint64_t RunUpLength(uint64_t frame) const;
  Result<bool> RunUpOne();

  // Renders video frame into pixels of width x height, after whatever is
  // left of its run-up.  Frames come in order, from any frame on, once
  // HasFrame has found them: the animation depends on every drawn frame,
  // so none is ever skipped.
  void RenderFrame(uint64_t frame, std::span<uint32_t> pixels, int width, int height);

  // The audio from position on stays in audio() for the caller, besides
  // what the next frames need.
  void KeepAudioFrom(uint64_t position);

  SampleWindow& audio() { return *window_; }
  const FrameTimeline& timeline() const { return timeline_; }
  const DrawingPlan& plan() const { return plan_; }
  const std::string& input_name() const { return input_.name; }
  std::optional<double> duration_seconds() const { return input_.source->DurationSeconds(); }
  std::optional<AudioDamage> audio_damage() const { return input_.source->Damage(); }
  const SessionTimings& timings() const { return timings_; }

 private:
  VisualiserSession(AudioInput input, PluginLibrary plugin, HostSpectrum spectrum, FrameRate rate);

  // Draws the next drawn frame, whose audio is held.
  void DrawNext(std::span<uint32_t> pixels, int width, int height);

  AudioInput input_;
  std::unique_ptr<SampleWindow> window_;  // refers to *input_.source
  PluginLibrary plugin_;
  HostSpectrum spectrum_;
  FrameTimeline timeline_;  // the video's frames
  DrawingPlan plan_;
  FrameTimeline drawnTimeline_;  // the plug-in's frames
  uint64_t nextDrawn_ = 0;
  uint64_t keepFrom_ = UINT64_MAX;
  std::vector<uint32_t> shown_;  // the last drawn picture, when video frames repeat it
  std::vector<uint32_t> dot_ = std::vector<uint32_t>(1);
  std::unique_ptr<OrvaluneAudioFrame> frame_ = std::make_unique<OrvaluneAudioFrame>();
  SessionTimings timings_;
};

// "--at 12.5 s is past the end of the audio (10.00 s)", for option.
Error PastTheEnd(VisualiserSession& session, const std::string& option, double seconds);

// The run-up to video frame at seconds into the audio, with a progress
// display called what: Reached, or PastTheEnd when the audio ends first,
// or Interrupted at the user's request.
enum class RunUpEnd { Reached, PastTheEnd, Interrupted };
Result<RunUpEnd> RunUp(VisualiserSession& session, uint64_t frame, double seconds,
                       const std::string& what, bool quiet);

}  // namespace orvalune::player
