// Pipelines with the orvalune element of the build tree, run to the end in
// the test's own process, and the frames they give.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvalune::gst::testing {

// Environment variables set for the lifetime of the object.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values);
  ~ScopedEnvironment();
  ScopedEnvironment(ScopedEnvironment&&) = default;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// What programs started now need to load the build tree's plug-in when it
// is built with the sanitizers: their runtimes, preloaded.
ScopedEnvironment SanitizedPluginEnvironment();

// Points GStreamer at the build tree's plug-in and initialises it, once.
void InitGstreamer();

// A real song: sdmusic.ogg of the hedgewars-data package.
std::string RealSongPath();

// A 16-bit stereo 44.1 kHz WAV of seconds of that song from from seconds on,
// written to path.  Returns the number of samples per channel.
uint64_t WriteSongExcerpt(const std::string& path, double from, double seconds);

struct Frame {
  GstClockTime pts = GST_CLOCK_TIME_NONE, duration = GST_CLOCK_TIME_NONE;
  bool discont = false;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, width x height
};

struct Frames {
  int width = 0, height = 0, fpsNum = 0, fpsDen = 0;
  std::string format;
  std::vector<Frame> frames;
};

// The share of pixels of a frame that are not black.
double LitShare(const Frame& frame);

// Owns a pipeline whose video ends in an appsink named "out".
class Pipeline {
 public:
  explicit Pipeline(const std::string& description);
  explicit Pipeline(GstElement* pipeline);  // takes ownership
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  GstElement* get() const { return pipeline_; }
  // Sets the state and waits for it; fails the test on an error.
  void SetState(GstState state);
  // The next frame, or false at the end of the stream; fails the test on
  // an error or when nothing comes for a long time.
  bool Pull(Frame& frame);
  // Pulls every frame to the end of the stream into frames.
  void PullAll(Frames& frames);
  // The first error message on the bus so far, or "".
  std::string Error();
  // The QoS messages on the bus so far.
  int QosMessages();
  void Describe(Frames& frames);  // the negotiated caps

 private:
  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
  std::string error_;
  int qosMessages_ = 0;
};

}  // namespace orvalune::gst::testing
