// The choice of container, codecs and picture format from the output's name
// and the options, against this FFmpeg and against one that lacks encoders.
#include "media/encoding/media_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orvalune::player {
namespace {

// This FFmpeg without H.265 and SVT-AV1, as some builds are.
const AVCodec* WithoutX265OrSvt(const char* name) {
  // Null is what avcodec_find_encoder_by_name itself gives for an unknown name, so code that takes
  // this lookup sees the two encoders as simply not built in, even where the real FFmpeg has them.
  if (std::strcmp(name, "libx265") == 0 || std::strcmp(name, "libsvtav1") == 0) return nullptr;
  return avcodec_find_encoder_by_name(name);
}

// This FFmpeg without any encoder of the known list, nor libopus.
const AVCodec* WithoutAnyVideoEncoder(const char* name) {
  // The aac encoder stays within reach so that the MP4 case below can still get its sound; only
  // the video side is then put to the test.
  if (std::strcmp(name, "aac") == 0) return avcodec_find_encoder_by_name(name);
  return nullptr;
}

// Sets the codec names and the chroma flag only; a test of the quality value fills in its own
// EncodingChoice.
EncodingChoice Codecs(std::string video, std::string audio = "", bool fullChroma = false) {
  EncodingChoice choice;
  choice.videoCodec = std::move(video);
  choice.audioCodec = std::move(audio);
  choice.fullChroma = fullChroma;
  return choice;
}

TEST(MediaFormat, ContainerFromTheExtensionWithItsDefaults) {
  // No lookup is passed in this test, so the results depend on the encoders of the FFmpeg at hand.
  // The skip also leaves the test body, so none of the cases run.
  if (!avcodec_find_encoder_by_name("libx264") || !avcodec_find_encoder_by_name("libvpx-vp9") ||
      !avcodec_find_encoder_by_name("libopus")) {
    GTEST_SKIP() << "this FFmpeg lacks libx264, libvpx-vp9 or libopus";
  }
  struct Case {
    const char* output;
    const char* muxer;
    const char* video;
    const char* audio;
  };
  // The second case has a dot in the folder's name and a capitalised extension: neither may change
  // the result, so "dir.x/Out.MP4" gives the same as "out.mp4".
  const Case cases[] = {
      {"out.mp4", "mp4", "libx264", "aac"},          {"dir.x/Out.MP4", "mp4", "libx264", "aac"},
      {"out.mov", "mov", "libx264", "aac"},          {"out.mkv", "matroska", "libx264", "aac"},
      {"out.webm", "webm", "libvpx-vp9", "libopus"},
  };
  for (const Case& c : cases) {
    auto format = ChooseMediaFormat(c.output, EncodingChoice{});
    ASSERT_TRUE(format) << c.output << ": " << format.error().message;
    EXPECT_STREQ(format->muxer, c.muxer) << c.output;
    // A successful choice can still carry a null video encoder, as the fallback case further down
    // shows, so this must stop the test before the name is read through the pointer.
    ASSERT_TRUE(format->video) << c.output;
    EXPECT_STREQ(format->video->name, c.video) << c.output;
    EXPECT_STREQ(format->audio->name, c.audio) << c.output;
    EXPECT_EQ(format->pixels, AV_PIX_FMT_YUV420P) << c.output;
  }
}

TEST(MediaFormat, RefusalsSayWhatWouldWork) {
  struct Case {
    const char* output;
    EncodingChoice choice;
    const char* says;
  };
  // Only the last extension counts, so "out.mp4.part" is refused as .part. The unknown codecs are
  // tried with .mkv, which has no refusal of a known codec in this table.
  const Case cases[] = {
      {"out.avi",
       {},
       "cannot write .avi files; the output's name must end in .mp4, .mov, .mkv or .webm"},
      {"out", {}, "the output's name has no extension"},
      {"out.mp4.part", {}, "cannot write .part files"},
      {"out.webm", Codecs("h264"), "WebM files hold VP9 or AV1 video, not H.264"},
      {"out.mov", Codecs("vp9"), "QuickTime files hold H.264 or H.265 video, not VP9"},
      {"out.mov", Codecs("", "opus"), "QuickTime files hold aac sound, not opus"},
      {"out.webm", Codecs("", "aac"), "WebM files hold opus sound, not aac"},
      {"out.mkv", Codecs("mpeg2"), "unknown video codec 'mpeg2'; choose h264, h265, vp9 or av1"},
      {"out.mkv", Codecs("", "mp3"), "unknown audio codec 'mp3'; choose aac, opus or copy"},
  };
  for (const Case& c : cases) {
    auto format = ChooseMediaFormat(c.output, c.choice);
    ASSERT_FALSE(format) << c.says;
    EXPECT_NE(format.error().message.find(c.says), std::string::npos) << format.error().message;
    // A refused choice carries status 2, unlike the outputs refused in the output safety tests,
    // where the player exits with 1.
    EXPECT_EQ(format.error().exitStatus, 2) << c.says;
  }
}

TEST(MediaFormat, AMissingEncoderIsOneLineNamingWhatIsThere) {
  // The replaced lookup still asks the real FFmpeg for every other name, so the encoders expected
  // in the message must really be there.
  if (!avcodec_find_encoder_by_name("libaom-av1") || !avcodec_find_encoder_by_name("libx264")) {
    GTEST_SKIP() << "this FFmpeg lacks libaom-av1 or libx264";
  }
  auto missing = ChooseMediaFormat("out.mp4", Codecs("h265"), WithoutX265OrSvt);
  ASSERT_FALSE(missing);
  const std::string& line = missing.error().message;
  EXPECT_NE(line.find("this FFmpeg has no H.265 encoder (libx265)"), std::string::npos) << line;
  EXPECT_NE(line.find("libx264"), std::string::npos) << line;
  EXPECT_NE(line.find("libaom-av1"), std::string::npos) << line;
  // The list of alternatives has to come from the lookup that was passed in: a list taken straight
  // from FFmpeg would name libsvtav1 wherever it is built in.
  EXPECT_EQ(line.find("libsvtav1"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);

  // AV1 falls to the other encoder; named, the missing one is refused.
  auto av1 = ChooseMediaFormat("out.mkv", Codecs("av1"), WithoutX265OrSvt);
  ASSERT_TRUE(av1) << av1.error().message;
  EXPECT_STREQ(av1->video->name, "libaom-av1");
  // "av1" leaves the encoder open, while "libsvtav1" asks for that one alone, so libaom-av1 may
  // not step in for it.
  EXPECT_FALSE(ChooseMediaFormat("out.mkv", Codecs("libsvtav1"), WithoutX265OrSvt));

  // WebM's Opus, and no video encoder at all but for the default H.264's
  // stand-ins.
  auto bare = ChooseMediaFormat("out.webm", {}, WithoutAnyVideoEncoder);
  ASSERT_FALSE(bare);
  EXPECT_NE(bare.error().message.find("its video encoders here are none"), std::string::npos)
      << bare.error().message;
  auto fallback = ChooseMediaFormat("out.mp4", {}, WithoutAnyVideoEncoder);
  ASSERT_TRUE(fallback) << fallback.error().message;
  // Success with a null video: whoever uses the result must check the pointer before reading the
  // encoder from it.
  EXPECT_EQ(fallback->video, nullptr);
}

TEST(MediaFormat, FullChromaOnlyWhereTheEncoderTakesIt) {
  if (!avcodec_find_encoder_by_name("libx264") || !avcodec_find_encoder_by_name("libsvtav1")) {
    GTEST_SKIP() << "this FFmpeg lacks libx264 or libsvtav1";
  }
  auto h264 = ChooseMediaFormat("out.mp4", Codecs("", "", true));
  ASSERT_TRUE(h264) << h264.error().message;
  EXPECT_EQ(h264->pixels, AV_PIX_FMT_YUV444P);
  // Asking for full chroma is binding: the choice fails instead of quietly going back to yuv420p.
  auto svt = ChooseMediaFormat("out.mp4", Codecs("libsvtav1", "", true));
  ASSERT_FALSE(svt);
  EXPECT_NE(svt.error().message.find("libsvtav1 cannot write yuv444p"), std::string::npos);
}

TEST(MediaFormat, CrfBeyondTheEncodersRange) {
  if (!avcodec_find_encoder_by_name("libx264") || !avcodec_find_encoder_by_name("libvpx-vp9")) {
    GTEST_SKIP() << "this FFmpeg lacks libx264 or libvpx-vp9";
  }
  EncodingChoice choice;
  // 60 lies above libx264's limit of 51 but within the 0..63 of libvpx-vp9, so the same choice
  // fails for .mp4 and passes for .webm. The range is thus checked against the encoder that the
  // extension led to.
  choice.crf = 60;
  auto x264 = ChooseMediaFormat("out.mp4", choice);
  ASSERT_FALSE(x264);
  EXPECT_NE(x264.error().message.find("--crf for libx264 must be 0..51"), std::string::npos);
  EXPECT_TRUE(ChooseMediaFormat("out.webm", choice));
}

TEST(ImageFormat, FromTheExtension) {
  EXPECT_EQ(*ChooseImageFormat("a.png"), ImageFormat::Png);
  EXPECT_EQ(*ChooseImageFormat("a.JPG"), ImageFormat::Jpeg);
  EXPECT_EQ(*ChooseImageFormat("a.jpeg"), ImageFormat::Jpeg);
  EXPECT_EQ(*ChooseImageFormat("a.webp"), ImageFormat::WebP);
  // An unsupported extension, no extension, and a bare "png" without a dot, which is a file's name
  // and not an extension.
  for (const char* refused : {"a.gif", "a", "png"}) {
    auto format = ChooseImageFormat(refused);
    ASSERT_FALSE(format) << refused;
    EXPECT_NE(format.error().message.find(".png, .jpg, .jpeg or .webp"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvalune::player
