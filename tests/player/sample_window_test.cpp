/*
 * Checks that a sample window over a streaming source fills on demand, drops old samples, skips
 * ahead and notices the end. The fake source makes each sample's value its own position, so a
 * copied value shows where it came from. Copies are compared exactly, which works because floats
 * hold whole numbers of this size without rounding.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "media/input/sample_source.h"

namespace orvalune::player {
namespace {

// Counts up: sample n is n on the left and -n on the right, handed out in
// small uneven reads like a decoder's.
class CountingSource final : public SampleSource {
 public:
  explicit CountingSource(uint64_t length) : length_(length) {}
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    // The smallest of the three limits wins; once next_ reaches length_ this is 0, so nothing is
    // appended and 0 is returned.
    const size_t take = std::min<uint64_t>({count, 777, length_ - next_});
    for (size_t i = 0; i < take; ++i, ++next_) {
      left.push_back(static_cast<float>(next_));
      right.push_back(-static_cast<float>(next_));
    }
    return take;
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }

 private:
  uint64_t length_, next_ = 0;
};

std::vector<float> Copy(const SampleWindow& window, int channel, int64_t from, size_t count) {
  // Prefilled with 99 so that expected silence has to be written as zeros by the window, not left
  // over from the buffer.
  std::vector<float> out(count, 99.0f);
  window.Copy(channel, from, out.data(), count);
  return out;
}

TEST(SampleWindow, HoldsWhatIsAskedForAndSilenceAroundIt) {
  CountingSource source(100000);
  SampleWindow window(source);
  auto filled = window.FillTo(5000);
  ASSERT_TRUE(filled.ok());
  EXPECT_TRUE(*filled);
  EXPECT_GE(window.held_end(), 5000u);
  // Positions -2 and -1 are silence; the third zero is sample 0 itself.
  EXPECT_EQ(Copy(window, 0, -2, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(Copy(window, 1, 4998, 2), (std::vector<float>{-4998, -4999}));
}

TEST(SampleWindow, DroppingKeepsPositionsAbsolute) {
  CountingSource source(200000);
  SampleWindow window(source);
  ASSERT_TRUE(window.FillTo(150000).ok());
  window.DropBefore(120000);
  ASSERT_TRUE(window.FillTo(160000).ok());
  EXPECT_EQ(Copy(window, 0, 120000, 3), (std::vector<float>{120000, 120001, 120002}));
  EXPECT_EQ(Copy(window, 0, 159999, 1), (std::vector<float>{159999}));
}

TEST(SampleWindow, SkipsToAStartAndReportsTheEnd) {
  CountingSource source(50000);
  SampleWindow window(source);
  ASSERT_TRUE(window.SkipTo(30000).ok());
  auto filled = window.FillTo(30001);
  ASSERT_TRUE(filled.ok());
  EXPECT_TRUE(*filled);
  EXPECT_EQ(Copy(window, 0, 30000, 2), (std::vector<float>{30000, 30001}));
  // Past the end: reading stops at the source's last sample.
  filled = window.FillTo(60000);
  ASSERT_TRUE(filled.ok());
  EXPECT_FALSE(*filled);
  EXPECT_TRUE(window.ended());
  EXPECT_EQ(window.held_end(), 50000u);
  // Position 49999 is the last sample, and 50000 lies past the end, so it copies as silence.
  EXPECT_EQ(Copy(window, 0, 49999, 2), (std::vector<float>{49999, 0}));

  CountingSource shortSource(1000);
  SampleWindow beyond(shortSource);
  // Skipping past a source's end is not an error: the call succeeds and the window reports ended.
  ASSERT_TRUE(beyond.SkipTo(5000).ok());
  EXPECT_TRUE(beyond.ended());
  EXPECT_FALSE(*beyond.FillTo(5001));
}

}  // namespace
}  // namespace orvalune::player
