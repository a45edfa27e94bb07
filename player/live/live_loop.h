// The frame loop that play and live share: events and keys, one frame of
// the visualiser per display refresh on the library's own clock, --stats,
// --frames, --screenshot and the resize check of the tests.
#pragma once

#include <SDL.h>

#include <string>

#include "command_line/live_options.h"
#include "common/result.h"
#include "live/live_window.h"
#include "orvalune_plugin.h"
#include "plugin/plugin_library.h"

namespace orvalune::player {

// The sound side of a live command.
class LiveAudio {
 public:
  virtual ~LiveAudio() = default;

  // Called before each frame: keeps the sound going and fills the frame's
  // spectrum from what is being heard now.  Returns false once everything
  // has been heard.
  virtual Result<bool> Advance(OrvaluneAudioFrame& frame) = 0;

  // Keys that only playing a file understands.
  virtual void TogglePause() {}
  virtual Status Seek(double /*seconds*/) { return Ok(); }

  // An audio device went away; an error when it was the one in use.
  virtual Status DeviceRemoved(SDL_AudioDeviceID id, bool capture) = 0;

  // A line for --stats about something that just happened, e.g. that a
  // seek has finished; empty when there is none.
  virtual std::string TakeNotice() { return ""; }

  // The closing line of --stats, if there is one, e.g. where playing stopped.
  virtual std::string Summary() const { return ""; }
};

// Runs until the window is closed, Q or Esc, the end of the sound, the
// frame limit, Ctrl-C (exit status 130) or a failure.
Status RunFrameLoop(LiveWindow& window, PluginLibrary& plugin, LiveAudio& audio,
                    const WindowOptions& options);

}  // namespace orvalune::player
