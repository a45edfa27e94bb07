/*
 * Runs a GStreamer pipeline inside the test process and turns what reaches its appsink into plain
 * pixel vectors that a test can compare. A Pipeline is built from a launch line or around an
 * existing element; SetState starts it, Pull and PullAll copy out frames until the stream ends,
 * and Describe reads the negotiated size and rate. Error gathers messages from the bus, and
 * SetState and Pull use it to explain a failure. The free functions prepare a run: environment
 * variables, the plug-in registry and a short WAV of a song.
 */
#include "gst_support.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "media/input/audio_decoder.h"
#include "test_process.h"

namespace orvalune::gst::testing {

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, std::string>> values) {
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv, which may invalidate the pointer from getenv. An
    // empty optional marks a name that was not set, so the destructor unsets it instead of leaving
    // an empty value.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
}

ScopedEnvironment SanitizedPluginEnvironment() {
  if (!ORVALUNE_SANITIZED_PLUGIN) return ScopedEnvironment({});
  // Leaks at the exit of GStreamer's programs are not the element's.
  return ScopedEnvironment(
      {{"LD_PRELOAD", ORVALUNE_SANITIZER_PRELOAD}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

void InitGstreamer() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("GST_PLUGIN_PATH", ORVALUNE_GST_PLUGIN_DIR, 1);
    setenv("GST_REGISTRY", ORVALUNE_GST_REGISTRY, 1);
    // GStreamer's scanner program, which builds the registry, runs with
    // the sanitizers' runtimes that a sanitized plug-in needs, or, where
    // there are none to preload, the scan runs in this process.
    if (ORVALUNE_SANITIZED_PLUGIN && std::string(ORVALUNE_SANITIZER_PRELOAD).empty()) {
      setenv("GST_REGISTRY_FORK", "no", 1);
    }
    // The preload lasts only until this lambda returns, long enough for a scanner that gst_init
    // starts to inherit it. The plug-in and registry paths above stay set for the whole process.
    const ScopedEnvironment environment = SanitizedPluginEnvironment();
    gst_init(nullptr, nullptr);
  });
}

std::string RealSongPath() { return "/usr/share/games/hedgewars/Data/Music/sdmusic.ogg"; }

uint64_t WriteSongExcerpt(const std::string& path, double from, double seconds) {
  auto source = player::OpenAudioFile(RealSongPath());
  if (!source) {
    ADD_FAILURE() << source.error().message;
    return 0;
  }
  const auto skip = static_cast<uint64_t>(from * player::SampleRate);
  const auto count = static_cast<size_t>(seconds * player::SampleRate);
  EXPECT_TRUE((*source)->Skip(skip).ok());
  std::vector<float> left, right;
  while (left.size() < count) {
    auto read = (*source)->Read(count - left.size(), left, right);
    // A read of 0 has to end the loop, since a song that is too short would never reach count. The
    // excerpt is then shorter and the check below reports it.
    if (!read || *read == 0) break;
  }
  EXPECT_EQ(left.size(), count);
  std::vector<int16_t> samples;
  for (size_t i = 0; i < left.size(); ++i) {
    for (float value : {left[i], right[i]}) {
      // Clamping keeps a sample beyond full scale from overflowing 16 bits. The range is
      // symmetric: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383.5, which rounds to the
      // even 16384.
      samples.push_back(static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767)));
    }
  }
  player::testing::WriteWav(path, player::SampleRate, 2, samples);
  return left.size();
}

double LitShare(const Frame& frame) {
  if (frame.pixels.empty()) return 0.0;
  size_t lit = 0;
  for (uint32_t pixel : frame.pixels) lit += (pixel & 0xFFFFFF) != 0;
  return static_cast<double>(lit) / static_cast<double>(frame.pixels.size());
}

Pipeline::Pipeline(const std::string& description) {
  InitGstreamer();
  GError* error = nullptr;
  pipeline_ = gst_parse_launch(description.c_str(), &error);
  if (error) {
    ADD_FAILURE() << description << ": " << error->message;
    g_error_free(error);
  }
  if (pipeline_) sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
}

Pipeline::Pipeline(GstElement* pipeline) : pipeline_(pipeline) {}

Pipeline::~Pipeline() {
  if (pipeline_) {
    // GStreamer requires the NULL state before an element's last reference goes. sink_ holds a
    // reference of its own, from gst_bin_get_by_name or g_object_get, so it is released
    // separately.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  if (sink_) gst_object_unref(sink_);
}

std::string Pipeline::Error() {
  GstBus* bus = gst_element_get_bus(pipeline_);
  // Popping takes messages off the bus for good, so the results live in members: the first error
  // remains the answer of later calls, and QoS messages are counted even when the caller only asks
  // for errors.
  while (GstMessage* message = gst_bus_pop(bus)) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_QOS) ++qosMessages_;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && error_.empty()) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      error_ = std::string(error->message) + " (" + (debug ? debug : "") + ")";
      g_error_free(error);
      g_free(debug);
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return error_;
}

int Pipeline::QosMessages() {
  Error();
  return qosMessages_;
}

void Pipeline::SetState(GstState state) {
  ASSERT_NE(pipeline_, nullptr);
  const GstStateChangeReturn ret = gst_element_set_state(pipeline_, state);
  ASSERT_NE(ret, GST_STATE_CHANGE_FAILURE) << Error();
  const GstStateChangeReturn reached =
      gst_element_get_state(pipeline_, nullptr, nullptr, 60 * GST_SECOND);
  ASSERT_NE(reached, GST_STATE_CHANGE_FAILURE) << Error();
  ASSERT_NE(reached, GST_STATE_CHANGE_ASYNC) << "the state is not reached in a minute";
}

bool Pipeline::Pull(Frame& frame) {
  if (!sink_) {
    // playbin's video sink is the appsink named out.
    GstElement* sink = nullptr;
    g_object_get(pipeline_, "video-sink", &sink, nullptr);
    sink_ = sink;
  }
  if (!sink_) {
    ADD_FAILURE() << "no appsink named out";
    return false;
  }
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 60 * GST_SECOND);
  if (!sample) {
    // No sample can mean an error, the end of the stream or a timeout. An error fails the first
    // check; without one, only a sink that has reached its end passes the second.
    const std::string error = Error();
    EXPECT_EQ(error, "");
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink_))) << "no frame and no end for a minute";
    return false;
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
  frame.pts = GST_BUFFER_PTS(buffer);
  frame.duration = GST_BUFFER_DURATION(buffer);
  frame.discont = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  GstVideoFrame video;
  frame.pixels.assign(static_cast<size_t>(info.width) * static_cast<size_t>(info.height), 0);
  if (gst_video_frame_map(&video, &info, buffer, GST_MAP_READ)) {
    const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
    for (int row = 0; row < info.height; ++row) {
      // Rows are copied one by one because the stride may exceed the row's own bytes: 10 pixels
      // take 40 bytes, and any padding after them is skipped.
      std::memcpy(frame.pixels.data() + static_cast<size_t>(row) * info.width, data + row * stride,
                  static_cast<size_t>(info.width) * 4);
    }
    gst_video_frame_unmap(&video);
  } else {
    ADD_FAILURE() << "cannot read a frame";
  }
  gst_sample_unref(sample);
  return true;
}

void Pipeline::Describe(Frames& frames) {
  GstPad* pad = gst_element_get_static_pad(sink_, "sink");
  // The pad has caps only after negotiation, and sink_ may still be null before the first Pull, so
  // PullAll calls this only when at least one frame has come.
  GstCaps* caps = gst_pad_get_current_caps(pad);
  gst_object_unref(pad);
  if (!caps) {
    ADD_FAILURE() << "the appsink has no caps";
    return;
  }
  GstVideoInfo info;
  EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
  frames.width = info.width;
  frames.height = info.height;
  frames.fpsNum = info.fps_n;
  frames.fpsDen = info.fps_d;
  frames.format = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
  gst_caps_unref(caps);
}

void Pipeline::PullAll(Frames& frames) {
  Frame frame;
  while (Pull(frame)) frames.frames.push_back(frame);
  if (!frames.frames.empty()) Describe(frames);
}

}  // namespace orvalune::gst::testing
