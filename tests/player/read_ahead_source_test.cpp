#include "media/input/read_ahead_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvalune::player {
namespace {

// Sample n is n on the left and -n on the right, in uneven reads like a
// decoder's; after length samples it ends, or fails when failAtEnd is set.
class CountingSource final : public SampleSource {
 public:
  CountingSource(uint64_t length, bool failAtEnd) : length_(length), failAtEnd_(failAtEnd) {}
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    if (next_ == length_ && failAtEnd_) return Error{"the disk went away"};
    const size_t take = std::min<uint64_t>({count, 7777, length_ - next_});
    for (size_t i = 0; i < take; ++i, ++next_) {
      left.push_back(static_cast<float>(next_));
      right.push_back(-static_cast<float>(next_));
    }
    return take;
  }
  Result<uint64_t> Skip(uint64_t count) override {
    ++skips_;
    next_ += count;
    return count;
  }
  std::optional<double> DurationSeconds() const override { return 3.0; }

  int skips_ = 0;

 private:
  uint64_t length_, next_ = 0;
  bool failAtEnd_;
};

TEST(ReadAheadSource, HandsOutEverySampleInOrderThenTheEndOrTheFailure) {
  for (const bool fails : {false, true}) {
    auto owned = std::make_unique<CountingSource>(100000, fails);
    CountingSource& counting = *owned;
    ReadAheadSource source(std::move(owned));
    EXPECT_EQ(source.DurationSeconds(), 3.0);
    // A skip before reading is the source's own, not a read.
    ASSERT_TRUE(source.Skip(1000).ok());
    EXPECT_EQ(counting.skips_, 1);

    std::vector<float> left, right;
    Result<size_t> read = size_t{0};
    do {
      read = source.Read(3001, left, right);
    } while (read.ok() && *read > 0);
    ASSERT_EQ(left.size(), 99000u) << (fails ? "failing" : "ending");
    for (size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(left[i], static_cast<float>(1000 + i));
      ASSERT_EQ(right[i], -static_cast<float>(1000 + i));
    }
    ASSERT_EQ(read.ok(), !fails);
    if (fails) {
      EXPECT_EQ(read.error().message, "the disk went away");
    }
  }
}

// Reads of 1000 samples, of which the one that reaches damagedRead finds
// damage; with damagedRead 0 the damage is found only at the end.
class DamagedSource final : public SampleSource {
 public:
  explicit DamagedSource(int damagedRead) : damagedRead_(damagedRead) {}
  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override {
    if (reads_ == 10) {
      if (damagedRead_ == 0) damaged_ = true;
      return size_t{0};
    }
    if (++reads_ == damagedRead_) damaged_ = true;
    const size_t take = std::min<size_t>(count, 1000);
    left.insert(left.end(), take, 0.5f);
    right.insert(right.end(), take, -0.5f);
    return take;
  }
  std::optional<double> DurationSeconds() const override { return std::nullopt; }
  std::optional<AudioDamage> Damage() const override {
    if (!damaged_) return std::nullopt;
    return AudioDamage{1, 0.1, 0.01, true, std::nullopt, 0.0};
  }

 private:
  int damagedRead_, reads_ = 0;
  bool damaged_ = false;
};

// The damage is told once the samples read with it have been handed out,
// whichever thread found it, and stays told after the end.
TEST(ReadAheadSource, TellsTheDamageWithTheSamplesItWasFoundIn) {
  for (const int damagedRead : {4, 0}) {
    ReadAheadSource source(std::make_unique<DamagedSource>(damagedRead));
    std::vector<float> left, right;
    size_t handedOut = 0;
    for (;;) {
      auto read = source.Read(600, left, right);
      ASSERT_TRUE(read.ok());
      if (*read == 0) break;
      handedOut += *read;
      // The read that found it ends at 4000.
      const bool due = damagedRead != 0 && handedOut > 3000;
      EXPECT_EQ(source.Damage().has_value(), due) << damagedRead << " at " << handedOut;
    }
    EXPECT_EQ(handedOut, 10000u);
    ASSERT_TRUE(source.Damage().has_value()) << damagedRead;
    EXPECT_EQ(source.Damage()->places, 1);
  }
}

}  // namespace
}  // namespace orvalune::player
