#include "common/interruption.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace orvalune::player {

namespace {

// Everything the handler touches is a lock-free atomic or written before
// the flag that publishes it.
std::atomic<int> firstSignal{0};
std::atomic<int> deferring{0};
std::atomic<int> deferredSignal{0};
std::atomic<int> removalSet{0};
char removal[PATH_MAX];

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Removes the work in progress and ends the program by the signal's own
// default effect, so that the parent sees what ended it.
void EndNow(int signal) {
  if (removalSet.load() != 0) unlink(removal);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Inside the handler the signal is held until the handler returns; it
  // then takes its default effect.
  raise(signal);
}

void OnSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  if (!firstSignal.compare_exchange_strong(none, signal) && signal != SIGPIPE) {
    if (deferring.load() != 0) {
      deferredSignal.store(signal);
    } else {
      EndNow(signal);
    }
  }
  errno = savedErrno;
}

}  // namespace

void WatchForInterruption() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : Watched) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a blocking call (opening a FIFO nobody writes) returns
  // with EINTR, and its caller sees the request.
  action.sa_flags = 0;
  for (int signal : Watched) sigaction(signal, &action, nullptr);
}

bool InterruptionRequested() { return firstSignal.load() != 0; }

int InterruptionExitStatus() {
  const int signal = firstSignal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

Error InterruptedError(const std::string& consequence) {
  return Error{"interrupted; " + consequence, InterruptionExitStatus()};
}

int InterruptionCallback(void*) { return InterruptionRequested() ? 1 : 0; }

void RemoveOnSecondSignal(const std::string& path) {
  removalSet.store(0);
  if (path.empty() || path.size() >= sizeof removal) return;
  std::memcpy(removal, path.c_str(), path.size() + 1);
  removalSet.store(1);
}

SecondSignalDeferred::SecondSignalDeferred() { deferring.fetch_add(1); }

SecondSignalDeferred::~SecondSignalDeferred() {
  if (deferring.fetch_sub(1) == 1) {
    if (const int signal = deferredSignal.exchange(0); signal != 0) EndNow(signal);
  }
}

}  // namespace orvalune::player
