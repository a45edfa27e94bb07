// Seeking in the played track on a thread of its own.  A step back may mean
// opening the track again and decoding it from its start, which would hold
// the window still for seconds; the worker does that reading while the
// window goes on drawing.  A seek asked for meanwhile replaces the one under
// way, whose reading is given up at its next step, so a burst of keys costs
// one seek, to where the last key points.  The feed belongs to the worker
// from Start until TakeResult hands it back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "common/result.h"

namespace orvalune::player {

template <typename Feed>
class SeekWorker {
 public:
  // Returns feed moved to target, or, with no feed (none was left), the
  // track opened anew at target; stop is asked between steps of reading,
  // and true means the work is wanted no more.
  using Move = std::function<Result<std::unique_ptr<Feed>>(
      std::unique_ptr<Feed> feed, uint64_t target, const std::function<bool()>& stop)>;

  explicit SeekWorker(Move move) : move_(std::move(move)), thread_([this] { Run(); }) {}
  // Gives up any seek under way and waits only for its current step.
  ~SeekWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  SeekWorker(const SeekWorker&) = delete;
  SeekWorker& operator=(const SeekWorker&) = delete;

  // Hands feed over and starts moving it to target.  Only when not busy.
  void Start(std::unique_ptr<Feed> feed, uint64_t target) {
    {
      std::lock_guard lock(mutex_);
      feed_ = std::move(feed);
      Ask(target);
      busy_ = true;
    }
    changed_.notify_all();
  }

  // While busy: target replaces the target of the seek under way.
  void Retarget(uint64_t target) {
    {
      std::lock_guard lock(mutex_);
      if (result_) {
        // Finished but not yet taken: it goes on from there.
        if (*result_) feed_ = std::move(*result_).value();
        result_.reset();
      }
      Ask(target);
    }
    changed_.notify_all();
  }

  // The feed at the newest target, or the failure that prevented it, once
  // the worker is done; nothing while it is still at work or idle.
  std::optional<Result<std::unique_ptr<Feed>>> TakeResult() {
    std::lock_guard lock(mutex_);
    if (!result_) return std::nullopt;
    std::optional<Result<std::unique_ptr<Feed>>> taken = std::move(result_);
    result_.reset();
    busy_ = false;
    return taken;
  }

  // From Start until TakeResult returns the outcome.
  bool busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
  }
  uint64_t target() const {
    std::lock_guard lock(mutex_);
    return target_;
  }

 private:
  void Ask(uint64_t target) {
    target_ = target;
    generation_.fetch_add(1);
    pending_ = true;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_.load() || pending_; });
      if (stopping_) return;
      pending_ = false;
      std::unique_ptr<Feed> feed = std::move(feed_);
      const uint64_t target = target_;
      const uint64_t generation = generation_.load();
      lock.unlock();
      const std::function<bool()> stop = [this, generation] {
        return stopping_.load() || generation_.load() != generation;
      };
      auto moved = move_(std::move(feed), target, stop);
      lock.lock();
      if (stopping_) return;
      if (generation_.load() != generation) {
        // Superseded: the next move goes on from wherever this one got,
        // or opens the track anew if it was given up or failed.
        if (moved) feed_ = std::move(moved).value();
        continue;
      }
      result_.emplace(std::move(moved));
    }
  }

  Move move_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<Feed> feed_;  // the feed to move next
  uint64_t target_ = 0;
  std::atomic<uint64_t> generation_{0};  // one more for every target asked for
  std::atomic<bool> stopping_{false};
  bool pending_ = false;  // a target is waiting to be worked on
  bool busy_ = false;
  std::optional<Result<std::unique_ptr<Feed>>> result_;
  std::thread thread_;  // last: it starts once everything else is ready
};

}  // namespace orvalune::player
