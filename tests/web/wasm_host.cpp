// The WebAssembly library, linked in, performing the frozen runs of
// reference_run.h under node, so that its frames can be held against the
// CRCs the Linux library froze.
//   node wasm_host.js [RUN | --list]
#include <cstdio>
#include <cstring>

#include "host/module_info.h"
#include "platform/millisecond_clock.h"
#include "windows/reference_run.h"

namespace {
reference_run::VirtualClock virtualClock;
uint32_t ReadVirtualClock() { return virtualClock.now; }
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    reference_run::ListFrozenRuns();
    return 0;
  }
  const reference_run::FrozenRun* frozen = nullptr;
  if (argc == 2 && (frozen = reference_run::FindFrozenRun(argv[1])) == nullptr) {
    std::fprintf(stderr, "wasm_host: no run named %s\n", argv[1]);
    return 2;
  }
  if (argc > 2) {
    std::fprintf(stderr, "usage: wasm_host [RUN | --list]\n");
    return 2;
  }
  orvalune::SetMillisecondSource(&ReadVirtualClock);
  const OrvaluneModuleInfo& module = *orvalune::QueryModuleInfo();
  const int failures = frozen != nullptr ? reference_run::RunFrozen(module, virtualClock, *frozen)
                                         : reference_run::Run(module, virtualClock);
  return failures == 0 ? 0 : 1;
}
