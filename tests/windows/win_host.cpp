// A minimal Windows host: loads Orvalune.dll with LoadLibrary, checks its
// module record, replaces the DLL's millisecond timer with a virtual clock
// by patching its import table, and performs the reference run or one of
// the frozen runs.
//   win_host.exe PATH\Orvalune.dll [RUN]
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "reference_run.h"

namespace {

// The patched import reads this object and main passes the same one to the run, so the DLL sees
// whatever time the run's clock holds.
reference_run::VirtualClock virtualClock;
DWORD WINAPI VirtualTimeGetTime() { return virtualClock.now; }

// Points the DLL's import of dll!function at replacement.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  // A module handle from LoadLibrary is the address the image is mapped at, so adding base turns
  // each relative address in the headers into a pointer.
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  // The descriptor array carries no count; an entry whose Name is 0 ends it.
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    // The loader overwrites the FirstThunk array with resolved addresses, so the imported names
    // are read from OriginalFirstThunk when there is one.
    const DWORD namesRva =
        entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesRva);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    // Both arrays run in parallel: the name at index n belongs to the address slot at index n, so
    // they must advance together, also on continue.
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal stores a number instead of the address of a name, so there is no
      // string to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD previous = 0;
      // The loaded import table may lie on a read-only page, where the write below would fault.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &previous)) {
        return false;
      }
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, previous, &previous);
      return true;
    }
  }
  return false;
}

int CheckRecord(const OrvaluneModuleInfo& m) {
  int failures = 0;
  // Counts a mismatch and carries on, so one run prints each field that is wrong.
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::printf("record: %s\n", what);
      ++failures;
    }
  };
  // Ten words make 40 bytes only while pointers take 4, so a 64-bit build stops here.
  static_assert(sizeof(OrvaluneModuleInfo) == 40, "ten 32-bit words");
  check(m.version == 0, "version is not 0");
  check(m.name != nullptr && std::strcmp(m.name, "The Orvalune") == 0, "wrong name");
  check(m.flags == 2, "flags are not 2");
  check(m.initialize != nullptr && m.render != nullptr, "missing entry point");
  check(m.saveSettings != nullptr && m.saveSettings == m.openSettings,
        "settings fields do not hold the same stub");
  // The null test comes first because this check calls through the pointer.
  check(m.saveSettings != nullptr && m.saveSettings() == 1, "settings stub does not return 1");
  check(m.reserved[0] == 0 && m.reserved[1] == 0 && m.reserved[2] == 0, "reserved words not 0");
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s Orvalune.dll [RUN]\n", argv[0]);
    return 2;
  }
  // Stays null when no RUN is given, which later selects the reference run.
  const reference_run::FrozenRun* frozen = nullptr;
  if (argc == 3 && (frozen = reference_run::FindFrozenRun(argv[2])) == nullptr) {
    std::fprintf(stderr, "win_host: no run named %s\n", argv[2]);
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "win_host: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  auto query = reinterpret_cast<OrvaluneQueryModuleFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "QueryModule")));
  if (query == nullptr) {
    std::fprintf(stderr, "win_host: no QueryModule export\n");
    return 1;
  }
  // Patching precedes the first call through the export, so calls made through this import from
  // then on get virtual time.
  if (!PatchImport(library, "WINMM.DLL", "timeGetTime",
                   reinterpret_cast<void*>(&VirtualTimeGetTime))) {
    std::fprintf(stderr, "win_host: cannot replace the DLL's timeGetTime import\n");
    return 1;
  }
  const OrvaluneModuleInfo* module = query();
  // Two calls must give the same address, not merely equal contents.
  if (module == nullptr || query() != module) {
    std::fprintf(stderr, "win_host: QueryModule does not return one static record\n");
    return 1;
  }
  int failures = CheckRecord(*module);
  failures += frozen != nullptr ? reference_run::RunFrozen(*module, virtualClock, *frozen)
                                : reference_run::Run(*module, virtualClock);
  std::fflush(stdout);
  // Exit code 2 means bad arguments; 1 covers setup errors and failed checks.
  return failures == 0 ? 0 : 1;
}
