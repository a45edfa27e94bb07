// Loads the plug-in as a host does and renders a few hundred frames between
// two marker calls, writes to the invalid descriptor -1 whose text strace
// shows, so that a trace can be cut down to the library's own work.
//
//   render_probe PLUGIN [FRAMES [MISDEED]]
//
// MISDEED (open, thread or write) makes the probe itself do that halfway
// through its frames, to show that the trace would catch it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "orvalune_plugin.h"

namespace {

uint32_t virtualMillis = 1;
uint32_t VirtualClock() { return virtualMillis; }

void Mark(const char* text, size_t length) {
  // Fails with EBADF and touches nothing; only its trace line matters.
  const ssize_t ignored = write(-1, text, length);
  (void)ignored;
}

// A call the library must never make, made by the probe itself.
void Misbehave(const char* misdeed) {
  if (std::strcmp(misdeed, "open") == 0) {
    if (FILE* file = std::fopen("/dev/null", "r")) std::fclose(file);
  } else if (std::strcmp(misdeed, "thread") == 0) {
    std::thread([] {}).join();
  } else if (std::strcmp(misdeed, "write") == 0) {
    const ssize_t ignored = write(STDERR_FILENO, "", 0);
    (void)ignored;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PLUGIN [FRAMES]\n", argv[0]);
    return 2;
  }
  const int frames = argc > 2 ? std::atoi(argv[2]) : 400;
  const char* misdeed = argc > 3 ? argv[3] : "none";
  // Every symbol resolved now, so no lazy binding happens inside the frames.
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "render_probe: %s\n", dlerror());
    return 1;
  }
  auto query = reinterpret_cast<OrvaluneQueryModuleFn>(dlsym(plugin, ORVALUNE_QUERY_MODULE_SYMBOL));
  auto setClock = reinterpret_cast<OrvaluneSetClockFn>(dlsym(plugin, ORVALUNE_SET_CLOCK_SYMBOL));
  if (query == nullptr || setClock == nullptr) {
    std::fprintf(stderr, "render_probe: the plug-in lacks its entry points\n");
    return 1;
  }
  const OrvaluneModuleInfo* module = query();

  // Everything the probe needs is allocated before the first marker.
  const int width = 64, height = 48;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  OrvaluneAudioFrame frame{};

  module->initialize();
  Mark("orvalune-frames-begin", 21);
  for (int i = 0; i < frames; ++i) {
    // The first frames on the system's own counter, the rest on a 60 fps
    // virtual clock so that the ticks climb and every per-tick step runs.
    if (i == frames / 4) setClock(&VirtualClock);
    for (int ch = 0; ch < 2; ++ch) {
      for (int bin = 0; bin < 256; ++bin) {
        frame.spectrum[ch][bin] = static_cast<uint8_t>((bin * (ch + 5) + i * 7) % 240);
      }
    }
    if (i == frames / 2) Misbehave(misdeed);
    module->render(pixels.data(), width, height, width, &frame);
    virtualMillis += (i % 3 == 0) ? 16u : 17u;
  }
  Mark("orvalune-frames-end", 19);

  setClock(nullptr);
  dlclose(plugin);
  return 0;
}
