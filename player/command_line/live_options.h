// The options of the two live commands: play (a file or the demo track
// through the sound card, with the visualiser in a window) and live (the
// visualiser on what a capture device hears).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvalune::player {

// What the live commands share: the window and the ways to run them
// unattended.
struct WindowOptions {
  int width = 1280;  // the window's size in screen units; its pixel size may be larger
  int height = 720;
  bool fullscreen = false;
  bool stats = false;        // frames per second and the library's time per frame, once a second
  uint64_t frameLimit = 0;   // stop after this many frames; 0 for no limit
  std::string screenshot;    // the last frame shown, as a PNG, when the player stops
  bool force = false;        // the screenshot may replace an existing file
  std::string input;         // play's input file, which the screenshot never replaces
  uint64_t resizeAfter = 0;  // with resizeTo: resize the window after this many frames
  std::optional<std::pair<int, int>> resizeTo;
  // Key presses the tests make, each before the given frame.
  enum class Key { Space, Left, Right, Fullscreen, Quit };
  std::vector<std::pair<uint64_t, Key>> testKeys;
};

struct PlayOptions {
  std::string input;  // empty with demo
  bool demo = false;
  WindowOptions window;
};

struct LiveOptions {
  std::string device;  // empty for the default capture device
  bool listDevices = false;
  WindowOptions window;
};

}  // namespace orvalune::player
