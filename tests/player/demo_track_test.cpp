/*
 * Checks the demo track from two sides: the pure sample function, called by sample number, and the
 * streaming source, which must deliver the same values. Section start times are looked up by name,
 * and the loudness measured in a window after each start is compared between sides or with another
 * section. The remaining checks cover the order of the sections, the end of the stream and the
 * peak level.
 */
#include "media/input/demo_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvalune::player {
namespace {

struct Loudness {
  double left = 0, right = 0;
};

// RMS of each side over seconds from..to.
Loudness LoudnessOver(double from, double to) {
  // Both bounds truncate to whole samples and the last is left out, so 1 to 3 covers exactly 2 *
  // SampleRate samples. The range must not be empty, since the division by count would then give
  // NaN.
  const auto first = static_cast<uint64_t>(from * SampleRate);
  const auto last = static_cast<uint64_t>(to * SampleRate);
  double l = 0, r = 0;
  for (uint64_t n = first; n < last; ++n) {
    float left, right;
    DemoSample(n, left, right);
    l += left * left;
    r += right * right;
  }
  const double count = static_cast<double>(last - first);
  return {std::sqrt(l / count), std::sqrt(r / count)};
}

double SectionStart(std::string_view name) {
  for (const DemoSection& section : DemoSections()) {
    if (section.name == name) return section.start;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on measuring
  // from 0.
  ADD_FAILURE() << "no section " << name;
  return 0;
}

TEST(DemoTrack, IsAboutTwoMinutesInOrderedSections) {
  EXPECT_GE(DemoLengthSeconds, 100.0);
  EXPECT_LE(DemoLengthSeconds, 150.0);
  // Starting below zero lets a first section at 0 pass the strict comparison.
  double previous = -1;
  for (const DemoSection& section : DemoSections()) {
    EXPECT_GT(section.start, previous) << section.name;
    EXPECT_LT(section.start, DemoLengthSeconds) << section.name;
    previous = section.start;
  }
}

TEST(DemoTrack, SourceMatchesTheSampleFunctionAndEnds) {
  auto source = OpenDemoTrack();
  // With 3000 samples left, the reads give 1000, then a short 2000, then 0 at the end. The
  // comparison below counts i from the first read, so it relies on Read appending to the vectors.
  ASSERT_TRUE(source->Skip(DemoLengthSamples() - 3000).ok());
  std::vector<float> left, right;
  ASSERT_EQ(*source->Read(1000, left, right), 1000u);
  ASSERT_EQ(*source->Read(5000, left, right), 2000u);
  EXPECT_EQ(*source->Read(5000, left, right), 0u);
  for (size_t i = 0; i < left.size(); i += 97) {
    float l, r;
    DemoSample(DemoLengthSamples() - 3000 + i, l, r);
    ASSERT_EQ(left[i], l);
    ASSERT_EQ(right[i], r);
  }
}

TEST(DemoTrack, SectionsDoWhatTheirNamesSay) {
  const Loudness beat =
      LoudnessOver(SectionStart("steady beat") + 2, SectionStart("steady beat") + 4);
  EXPECT_GT(beat.left, 0.05);
  EXPECT_NEAR(beat.left, beat.right, 0.01);

  const Loudness left =
      LoudnessOver(SectionStart("beat panned left") + 1, SectionStart("beat panned left") + 3);
  EXPECT_GT(left.left, 3 * left.right);
  const Loudness right =
      LoudnessOver(SectionStart("beat panned right") + 1, SectionStart("beat panned right") + 3);
  EXPECT_GT(right.right, 3 * right.left);

  const Loudness silence =
      LoudnessOver(SectionStart("silence") + 0.3, SectionStart("silence") + 1.5);
  EXPECT_EQ(silence.left, 0.0);
  EXPECT_EQ(silence.right, 0.0);

  const Loudness intro = LoudnessOver(1, 3);
  EXPECT_GT(intro.left, 0.005);
  EXPECT_LT(intro.left, beat.left / 2) << "the intro should be quiet";
}

TEST(DemoTrack, StaysWithinFullScale) {
  for (uint64_t n = 0; n < DemoLengthSamples(); n += 331) {
    float l, r;
    DemoSample(n, l, r);
    ASSERT_LE(std::abs(l), 1.0f);
    ASSERT_LE(std::abs(r), 1.0f);
  }
}

}  // namespace
}  // namespace orvalune::player
