// A file's claimed length against what reading it shows, and the remaining
// time that rests on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/progress.h"
#include "media/input/audio_decoder.h"
#include "media/input/claimed_duration.h"
#include "media/input/read_ahead_source.h"
#include "test_process.h"

namespace orvalune::player {
namespace {

TEST(ClaimedDuration, HoldsUntilReadingShowsItFalse) {
  struct Case {
    double claimed, decoded, shareRead;
    bool holds;
  };
  const Case cases[] = {
      {180.0, 0.0, 0.0, true},      // nothing read yet
      {180.0, 90.0, 0.5, true},     // as claimed
      {180.0, 30.0, 0.5, true},     // a quiet start: the bytes run ahead, not threefold
      {180.0, 60.0, 0.01, true},    // bytes behind (a loud start, or probing ahead)
      {180.0, 100.0, -1.0, true},   // bytes unknown
      {180.0, 181.0, 1.0, true},    // the decoder's edges
      {180.0, 182.0, 1.0, false},   // more audio than claimed
      {180.0, 200.0, -1.0, false},  // likewise, bytes unknown
      {26122.0, 1.0, 0.05, false},  // the header counts far more frames than follow
      {26122.0, 1.0, 0.015, true},  // too little read to judge
      {600.0, 30.0, 0.25, false},   // the bytes run five times ahead
      {600.0, 60.0, 0.25, true},    // two and a half: a variable bit rate
      {0.0, 1.0, 0.5, false},       // no length at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClaimedDurationHolds(c.claimed, c.decoded, c.shareRead), c.holds)
        << c.claimed << " s claimed, " << c.decoded << " s decoded, " << c.shareRead << " read";
  }
}

// A 20 s MP3 whose header counts a million frames (about 7 hours 15 min),
// and the same file as it was made.
struct LyingMp3 {
  testing::ScratchFolder folder;
  std::string honest = folder / "honest.mp3", lying = folder / "lying.mp3";

  bool Make() {
    if (testing::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=20", "-ac", "2", "-c:a", "libmp3lame",
                             "-b:a", "128k", honest})
            .exitStatus != 0) {
      return false;
    }
    std::ifstream in(honest, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first frame's Info (or Xing) block: tag, flags, then the frame count.
    size_t at = bytes.find("Info");
    if (at == std::string::npos) at = bytes.find("Xing");
    if (at == std::string::npos || (static_cast<unsigned char>(bytes[at + 7]) & 1) == 0) {
      return false;
    }
    const uint32_t frames = 1000000;
    for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<char>(frames >> (24 - 8 * i));
    std::ofstream(lying, std::ios::binary) << bytes;
    return true;
  }
};

// Reads source to its end, returning the length it claims after the first
// three seconds.
std::optional<double> ClaimAfterThreeSeconds(SampleSource& source) {
  std::vector<float> left, right;
  std::optional<double> claim = source.DurationSeconds();
  for (size_t total = 0;;) {
    auto read = source.Read(4096, left, right);
    if (!read || *read == 0) break;
    total += *read;
    if (total >= 3 * SampleRate && total < 3 * SampleRate + 4096) claim = source.DurationSeconds();
  }
  return claim;
}

TEST(ClaimedDuration, ALyingHeaderIsDroppedOnceReadingShowsIt) {
  LyingMp3 files;
  ASSERT_TRUE(files.Make()) << "ffmpeg could not make the MP3 with an Info frame";
  auto lying = OpenAudioFile(files.lying);
  ASSERT_TRUE(lying) << lying.error().message;
  // Before reading, the header's word is all there is.
  ASSERT_TRUE((*lying)->DurationSeconds());
  EXPECT_GT(*(*lying)->DurationSeconds(), 7 * 3600.0);
  EXPECT_FALSE(ClaimAfterThreeSeconds(**lying));

  // Read on a thread of its own, as render does.
  auto again = OpenAudioFile(files.lying);
  ASSERT_TRUE(again);
  ReadAheadSource ahead(std::move(again).value());
  EXPECT_FALSE(ClaimAfterThreeSeconds(ahead));

  auto honest = OpenAudioFile(files.honest);
  ASSERT_TRUE(honest);
  const std::optional<double> claim = ClaimAfterThreeSeconds(**honest);
  ASSERT_TRUE(claim);
  EXPECT_NEAR(*claim, 20.0, 0.1);
  EXPECT_NEAR(*(*honest)->DurationSeconds(), 20.0, 0.1) << "kept to the end";
}

// render's progress bar, on a terminal (script gives it one), for the
// lying file: no remaining time of hours, and none at the end.
TEST(ClaimedDuration, RenderShowsNoRemainingTimeFromALyingHeader) {
  LyingMp3 files;
  ASSERT_TRUE(files.Make());
  const std::string command =
      testing::PlayerPath() + " render '" + files.lying + "' --no-encode --size 640x360 --fps 60";
  const testing::ProcessResult run = testing::RunProgram({"script", "-qec", command, "/dev/null"});
  ASSERT_EQ(run.exitStatus, 0) << run.out;
  size_t bars = 0;
  std::string last;
  for (size_t from = 0, at; (at = run.out.find("rendering [", from)) != std::string::npos;
       from = at + 1) {
    last = run.out.substr(at, run.out.find_first_of("\r\n", at) - at);
    ++bars;
    // h:mm:ss appears only for an hour or more left.
    EXPECT_EQ(std::count(last.begin(), last.end(), ':'), 0) << last;
  }
  ASSERT_GT(bars, 0u) << run.out;
  EXPECT_EQ(last.find(" left"), std::string::npos) << last;
  EXPECT_NE(run.out.find("rendering: 120"), std::string::npos) << run.out;
}

TEST(ClaimedDuration, NoRemainingTimeFromAWrongTotal) {
  struct Case {
    uint64_t total, done;
    bool left;
  };
  for (const Case c : {Case{100, 50, true}, Case{100, 150, false}, Case{0, 50, false}}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Progress progress(ProgressStyle::Bar, "rendering", c.total, out);
    progress.Update(c.done);
    std::rewind(out);
    char text[256] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    const std::string shown(text, length);
    EXPECT_EQ(shown.find(" left") != std::string::npos, c.left) << shown;
    EXPECT_NE(shown.find(std::to_string(c.done)), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace orvalune::player
