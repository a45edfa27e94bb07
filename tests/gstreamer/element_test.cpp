// The element in pipelines of its own: its pads and caps, its frames at
// every kind of rate, the player's frames, seeking, and two at once.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gst_support.h"
#include "test_process.h"

namespace orvalune::gst::testing {
namespace {

using player::testing::RunProgram;
using player::testing::ScratchFolder;

// The caps string for the element's output at a size and rate.
std::string VideoCaps(int width, int height, const std::string& rate) {
  return "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
         ",framerate=" + rate;
}

std::string WavPipeline(const std::string& wav, const std::string& caps) {
  return "filesrc location=" + wav + " ! wavparse ! audioconvert ! orvalune ! " + caps +
         " ! appsink name=out sync=false";
}

TEST(Element, ShowsItsPadsAndCapsAndHasNoSettings) {
  InitGstreamer();
  GstElementFactory* factory = gst_element_factory_find("orvalune");
  ASSERT_NE(factory, nullptr) << "the build tree's plug-in is not found";
  EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS),
               "Visualization");
  GstCaps* audio =
      gst_caps_from_string("audio/x-raw,format=F32LE,rate=44100,channels=2,layout=interleaved");
  GstCaps* otherRate =
      gst_caps_from_string("audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved");
  GstCaps* video =
      gst_caps_from_string("video/x-raw,format=BGRx,width=320,height=240,framerate=60/1");
  EXPECT_TRUE(gst_element_factory_can_sink_all_caps(factory, audio));
  EXPECT_FALSE(gst_element_factory_can_sink_any_caps(factory, otherRate));
  EXPECT_TRUE(gst_element_factory_can_src_all_caps(factory, video));
  gst_caps_unref(audio);
  gst_caps_unref(otherRate);
  gst_caps_unref(video);

  GstElement* element = gst_element_factory_create(factory, nullptr);
  ASSERT_NE(element, nullptr);
  guint count = 0;
  GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
  std::set<std::string> names;
  for (guint i = 0; i < count; ++i) names.insert(properties[i]->name);
  g_free(properties);
  EXPECT_EQ(names, (std::set<std::string>{"name", "parent"}));
  gst_object_unref(element);
  gst_object_unref(factory);
}

TEST(Element, GstInspectFindsItInTheBuildTree) {
  if (ORVALUNE_SANITIZED_PLUGIN && std::string(ORVALUNE_SANITIZER_PRELOAD).empty()) {
    GTEST_SKIP() << "no sanitizer runtime to preload into gst-inspect-1.0";
  }
  ScratchFolder scratch;
  const ScopedEnvironment environment(
      {{"GST_PLUGIN_PATH", ORVALUNE_GST_PLUGIN_DIR}, {"GST_REGISTRY", scratch / "registry.bin"}});
  const ScopedEnvironment sanitized = SanitizedPluginEnvironment();
  const auto result = RunProgram({"gst-inspect-1.0", "orvalune"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (const char* expected :
       {"Klass                    Visualization", "SINK template: 'sink'", "audio/x-raw",
        "format: F32LE", "rate: 44100", "channels: 2", "SRC template: 'src'", "video/x-raw",
        "format: BGRx", "framerate: [ 1/10, 1000/1 ]"}) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
  }
}

struct RateCase {
  std::string rate;
  int num, den;
};

// At every kind of rate (drawn frame for frame, every other frame drawn, and
// hidden steps between frames a second or more apart) a song gives frames
// on the rate's grid of times, lit, whose pictures keep changing.
TEST(Element, EveryKindOfRateGivesLitChangingFramesOnItsGrid) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  const uint64_t samples = WriteSongExcerpt(wav, 12.0, 6.0);
  const RateCase cases[] = {
      {"60/1", 60, 1}, {"30000/1001", 30000, 1001}, {"144/1", 144, 1}, {"1/1", 1, 1}, {"1/2", 1, 2},
  };
  for (const RateCase& rate : cases) {
    SCOPED_TRACE(rate.rate + " fps");
    Pipeline pipeline(WavPipeline(wav, VideoCaps(64, 48, rate.rate)));
    pipeline.SetState(GST_STATE_PLAYING);
    Frames frames;
    pipeline.PullAll(frames);
    EXPECT_EQ(frames.format, "BGRx");
    // Every frame whose time lies within the audio.
    const uint64_t expected =
        (samples * static_cast<uint64_t>(rate.num) + 44100ull * rate.den - 1) /
        (44100ull * static_cast<uint64_t>(rate.den));
    ASSERT_EQ(frames.frames.size(), expected);
    size_t lit = 0, changes = 0;
    for (size_t n = 0; n < frames.frames.size(); ++n) {
      const Frame& frame = frames.frames[n];
      const GstClockTime pts = gst_util_uint64_scale(n, GST_SECOND * rate.den, rate.num);
      EXPECT_EQ(frame.pts, pts) << "frame " << n;
      EXPECT_EQ(frame.duration,
                gst_util_uint64_scale(n + 1, GST_SECOND * rate.den, rate.num) - pts);
      lit += LitShare(frame) > 0.01;
      if (n > 0) changes += frame.pixels != frames.frames[n - 1].pixels;
    }
    // The flight takes a few frames to warm up from the silence before the
    // first; after that every frame is lit, and no picture lasts more than
    // three frames.
    EXPECT_GE(lit, frames.frames.size() * 3 / 4);
    EXPECT_GE(changes + 2, (frames.frames.size() - 1) / 3);
  }
}

// 0x00RRGGBB pixels of a PNG file.
std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// For the same audio and size, the element draws the frames that the
// player renders: those of 'orvalune snapshot', which shows render's frame
// at a given time.  Each snapshot runs the whole animation up to its frame,
// so a late frame that matches shows that every step before it did.
TEST(Element, DrawsThePlayersFrames) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 30.0, 3.0);
  Pipeline pipeline(WavPipeline(wav, VideoCaps(96, 64, "60/1")));
  pipeline.SetState(GST_STATE_PLAYING);
  Frames frames;
  pipeline.PullAll(frames);
  ASSERT_EQ(frames.frames.size(), 180u);
  std::vector<size_t> chosen;
  for (size_t n = 0; n < 12; ++n) chosen.push_back(n);
  for (size_t n = 12; n < 180; n += 21) chosen.push_back(n);
  chosen.push_back(179);
  for (size_t n : chosen) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::string png = scratch / ("frame" + std::to_string(n) + ".png");
    char at[32];
    // Half way through the frame's time on screen.
    std::snprintf(at, sizeof at, "%.6f", (static_cast<double>(n) + 0.5) / 60.0);
    const auto result = RunProgram({ORVALUNE_PLAYER_PATH, "snapshot", wav, "--at", at, "--size",
                                    "96x64", "--fps", "60", "-o", png, "--quiet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    int width = 0, height = 0;
    const std::vector<uint32_t> expected = ReadPng(png, width, height);
    ASSERT_EQ(width, 96);
    ASSERT_EQ(height, 64);
    EXPECT_TRUE(frames.frames[n].pixels == expected);
  }
  EXPECT_GT(LitShare(frames.frames[179]), 0.01);
}

// For the same audio, size and rate, every frame the element draws is the
// frame that 'orvalune render' draws, as its frame dump for the tests
// shows: at a rate drawn as it is, at a fractional one, at one drawn less
// often and shown again, and at one with frames run between.
TEST(Element, DrawsEveryFrameRenderDraws) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 33.0, 4.0);
  for (const std::string rate : {"60/1", "30000/1001", "144/1", "1/1"}) {
    SCOPED_TRACE(rate + " fps");
    Pipeline pipeline(WavPipeline(wav, VideoCaps(48, 32, rate)));
    pipeline.SetState(GST_STATE_PLAYING);
    Frames frames;
    pipeline.PullAll(frames);

    const std::string dump = scratch / "frames.rgb";
    const ScopedEnvironment environment({{"ORVALUNE_FRAME_DUMP", dump}});
    const auto result = RunProgram({ORVALUNE_PLAYER_PATH, "render", wav, "-o", scratch / "song.mp4",
                                    "--size", "48x32", "--fps", rate, "--force", "--quiet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::ifstream in(dump, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t frameBytes = 48 * 32 * 3;
    ASSERT_EQ(bytes.size() % frameBytes, 0u);
    ASSERT_EQ(frames.frames.size(), bytes.size() / frameBytes);
    for (size_t n = 0; n < frames.frames.size(); ++n) {
      const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + n * frameBytes);
      std::vector<uint32_t> expected(48 * 32);
      for (size_t i = 0; i < expected.size(); ++i) {
        expected[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
      }
      ASSERT_TRUE(frames.frames[n].pixels == expected) << "frame " << n;
    }
    EXPECT_GT(LitShare(frames.frames.back()), 0.01);
  }
}

// Flushing seeks while playing and while paused: frames come again from the
// new place, on the grid from there, lit, and the end of the stream passes.
TEST(Element, SeeksAndFlushesKeepFramesComingToTheEnd) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 40.0, 5.0);
  Pipeline pipeline(WavPipeline(wav, VideoCaps(64, 48, "60/1")));
  pipeline.SetState(GST_STATE_PLAYING);
  Frame frame;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pipeline.Pull(frame));

  const auto seek = [&](double seconds) {
    const auto target = static_cast<gint64>(seconds * GST_SECOND);
    ASSERT_TRUE(gst_element_seek_simple(
        pipeline.get(), GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target));
  };
  for (double target : {3.0, 1.0, 4.0, 2.5}) {
    SCOPED_TRACE("seek to " + std::to_string(target));
    seek(target);
    ASSERT_TRUE(pipeline.Pull(frame));
    const auto at = static_cast<GstClockTime>(target * GST_SECOND);
    EXPECT_GE(frame.pts, at);
    EXPECT_LT(frame.pts, at + GST_SECOND / 60);
    std::vector<Frame> after{frame};
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(pipeline.Pull(frame));
      after.push_back(frame);
    }
    // The first frame from the new place is marked as a discontinuity.
    EXPECT_TRUE(after[0].discont);
    for (size_t i = 1; i < after.size(); ++i) {
      EXPECT_EQ(after[i].pts - after[0].pts, gst_util_uint64_scale(i, GST_SECOND, 60));
      EXPECT_FALSE(after[i].discont);
    }
    EXPECT_GT(LitShare(after.back()), 0.01);
    if (target == 4.0) {
      // And while paused.
      pipeline.SetState(GST_STATE_PAUSED);
      seek(0.5);
      pipeline.SetState(GST_STATE_PLAYING);
      ASSERT_TRUE(pipeline.Pull(frame));
      EXPECT_GE(frame.pts, GST_SECOND / 2);
      EXPECT_LT(frame.pts, GST_SECOND / 2 + GST_SECOND / 60);
    }
  }
  // From 2.5 s on, every frame to the end of the 5 s, then the end.
  GstClockTime last = frame.pts;
  while (pipeline.Pull(frame)) last = frame.pts;
  EXPECT_EQ(last, gst_util_uint64_scale(299, GST_SECOND, 60));
  EXPECT_EQ(pipeline.Error(), "");
}

// A gap in the audio's timestamps starts a new grid of frames where the audio
// goes on, its first frame marked as a discontinuity; no frame is made for
// the gap.
TEST(Element, AGapInTheAudioStartsANewGridAfterIt) {
  Pipeline pipeline(
      "appsrc name=in format=time caps=audio/x-raw,format=F32LE,rate=44100,"
      "channels=2,layout=interleaved ! orvalune ! " +
      VideoCaps(32, 24, "60/1") + " ! appsink name=out sync=false");
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline.get()), "in");
  ASSERT_NE(source, nullptr);
  // One second of a 441 Hz tone at 0 s, and one at 2.5 s, queued before
  // the pipeline starts.
  for (const GstClockTime start : {GstClockTime{0}, GstClockTime{5 * GST_SECOND / 2}}) {
    std::vector<float> samples(2 * 44100);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 441.0 *
                                                      static_cast<double>(i / 2) / 44100.0));
    }
    GstBuffer* buffer = gst_buffer_new_memdup(samples.data(), samples.size() * sizeof(float));
    GST_BUFFER_PTS(buffer) = start;
    GST_BUFFER_DURATION(buffer) = GST_SECOND;
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), buffer), GST_FLOW_OK);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(source));
  gst_object_unref(source);
  pipeline.SetState(GST_STATE_PLAYING);
  Frames frames;
  pipeline.PullAll(frames);
  ASSERT_EQ(frames.frames.size(), 120u);
  for (size_t n = 0; n < 120; ++n) {
    const GstClockTime start = n < 60 ? 0 : 5 * GST_SECOND / 2;
    EXPECT_EQ(frames.frames[n].pts, start + gst_util_uint64_scale(n % 60, GST_SECOND, 60));
    EXPECT_EQ(frames.frames[n].discont, n % 60 == 0) << "frame " << n;
  }
}

// Downstream asking for another size in the middle of a stream gets it from
// the next frame on, with the flight going on on the same grid of times.
TEST(Element, TakesANewSizeInTheMiddleOfAStream) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 15.0, 2.0);
  // The animation does not depend on the size: runs at either size show
  // the same flight.
  Frames large, small;
  for (auto [frames, width, height] : {std::tuple(&large, 64, 48), std::tuple(&small, 32, 24)}) {
    Pipeline pipeline(WavPipeline(wav, VideoCaps(width, height, "60/1")));
    pipeline.SetState(GST_STATE_PLAYING);
    pipeline.PullAll(*frames);
    ASSERT_EQ(frames->frames.size(), 120u);
  }

  Pipeline pipeline("filesrc location=" + wav +
                    " ! wavparse ! audioconvert ! orvalune ! capsfilter name=size caps=" +
                    VideoCaps(64, 48, "60/1") + " ! appsink name=out sync=false max-buffers=1");
  pipeline.SetState(GST_STATE_PLAYING);
  std::vector<Frame> frames;
  Frame frame;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(pipeline.Pull(frame));
    frames.push_back(frame);
  }
  GstElement* size = gst_bin_get_by_name(GST_BIN(pipeline.get()), "size");
  GstCaps* smaller = gst_caps_from_string(VideoCaps(32, 24, "60/1").c_str());
  g_object_set(size, "caps", smaller, nullptr);
  gst_caps_unref(smaller);
  gst_object_unref(size);
  while (pipeline.Pull(frame)) frames.push_back(frame);

  ASSERT_EQ(frames.size(), large.frames.size());
  size_t before = 0;
  for (size_t n = 0; n < frames.size(); ++n) {
    EXPECT_EQ(frames[n].pts, large.frames[n].pts) << "frame " << n;
    const bool isLarge = frames[n].pixels.size() == 64u * 48u;
    before += isLarge;
    const Frames& same = isLarge ? large : small;
    EXPECT_TRUE(frames[n].pixels == same.frames[n].pixels) << "frame " << n;
  }
  EXPECT_GE(before, 20u);
  EXPECT_LT(before, 30u);
}

// Frames that downstream's QoS says would be late are not drawn, and the
// frames after them are those of a run without the drops: the dropped ones
// still move the animation on, at 1x1.
TEST(Element, DropsLateFramesWithoutChangingTheOnesAfter) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 25.0, 3.0);
  const std::string caps = VideoCaps(64, 48, "60/1");
  Frames full;
  {
    Pipeline pipeline(WavPipeline(wav, caps));
    pipeline.SetState(GST_STATE_PLAYING);
    pipeline.PullAll(full);
  }
  ASSERT_EQ(full.frames.size(), 180u);

  // A short queue in the sink keeps the element close behind the frames
  // pulled.
  Pipeline pipeline("filesrc location=" + wav +
                    " ! wavparse ! audioconvert ! orvalune name=vis ! " + caps +
                    " ! appsink name=out sync=false max-buffers=1");
  pipeline.SetState(GST_STATE_PLAYING);
  std::vector<Frame> kept;
  Frame frame;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(pipeline.Pull(frame));
    kept.push_back(frame);
  }
  // Half a second late at frame 29: nothing is worth drawing for about a
  // second.
  GstElement* vis = gst_bin_get_by_name(GST_BIN(pipeline.get()), "vis");
  ASSERT_NE(vis, nullptr);
  GstPad* src = gst_element_get_static_pad(vis, "src");
  ASSERT_TRUE(gst_pad_send_event(
      src, gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 0.5, GST_SECOND / 2, frame.pts)));
  gst_object_unref(src);
  gst_object_unref(vis);
  while (pipeline.Pull(frame)) kept.push_back(frame);

  EXPECT_LT(kept.size(), full.frames.size() - 40);
  EXPECT_EQ(kept.back().pts, full.frames.back().pts);
  for (const Frame& shown : kept) {
    const auto n = static_cast<size_t>(gst_util_uint64_scale_round(shown.pts, 60, GST_SECOND));
    ASSERT_LT(n, full.frames.size());
    ASSERT_EQ(shown.pts, full.frames[n].pts);
    ASSERT_TRUE(shown.pixels == full.frames[n].pixels) << "frame " << n;
  }
  EXPECT_GT(pipeline.QosMessages(), 0) << "no QoS message for the dropped frames";
}

// Each element draws with a visualiser of its own: a stream's frames are the
// same whether or not another element draws beside it at the same time.
TEST(Element, TwoAtOnceEachDrawTheirOwnStream) {
  ScratchFolder scratch;
  const std::string wav = scratch / "song.wav";
  WriteSongExcerpt(wav, 20.0, 2.0);
  const std::string description = WavPipeline(wav, VideoCaps(64, 48, "60/1"));
  Frames alone;
  {
    Pipeline pipeline(description);
    pipeline.SetState(GST_STATE_PLAYING);
    pipeline.PullAll(alone);
  }
  ASSERT_EQ(alone.frames.size(), 120u);

  Pipeline first(description);
  Pipeline second("audiotestsrc num-buffers=100 wave=pink-noise ! audioconvert ! orvalune ! " +
                  VideoCaps(64, 48, "60/1") + " ! appsink name=out sync=false");
  first.SetState(GST_STATE_PLAYING);
  second.SetState(GST_STATE_PLAYING);
  Frames together, other;
  Frame frame;
  bool firstGoes = true, secondGoes = true;
  while (firstGoes || secondGoes) {
    if (firstGoes && (firstGoes = first.Pull(frame))) together.frames.push_back(frame);
    if (secondGoes && (secondGoes = second.Pull(frame))) other.frames.push_back(frame);
  }
  ASSERT_EQ(together.frames.size(), alone.frames.size());
  for (size_t n = 0; n < alone.frames.size(); ++n) {
    ASSERT_TRUE(together.frames[n].pixels == alone.frames[n].pixels) << "frame " << n;
  }
  EXPECT_GT(other.frames.size(), 100u);
  EXPECT_GT(LitShare(other.frames.back()), 0.01);
}

// playbin shows the element as its visualisation and plays a whole song.
TEST(Element, PlaybinPlaysASongToTheEndWithIt) {
  InitGstreamer();
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  ASSERT_NE(playbin, nullptr);
  Pipeline pipeline(playbin);
  GstElement* vis = gst_element_factory_make("orvalune", nullptr);
  ASSERT_NE(vis, nullptr);
  GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(audioSink, "sync", FALSE, nullptr);
  GstElement* videoSink = gst_element_factory_make("appsink", "out");
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,width=64,height=48");
  g_object_set(videoSink, "sync", FALSE, "caps", caps, nullptr);
  gst_caps_unref(caps);
  gchar* uri = gst_filename_to_uri(RealSongPath().c_str(), nullptr);
  // flags: audio (2) and vis (8).
  g_object_set(playbin, "uri", uri, "flags", 2 | 8, "vis-plugin", vis, "audio-sink", audioSink,
               "video-sink", videoSink, nullptr);
  g_free(uri);
  pipeline.SetState(GST_STATE_PLAYING);
  Frames frames;
  pipeline.PullAll(frames);
  EXPECT_EQ(pipeline.Error(), "");
  ASSERT_FALSE(frames.frames.empty());
  EXPECT_EQ(frames.fpsNum, 60);
  EXPECT_EQ(frames.fpsDen, 1);
  // sdmusic.ogg lasts 50.84 s.
  const GstClockTime last = frames.frames.back().pts;
  EXPECT_GT(last, 50 * GST_SECOND);
  EXPECT_LT(last, 51 * GST_SECOND);
  EXPECT_GE(frames.frames.size(), 3000u);
  size_t lit = 0;
  for (const Frame& frame : frames.frames) lit += LitShare(frame) > 0.01;
  EXPECT_GE(lit, frames.frames.size() * 3 / 4);
}

}  // namespace
}  // namespace orvalune::gst::testing
