// The plug-in's exported C symbols.  QueryModule is the only entry a host
// needs; OrvaluneSetClock lets an offline host on Linux drive the frame
// clock with a virtual millisecond counter.
#include "host/module_info.h"
#include "platform/export.h"
#include "platform/millisecond_clock.h"

ORVALUNE_EXPORT ORVALUNE_HOST_ENTRY const OrvaluneModuleInfo* QueryModule(void) {
  return orvalune::QueryModuleInfo();
}

#if !defined(_WIN32)
ORVALUNE_EXPORT void OrvaluneSetClock(OrvaluneMillisecondsFn millis) {
  orvalune::SetMillisecondSource(millis);
}
#endif
