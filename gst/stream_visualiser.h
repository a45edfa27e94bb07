// The visualiser over audio that arrives piece by piece, as a pipeline
// element receives it: the plug-in library on a clock of the stream's
// running time, the host spectrum of the player over the same sliding
// window of samples, stepped video frame by video frame as its FramePlan
// says.  For audio that starts at running time 0 at a rate drawn frame for
// frame, frame n is the frame n that 'orvalune render' draws.
#pragma once

#include <cstdint>
#include <memory>

#include "common/result.h"
#include "frame_plan.h"
#include "media/input/sample_source.h"
#include "media/spectrum/host_spectrum.h"
#include "private_library.h"

namespace orvalune::gst {

// Samples handed in by the element, handed out to a SampleWindow.
class PushedAudio : public player::SampleSource {
 public:
  void Push(const float* interleaved, size_t count);
  uint64_t pushed() const { return pushed_; }

  player::Result<size_t> Read(size_t count, std::vector<float>& left,
                              std::vector<float>& right) override;
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

 private:
  std::vector<float> pending_;  // interleaved, not yet read
  uint64_t pushed_ = 0;         // samples per channel so far
};

class StreamVisualiser {
 public:
  // Takes over a library that has not been initialised yet, and initialises it.
  static player::Result<StreamVisualiser> Start(PrivateLibrary library);

  // A new run of audio: frame 0 lies at the next sample pushed, whose
  // running time is startNs (negative before the segment's start), and
  // samples before it read as silence.
  void Restart(const FramePlan& plan, int64_t startNs);

  // Interleaved stereo samples.
  void Push(const float* interleaved, size_t count);

  const FramePlan& plan() const { return plan_; }
  uint64_t pushed() const { return audio_->pushed(); }  // samples in this run
  uint64_t next_frame() const { return frame_; }
  // Whether the next frame's time lies within the audio pushed so far.
  bool FrameReady() const { return plan_.FramePosition(frame_) < audio_->pushed(); }

  // Moves on to the frame after the next one, running the visualiser's
  // steps up to it when the frame draws: the steps before it at 1x1, then
  // its own into pixels (width x height, rows pitch pixels apart), or at
  // 1x1 when pixels is null, for a frame that is not shown.  Returns
  // whether it drew; a frame that does not shows the previous one again.
  bool Frame(uint32_t* pixels, int width, int height, int pitch);

 private:
  StreamVisualiser(PrivateLibrary library, player::HostSpectrum spectrum);
  void Step(uint64_t step, uint32_t* pixels, int width, int height, int pitch);

  PrivateLibrary library_;
  player::HostSpectrum spectrum_;
  std::unique_ptr<OrvaluneAudioFrame> audioFrame_;
  std::unique_ptr<PushedAudio> audio_;
  std::unique_ptr<player::SampleWindow> window_;  // reads *audio_
  FramePlan plan_;
  int64_t startNs_ = 0;
  uint64_t frame_ = 0;     // the next frame
  uint64_t nextStep_ = 0;  // the next step the visualiser has not run
};

}  // namespace orvalune::gst
