#include "interruption.h"

#include <csignal>

namespace orvalune::player {

namespace {

volatile std::sig_atomic_t requested = 0;

void OnSignal(int) { requested = 1; }

}  // namespace

void WatchForInterruption() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  // The handler stays only for the first signal; the next one has its
  // default effect.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptionRequested() { return requested != 0; }

}  // namespace orvalune::player
