// Runs a piece of a test in a child process, for runs that must start from
// the library's state as loading leaves it: that state lives as long as the
// process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace hosttest {

// Runs body() in a forked child and returns the value it reports, or 0 if
// the child failed.
template <typename Body>
uint64_t InFreshProcess(const Body& body) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const uint64_t result = body();
    if (write(fds[1], &result, sizeof result) != sizeof result) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  uint64_t result = 0;
  if (read(fds[0], &result, sizeof result) != sizeof result) result = 0;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : 0;
}

}  // namespace hosttest
