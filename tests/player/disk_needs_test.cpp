// What a render needs of the disk, told before it starts, and how its file
// keeps its index: whole at the front for lengths that are known and not
// too long, in fragments otherwise.
#include "render/disk_needs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "test_process.h"

namespace orvalune::player {
namespace {

using testing::PlayerPath;
using testing::ProbeStreams;
using testing::ReadFile;
using testing::RunProgram;
using testing::ScratchFolder;

TEST(DiskNeeds, ALargeRenderIsToldAndOneThatMayNotFitIsWarnedOf) {
  constexpr uint64_t GB = 1000000000;
  const struct {
    int width, height;
    double seconds;
    uint64_t free;
    bool quiet;
    std::string said;  // "" for nothing
  } cases[] = {
      // Ten hours at 720p is tens of gigabytes.
      {1280, 720, 36000, 2000 * GB, false, "this render will need up to about "},
      {1280, 720, 36000, 2000 * GB, true, ""},
      {1280, 720, 36000, 10 * GB, false, "warning: this render may need up to about "},
      {1280, 720, 36000, 10 * GB, true, "warning: this render may need up to about "},
      // A song is a few megabytes.
      {320, 180, 240, 10 * GB, false, ""},
      {320, 180, 240, 1000000, false, "warning: this render may need up to about "},
  };
  for (const auto& c : cases) {
    const auto lines = DiskNeeds(c.width, c.height, 60, c.seconds, c.free, "/videos", c.quiet);
    SCOPED_TRACE(std::to_string(c.seconds) + " s, " + std::to_string(c.free) + " bytes free");
    if (c.said.empty()) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.said)) << lines[0];
    EXPECT_NE(lines[0].find(" free in '/videos'"), std::string::npos) << lines[0];
  }
  EXPECT_GT(EstimatedFileBytes(1280, 720, 60, 36000), 50.0 * GB);
}

// The estimate is what the player's files take, at most and not many times
// over, on silence (which this visualiser draws with the most detail) and on
// the demo track's music.
TEST(DiskNeeds, TheEstimateBoundsRealRenders) {
  ScratchFolder folder;
  testing::WriteWav(folder / "silence.wav", 44100, 2, std::vector<int16_t>(2 * 4 * 44100));
  for (const std::string size : {"320x180", "960x540"}) {
    for (const std::string& input : {std::string("--demo"), folder / "silence.wav"}) {
      std::vector<std::string> args = {PlayerPath(), "render",  input, "--size",          size,
                                       "--quiet",    "--force", "-o",  folder / "out.mp4"};
      if (input == "--demo") args.insert(args.end(), {"--start", "20", "--duration", "4"});
      const auto run = RunProgram(args);
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const double bytes = static_cast<double>(std::filesystem::file_size(folder / "out.mp4"));
      const double estimate =
          EstimatedFileBytes(size == "320x180" ? 320 : 960, size == "320x180" ? 180 : 540, 60, 4);
      EXPECT_LE(bytes, estimate) << size << " " << input;
      EXPECT_GE(bytes, estimate / 4) << size << " " << input;
    }
  }
}

// Where the index of the whole file sits at its front, and where the file is
// made of fragments: both play to their full length.
TEST(RenderIndex, WholeAtTheFrontForAKnownLengthInFragmentsForAnUnknownOne) {
  ScratchFolder folder;
  std::vector<int16_t> tone(2 * 2 * 44100);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i * 37 % 3000);
  testing::WriteWav(folder / "tone.wav", 44100, 2, tone);
  // Read from a pipe, the length is not known before the end.
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::thread writer(
      [&] { std::ofstream(folder / "pipe", std::ios::binary) << ReadFile(folder / "tone.wav"); });
  const auto piped = RunProgram({PlayerPath(), "render", folder / "pipe", "--size", "32x32",
                                 "--quiet", "-o", folder / "piped.mp4"});
  writer.join();
  const auto known = RunProgram({PlayerPath(), "render", folder / "tone.wav", "--size", "32x32",
                                 "--quiet", "-o", folder / "known.mp4"});
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  ASSERT_EQ(known.exitStatus, 0) << known.err;

  for (const std::string name : {"known.mp4", "piped.mp4"}) {
    const std::string file = ReadFile(folder / name);
    const bool fragments = name == "piped.mp4";
    EXPECT_EQ(file.find("moof") != std::string::npos, fragments) << name;
    EXPECT_LT(file.find("moov"), file.find("mdat")) << name << ": the index is not at the front";
    const auto streams = ProbeStreams(folder / name, "codec_type,duration");
    ASSERT_EQ(streams.size(), 4u) << name;
    EXPECT_EQ(streams[0], "codec_type=video");
    EXPECT_NEAR(std::stod(streams[1].substr(9)), 2.0, 1.0 / 60) << name;
  }
}

}  // namespace
}  // namespace orvalune::player
