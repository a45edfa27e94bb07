/*
 * Runs a wrapped source on a producer thread that queues blocks, which Read hands out piecemeal on
 * the caller's thread. Until the first Read starts that thread, the other calls go straight to the
 * source; afterwards only the producer reads it. The mutex guards the queue and the end state,
 * while the current block and its offset belong to the reader.
 */
#include "media/input/read_ahead_source.h"

#include <algorithm>

namespace orvalune::player {

namespace {

// Blocks of a second, as the frame loop asks for them, and two of them
// ready: enough to cover a slow stretch of decoding, little to hold.
constexpr size_t BlockSize = SampleRate;
constexpr size_t ReadyBlocks = 2;

}  // namespace

ReadAheadSource::ReadAheadSource(std::unique_ptr<SampleSource> source)
    : source_(std::move(source)), duration_(source_->DurationSeconds()) {}

// The join must come before the members are destroyed, as the producer uses them; a source read
// under way finishes first.
ReadAheadSource::~ReadAheadSource() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (producer_.joinable()) producer_.join();
}

std::optional<double> ReadAheadSource::DurationSeconds() const {
  if (durationDropped_.load()) return std::nullopt;
  // Before the first Read the source is this thread's own.
  if (!producer_.joinable()) return source_->DurationSeconds();
  return duration_;
}

Result<uint64_t> ReadAheadSource::Skip(uint64_t count) {
  if (!producer_.joinable()) return source_->Skip(count);
  return SampleSource::Skip(count);
}

Result<size_t> ReadAheadSource::Read(size_t count, std::vector<float>& left,
                                     std::vector<float>& right) {
  if (!producer_.joinable()) producer_ = std::thread([this] { Produce(); });
  if (offset_ == current_.left.size()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
    // Queued blocks go out before the end or failure shows, and later calls then give the same
    // result again.
    if (ready_.empty()) {
      // Copied under the lock so that Damage can read it without one.
      endDamage_ = finalDamage_;
      if (!failure_) return failure_.error();
      return size_t{0};
    }
    current_ = std::move(ready_.front());
    ready_.pop_front();
    offset_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  // One call stays within one block: with 44100 samples, offset 40000 and count 10000, take is
  // 4100.
  const size_t take = std::min(count, current_.left.size() - offset_);
  const auto from = static_cast<std::ptrdiff_t>(offset_);
  const auto to = static_cast<std::ptrdiff_t>(offset_ + take);
  left.insert(left.end(), current_.left.begin() + from, current_.left.begin() + to);
  right.insert(right.end(), current_.right.begin() + from, current_.right.begin() + to);
  offset_ += take;
  return take;
}

std::optional<AudioDamage> ReadAheadSource::Damage() const {
  // Before the first Read the source is read on this thread alone.
  if (!producer_.joinable()) return source_->Damage();
  return endDamage_ ? endDamage_ : current_.damage;
}

void ReadAheadSource::Produce() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ready_.size() < ReadyBlocks || stopping_; });
      if (stopping_) return;
    }
    Block block;
    // Read without the lock, so the reader can take ready blocks meanwhile; only this thread adds
    // to the queue, so the room found above remains.
    auto read = source_->Read(BlockSize, block.left, block.right);
    block.damage = source_->Damage();
    if (!source_->DurationSeconds()) durationDropped_ = true;
    {
      std::lock_guard lock(mutex_);
      if (!read) {
        failure_ = read.error();
        finalDamage_ = block.damage;
        ended_ = true;
      } else if (*read == 0) {
        finalDamage_ = block.damage;
        ended_ = true;
      } else {
        ready_.push_back(std::move(block));
      }
    }
    changed_.notify_all();
    if (!read || *read == 0) return;
  }
}

}  // namespace orvalune::player
