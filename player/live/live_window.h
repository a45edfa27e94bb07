// The visualiser's window: a resizable SDL window whose renderer shows one
// streaming texture of 0x00RRGGBB pixels, the library's own format, so a
// frame is drawn straight into the texture's memory and uploaded as it is.
// The texture always has the window's size in pixels (larger than its size
// in screen units on high-DPI screens) and follows every resize.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"
#include "live/sdl_handles.h"

namespace orvalune::player {

// The pixels of one frame while it is being drawn.
struct FramePixels {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // pixels between row starts
};

class LiveWindow {
 public:
  // SDL's video subsystem, which every window needs; fails with one line
  // that says when there is no display at all.
  static Result<SdlSubsystems> StartVideo();

  // Opens the window, width x height in screen units.  Fails with one
  // line, e.g. when there is no display.  Needs SDL's video subsystem.
  static Result<LiveWindow> Open(const std::string& title, int width, int height, bool fullscreen);

  // The frame to draw into, at the window's pixel size now.
  Result<FramePixels> BeginFrame();
  // Shows the frame drawn since BeginFrame and waits until the next one is
  // due: about 60 frames a second, each held for a whole number of the
  // display's refreshes (two on a 120 Hz screen).
  //
  // The library's clock turns the time between frames into simulation
  // ticks of 4 ms and stays one short of the count the time asks for, so
  // frames 7 ms apart or less would never move the flight at all, and the
  // pace of the animation changes with the frame rate.  About 60 frames a
  // second gives the pace the visualiser was tuned for on any screen.
  Status Present();
  // Shows the last frame again, for a display refresh that brings no new
  // one: with vsync it waits for the next refresh, else for waitMilliseconds.
  Status ShowAgain(uint32_t waitMilliseconds);

  void ToggleFullscreen();
  // Gives the window a new size in screen units, as a user's drag would.
  void Resize(int width, int height);

  bool vsync() const { return vsync_; }
  // The display's refresh rate as SDL reports it; 0 when it does not.
  int display_refresh() const;
  const char* renderer_name() const { return rendererName_; }
  const char* title() const { return SDL_GetWindowTitle(window_.get()); }
  Uint32 id() const { return SDL_GetWindowID(window_.get()); }

 private:
  LiveWindow(WindowHandle window, RendererHandle renderer);

  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool vsync_ = false;
  const char* rendererName_ = "";
  // The display's refreshes each frame is shown for, and the time between
  // frames that follows, in performance-counter units.
  int RefreshesPerFrame(Uint64& interval) const;
  // Sleeps out what is left of the frame interval since the last frame.
  void WaitForNextFrame(Uint64 interval, bool onlyWhenFarAhead);

  Uint64 nextFrameDue_ = 0;
};

}  // namespace orvalune::player
