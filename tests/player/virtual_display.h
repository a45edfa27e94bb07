// The window tests' virtual X server, and reading back the PNGs the
// player writes.
#pragma once

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_process.h"

namespace orvalune::player::testing {

inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

#define REQUIRE_XVFB()                                                                        \
  if (!HaveProgram("Xvfb")) {                                                                 \
    GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb): the window tests need a virtual " \
                    "X server";                                                               \
  }

// A virtual X server of the test's own, on the first display number free
// when it starts (the server takes it by its lock file, so tests run side
// by side never share one), with a 1024x768 screen.  Every program a test
// runs connects to it directly: nothing stands between the test and the
// player's own exit status and error output.
class VirtualDisplay {
 public:
  VirtualDisplay()
      : server_(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen",
                                         "0", "1024x768x24"}) {
    // The server prints its display number once it accepts connections;
    // a loaded machine, above all under the sanitizers, may take seconds.
    for (int tries = 0; tries < 400 && name_.empty(); ++tries) {
      const std::string said = server_.OutputSoFar();
      if (said.find('\n') != std::string::npos) {
        name_ = ":" + said.substr(0, said.find('\n'));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
  }
  // Stopped so that it removes its lock file and socket.
  ~VirtualDisplay() { Stop(); }
  // Stops the server, as when a desktop's X server goes away.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    server_.Signal(SIGTERM);
    server_.Wait();
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ready() const { return !name_.empty(); }

  // The player's arguments, run on this display with the dummy sound
  // driver; env holds further NAME=VALUE settings, which win over those.
  //
  // In the sanitizer build, leak checking is off for these runs: the X11,
  // D-Bus and driver libraries that SDL loads keep a few small allocations
  // to the end, some in libraries SDL has unloaded by then, which no
  // suppression can name.  The player's own code is leak-checked by the
  // runs that open no window.
  std::vector<std::string> Player(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env = {}) const {
    std::vector<std::string> argv = {"env", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                     "DISPLAY=" + name_};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(PlayerPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

 private:
  RunningProgram server_;
  std::string name_;
  bool stopped_ = false;
};

// Starts the test's virtual display, or fails the test where it does not come up.
#define START_DISPLAY(display) \
  REQUIRE_XVFB();              \
  VirtualDisplay display;      \
  ASSERT_TRUE(display.ready()) << "the test's virtual X server did not start"

struct Image {
  int width = 0, height = 0;
  std::string rgb;  // 3 bytes per pixel
  double LitShare() const {
    size_t lit = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0) ++lit;
    }
    return rgb.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(rgb.size() / 3);
  }
};

// Reads a PNG's size from its header and its pixels through ffmpeg.
inline Image ReadPng(const std::string& path) {
  Image image;
  std::ifstream in(path, std::ios::binary);
  std::string header(24, '\0');
  in.read(header.data(), 24);
  if (!in || header.substr(1, 3) != "PNG") return image;
  auto be32 = [&](size_t at) {
    int value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(header[at + i]);
    return value;
  };
  image.width = be32(16);
  image.height = be32(20);
  image.rgb =
      RunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
          .out;
  return image;
}

}  // namespace orvalune::player::testing
