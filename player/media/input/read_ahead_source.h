// A sample source read on a thread of its own, a second or two ahead of
// the reader, so that decoding or synthesising the audio leaves the frame
// loop's thread to the plug-in.  The samples and any failure arrive in the
// same order as from the source itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "media/input/sample_source.h"

namespace orvalune::player {

class ReadAheadSource final : public SampleSource {
 public:
  explicit ReadAheadSource(std::unique_ptr<SampleSource> source);
  ~ReadAheadSource() override;

  Result<size_t> Read(size_t count, std::vector<float>& left, std::vector<float>& right) override;
  // Before the first Read the source skips on its own, as fast as it can.
  Result<uint64_t> Skip(uint64_t count) override;
  // The source's, until reading shows it false.
  std::optional<double> DurationSeconds() const override;
  // The damage as of the samples handed out: what the source had found when
  // it had read them.
  std::optional<AudioDamage> Damage() const override;

 private:
  struct Block {
    std::vector<float> left, right;
    std::optional<AudioDamage> damage;  // the source's, once it had read this block
  };

  void Produce();

  std::unique_ptr<SampleSource> source_;
  const std::optional<double> duration_;
  std::atomic<bool> durationDropped_{false};  // the source dropped its length
  Block current_;                             // the block being handed out, from offset_ on
  size_t offset_ = 0;
  std::optional<AudioDamage> endDamage_;  // the reader's copy of finalDamage_ at the end

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> ready_;
  bool ended_ = false;  // the source has ended or failed; nothing more comes
  Status failure_ = Ok();
  std::optional<AudioDamage> finalDamage_;  // the source's, once it had ended
  bool stopping_ = false;
  std::thread producer_;  // started by the first Read
};

}  // namespace orvalune::player
