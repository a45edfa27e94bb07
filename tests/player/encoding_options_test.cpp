// The render command's choices of quality and size: --quality, --crf and
// --bitrate as parsed, and as they shape the file.
#include <gtest/gtest.h>

#include "command_options.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "test_process.h"

namespace orvalune::player {
namespace {

// Gives the braced lists in the tests a concrete vector type to convert to. The arguments are
// views of string literals, so they outlive the parsed command.
Result<Command> Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(EncodingOptions, ParsedIntoTheChoice) {
  struct Case {
    std::vector<std::string_view> extra;
    Quality quality;
    std::optional<int> crf;
    std::optional<int64_t> bitrate;
  };
  // An empty optional means the option was not given, which must stay distinct from a given 0, as
  // in the --crf 0 case. Suffixes are decimal: 1.5M is 1.5 * 1,000,000 = 1,500,000, and a bare
  // number is bits per second. Both --name value and --name=value are covered.
  const std::vector<Case> cases = {
      {{}, Quality::Good, {}, {}},
      {{"--quality", "draft"}, Quality::Draft, {}, {}},
      {{"--quality=best", "--crf", "0"}, Quality::Best, 0, {}},
      {{"--crf=51"}, Quality::Good, 51, {}},
      {{"--bitrate", "8M"}, Quality::Good, {}, 8'000'000},
      {{"--bitrate", "2500k"}, Quality::Good, {}, 2'500'000},
      {{"--bitrate", "1.5M"}, Quality::Good, {}, 1'500'000},
      {{"--bitrate", "800000"}, Quality::Good, {}, 800'000},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> args = {"render", "in.flac", "-o", "out.mp4"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto command = Parse(args);
    ASSERT_TRUE(command) << command.error().message;
    const EncodingChoice& choice = As<RenderOptions>(command).encoding;
    EXPECT_EQ(choice.quality, c.quality);
    EXPECT_EQ(choice.crf, c.crf);
    EXPECT_EQ(choice.bitrate, c.bitrate);
  }
}

TEST(EncodingOptions, NonsenseIsAUsageError) {
  struct Case {
    std::vector<std::string_view> extra;
    std::string_view says;
  };
  // Two kinds of bit rate error are kept apart. 8G and M are malformed and get the example of the
  // form, while 1k is well formed but, at 1000, lies below the 10k minimum and gets the range.
  // Likewise --crf -1 must be read as a value out of range, not as another option.
  const std::vector<Case> cases = {
      {{"--quality", "great"}, "draft, good or best"},
      {{"--crf", "64"}, "0..63"},
      {{"--crf", "-1"}, "0..63"},
      {{"--crf", "20.5"}, "whole number"},
      {{"--bitrate", "fast"}, "such as 8M"},
      {{"--bitrate", "8G"}, "such as 8M"},
      {{"--bitrate", "1k"}, "10k..1000M"},
      {{"--bitrate", "2000M"}, "10k..1000M"},
      {{"--bitrate", "M"}, "such as 8M"},
      {{"--crf", "20", "--bitrate", "4M"}, "not both"},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> args = {"render", "in.flac", "-o", "out.mp4"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto command = Parse(args);
    ASSERT_FALSE(command) << c.says;
    EXPECT_EQ(command.error().exitStatus, 2);
    EXPECT_NE(command.error().message.find(c.says), std::string::npos) << command.error().message;
  }
  // Snapshots are single PNG frames: the video's options are not theirs.
  EXPECT_FALSE(Parse({"snapshot", "--demo", "--at", "1", "-o", "f.png", "--crf", "20"}));
}

// The same clip at each level, at a fixed CRF and at a bit rate.
TEST(EncodingOptions, LevelsOrderTheSizesAndTheBitRateIsKept) {
  using testing::RunProgram;
  testing::ScratchFolder folder;
  // Renders one clip into the folder and returns its size in bytes. It checks with EXPECT because
  // ASSERT works only in functions that return void. If a failed render leaves no file, file_size
  // throws, which also fails the test.
  auto render = [&](const std::string& name, std::vector<std::string> extra,
                    const std::string& seconds = "3") {
    std::vector<std::string> argv = {testing::PlayerPath(),
                                     "render",
                                     "--demo",
                                     "--start",
                                     "12",
                                     "--quiet",
                                     "--size",
                                     "320x180",
                                     "-o",
                                     folder / name};
    argv.insert(argv.end(), {"--duration", seconds});
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return std::filesystem::file_size(folder / name);
  };
  // The three levels share the clip, frame size and length, so only the quality setting can change
  // the size. The fixed CRF of 40 must come out smaller than even the draft level.
  const auto draft = render("draft.mp4", {"--quality", "draft"});
  const auto good = render("good.mp4", {});
  const auto best = render("best.mp4", {"--quality", "best"});
  EXPECT_LT(draft, good);
  EXPECT_LT(good, best);
  EXPECT_LT(render("crf40.mp4", {"--crf", "40"}), draft);

  // The rate is an average, which x264 reaches over some seconds.
  render("rate.mp4", {"--bitrate", "1M"}, "10");
  // The lines come as key=value, the first stream's first, so rate[1] is the video's bit rate.
  // substr(9) drops the nine characters of "bit_rate=", and the result may be 25% off: 750,000 to
  // 1,250,000 passes.
  const auto rate = testing::ProbeStreams(folder / "rate.mp4", "codec_type,bit_rate");
  ASSERT_GE(rate.size(), 2u);
  EXPECT_EQ(rate[0], "codec_type=video");
  ASSERT_TRUE(rate[1].starts_with("bit_rate="));
  EXPECT_NEAR(std::stod(rate[1].substr(9)), 1'000'000, 250'000);

  // CRF 0 is lossless, which x264 writes in its lossless profile.
  render("lossless.mp4", {"--crf", "0"});
  const auto profile = testing::ProbeStreams(folder / "lossless.mp4", "profile");
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(profile[0], "profile=High 4:4:4 Predictive");
}

}  // namespace
}  // namespace orvalune::player
