// The Windows plug-in's own entry point.
//
// The compiler runtime's usual DLL start-up also installs thread-local
// storage callbacks and an exit-time table, none of which this library uses:
// it has no threads, no thread-local data and nothing to release.  All the
// loader needs from us is the static constructors, run once when the DLL is
// attached, so that the components come to life in their load order before
// the host can call QueryModule.
#include <windows.h>

// Laid out by the linker: a -1 (or a count), the constructors, then 0.
extern "C" void (*__CTOR_LIST__[])(void);

extern "C" BOOL WINAPI OrvaluneDllEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    size_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    // The runtime runs them last to first; so do we.
    for (size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
  }
  return TRUE;
}
