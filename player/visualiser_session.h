// One run of the visualiser over one piece of audio: the plug-in on its
// virtual clock, the audio window and the host spectrum, stepped one video
// frame at a time.  render and snapshot are both built on it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "frame_timeline.h"
#include "host_spectrum.h"
#include "plugin_library.h"
#include "result.h"
#include "sample_source.h"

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
  // Starts at sample position start; fails with a clear line when the audio
  // is empty or ends before start.
  static Result<VisualiserSession> Start(AudioInput input, uint64_t start, int fps);

  // Whether frame exists (its time lies before the end of the audio and
  // before limit), reading the audio as far as needed.
  Result<bool> HasFrame(uint64_t frame, uint64_t limit);

  // Renders frame (the next one in order: frames are never skipped, since
  // the animation depends on every one) into pixels of width x height.
  void RenderFrame(uint64_t frame, std::span<uint32_t> pixels, int width, int height);

  SampleWindow& audio() { return *window_; }
  const FrameTimeline& timeline() const { return timeline_; }
  const std::string& input_name() const { return input_.name; }
  std::optional<double> duration_seconds() const { return input_.source->DurationSeconds(); }
  std::optional<AudioDamage> audio_damage() const { return input_.source->Damage(); }
  const SessionTimings& timings() const { return timings_; }

 private:
  VisualiserSession(AudioInput input, PluginLibrary plugin, HostSpectrum spectrum,
                    FrameTimeline timeline);

  AudioInput input_;
  std::unique_ptr<SampleWindow> window_;  // refers to *input_.source
  PluginLibrary plugin_;
  HostSpectrum spectrum_;
  FrameTimeline timeline_;
  std::unique_ptr<OrvaluneAudioFrame> frame_ = std::make_unique<OrvaluneAudioFrame>();
  SessionTimings timings_;
};

}  // namespace orvalune::player
