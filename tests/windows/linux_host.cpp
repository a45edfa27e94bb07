// Loads libOrvalune.so as a host does and performs the reference run.
//   linux_host PATH/libOrvalune.so
#include <dlfcn.h>

#include <cstdio>

#include "reference_run.h"

namespace {
reference_run::VirtualClock virtualClock;
// The library takes a bare function pointer with no context argument, so the clock it reads has to
// be a global.
uint32_t ReadVirtualClock() { return virtualClock.now; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s libOrvalune.so\n", argv[0]);
    return 2;
  }
  // RTLD_NOW makes unresolved functions fail here, with a message, instead of in the middle of the
  // run.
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
  // Must precede Run, which initializes the module at once and expects virtual time from the first
  // frame.
  setClock(&ReadVirtualClock);
  const int failures = reference_run::Run(*query(), virtualClock);
  return failures == 0 ? 0 : 1;
}
