// Loads libOrvalune.so as a host does and performs the reference run, or
// one of the frozen runs, or lists those.
//   linux_host PATH/libOrvalune.so [RUN | --list]
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "reference_run.h"

namespace {
// At file scope because the library takes a plain function pointer, which cannot carry a clock
// object along.
reference_run::VirtualClock virtualClock;
uint32_t ReadVirtualClock() { return virtualClock.now; }
}  // namespace

// Exits with 2 for bad arguments, 1 for a failed load or failed checks, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s libOrvalune.so [RUN | --list]\n", argv[0]);
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[2], "--list") == 0) {
    reference_run::ListFrozenRuns();
    return 0;
  }
  // Stays null without a run name, which selects the reference run below.
  const reference_run::FrozenRun* frozen = nullptr;
  if (argc == 3 && (frozen = reference_run::FindFrozenRun(argv[2])) == nullptr) {
    std::fprintf(stderr, "linux_host: no run named %s\n", argv[2]);
    return 2;
  }
  // RTLD_NOW resolves the library's functions here, so a missing one is reported by dlerror
  // instead of ending a run midway.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "linux_host: %s\n", dlerror());
    return 1;
  }
  auto query = reinterpret_cast<OrvaluneQueryModuleFn>(dlsym(library, "QueryModule"));
  auto setClock = reinterpret_cast<OrvaluneSetClockFn>(dlsym(library, "OrvaluneSetClock"));
  if (query == nullptr || setClock == nullptr) {
    std::fprintf(stderr, "linux_host: the library lacks its entry points\n");
    return 1;
  }
  // Must precede the run, which calls initialize and stamps its audio frames from this same clock.
  setClock(&ReadVirtualClock);
  const int failures = frozen != nullptr ? reference_run::RunFrozen(*query(), virtualClock, *frozen)
                                         : reference_run::Run(*query(), virtualClock);
  // An exit status keeps only eight bits, so a raw count of 256 would read as success.
  return failures == 0 ? 0 : 1;
}
