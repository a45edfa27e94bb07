// How play seeks off the window's thread, and when the live window asks
// the library for a new frame: neither needs a window nor a sound card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/frame_clock.h"
#include "live/render_pace.h"
#include "live/seek_worker.h"

namespace orvalune::player {
namespace {

struct FakeFeed {
  uint64_t position = 0;
};

// A move that takes steps milliseconds of "reading" unless stopped, and
// records what it was given.
struct FakeMoves {
  int steps = 200;
  std::atomic<int> begun{0}, finished{0}, givenUp{0}, stepsRead{0};
  std::atomic<int> withFeed{0};        // moves handed a feed to go on from
  std::atomic<uint64_t> feedGiven{0};  // the position of the last feed handed over
  std::atomic<bool> fail{false};

  SeekWorker<FakeFeed>::Move Move() {
    return [this](std::unique_ptr<FakeFeed> feed, uint64_t target,
                  const std::function<bool()>& stop) -> Result<std::unique_ptr<FakeFeed>> {
      ++begun;
      if (feed) {
        ++withFeed;
        feedGiven = feed->position;
      }
      for (int i = 0; i < steps; ++i) {
        if (stop()) {
          ++givenUp;
          return Error{"given up"};
        }
        ++stepsRead;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fail) return Error{"the track is damaged"};
      ++finished;
      return std::make_unique<FakeFeed>(FakeFeed{target});
    };
  }
};

// Waits (at most a minute, for the slowest builds) for the worker's outcome.
std::optional<Result<std::unique_ptr<FakeFeed>>> AwaitResult(SeekWorker<FakeFeed>& worker) {
  for (int tries = 0; tries < 60000; ++tries) {
    if (auto taken = worker.TakeResult()) return taken;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(SeekWorker, ABurstOfSeeksCostsOneMoveToTheLastTarget) {
  FakeMoves moves;
  SeekWorker<FakeFeed> worker(moves.Move());
  worker.Start(std::make_unique<FakeFeed>(FakeFeed{500}), 1000);
  EXPECT_TRUE(worker.busy());
  // Fifty presses while the first move still reads, each from the last.
  for (int press = 0; press < 50; ++press) worker.Retarget(worker.target() - 10);
  EXPECT_EQ(worker.target(), 500u);
  EXPECT_FALSE(worker.TakeResult()) << "done long before a move could finish";

  auto result = AwaitResult(worker);
  ASSERT_TRUE(result) << "the worker never finished";
  ASSERT_TRUE(*result) << result->error().message;
  EXPECT_EQ((*result).value()->position, 500u);
  EXPECT_FALSE(worker.busy());
  // The move under way was given up, and then one more ran; a move given
  // up hands no half-read feed on, so the last one opened anew.
  EXPECT_EQ(moves.finished, 1);
  EXPECT_LE(moves.begun, 3);
  EXPECT_EQ(moves.givenUp, moves.begun - 1);
  EXPECT_EQ(moves.withFeed, 1) << "only the first move had the feed handed over";
}

TEST(SeekWorker, ANewTargetAfterAFinishedMoveGoesOnFromItsFeed) {
  FakeMoves moves;
  moves.steps = 5;
  SeekWorker<FakeFeed> worker(moves.Move());
  worker.Start(nullptr, 300);
  for (int tries = 0; tries < 60000 && moves.finished == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(moves.finished, 1);
  // Finished but not yet taken: a new press starts from where it got.
  worker.Retarget(worker.target() + 100);
  auto result = AwaitResult(worker);
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result).value()->position, 400u);
  EXPECT_EQ(moves.withFeed, 1);
  EXPECT_EQ(moves.feedGiven, 300u);
}

TEST(SeekWorker, AFailureComesBackAndQuittingStopsAMoveAtOnce) {
  {
    FakeMoves moves;
    moves.steps = 2;
    moves.fail = true;
    SeekWorker<FakeFeed> worker(moves.Move());
    worker.Start(nullptr, 10);
    auto result = AwaitResult(worker);
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().message, "the track is damaged");
    EXPECT_FALSE(worker.busy());
  }
  // A move that would read for a hundred seconds, stopped by quitting.
  FakeMoves moves;
  moves.steps = 100000;
  {
    SeekWorker<FakeFeed> worker(moves.Move());
    worker.Start(nullptr, 10);
    while (moves.stepsRead < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(moves.givenUp, 1);
  EXPECT_LT(moves.stepsRead, 100000);
  EXPECT_EQ(moves.finished, 0);
}

// Ticks a second the library's clock runs when a display refreshes every
// intervalMicros and the window draws a new frame only when the pace says
// so, over ten simulated seconds from a millisecond counter at start;
// slowest is the fewest ticks of any frame drawn after the first second.
struct Simulated {
  double ticksPerSecond = 0.0;
  int slowest = 1000;
};

Simulated Simulate(int64_t intervalMicros, uint32_t start, bool paced) {
  RenderPace pace;
  FrameClock clock;
  Simulated result;
  int64_t ticks = 0;
  constexpr int64_t Seconds = 10;
  for (int64_t t = 0; t < Seconds * 1000000; t += intervalMicros) {
    const uint32_t milliseconds = start + static_cast<uint32_t>(t / 1000);
    if (paced && !pace.Due(milliseconds)) continue;
    AdvanceClock(clock, milliseconds);
    if (t >= 1000000) {
      ticks += clock.ticks;
      result.slowest = std::min(result.slowest, static_cast<int>(clock.ticks));
    }
  }
  result.ticksPerSecond = static_cast<double>(ticks) / (Seconds - 1);
  return result;
}

TEST(RenderPace, TheFlightMovesOnDisplaysOfAnyRate) {
  // Unpaced, a 144 Hz display would hold the flight still.
  EXPECT_EQ(Simulate(1000000 / 144, 5000, false).ticksPerSecond, 0.0);
  // 60 Hz is the pace the visualiser was tuned for: 3 ticks a frame.
  const double tuned = Simulate(1000000 / 60, 5000, true).ticksPerSecond;
  EXPECT_NEAR(tuned, 180.0, 2.0);
  for (const int hertz : {30, 50, 60, 75, 90, 100, 120, 144, 165, 240, 360, 500, 1000}) {
    // From just below the counter's wrap as well.
    for (const uint32_t start : {5000u, 0xFFFFFF00u}) {
      const Simulated run = Simulate(1000000 / hertz, start, true);
      EXPECT_GE(run.slowest, 1) << hertz << " Hz: a frame without a tick";
      EXPECT_GT(run.ticksPerSecond, 0.75 * tuned) << hertz << " Hz";
      EXPECT_LT(run.ticksPerSecond, 1.4 * tuned) << hertz << " Hz";
    }
  }
}

}  // namespace
}  // namespace orvalune::player
