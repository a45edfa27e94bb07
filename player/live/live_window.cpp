#include "live/live_window.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace orvalune::player {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool NoDisplay() { return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY"); }

// The Wayland library finds its display in XDG_RUNTIME_DIR (unless it is
// given a socket or a full path) and prints its own complaint when that is
// not set; such a display is not tried at all.
bool WaylandUnreachable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !Set("XDG_RUNTIME_DIR") && !Set("WAYLAND_SOCKET") && !(wayland && wayland[0] == '/');
}

// Xlib's own handler for a lost connection to the X server prints two
// lines of its own and exits; this one says it in one line.  Nothing may
// be asked of the display any more, so it ends the program at once.
int OnDisplayLost(void* /*display*/) {
  static constexpr char Line[] = "orvalune: the connection to the display was lost\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Line, sizeof Line - 1);
  _exit(1);
}

// SDL loads Xlib itself; the handler goes into the copy it loaded.
void WatchForLostDisplay() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
    set(&OnDisplayLost);
  }
  dlclose(xlib);
}

// See Present.
constexpr int TargetFramesPerSecond = 60;

}  // namespace

Result<SdlSubsystems> LiveWindow::StartVideo() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool driverChosen = chosen && *chosen;
  // Without X11 or Wayland only the console's display is left to try;
  // asking for it alone also keeps the Wayland library from printing its
  // own complaint about the missing session.
  const bool noX11 = !Set("DISPLAY");
  const bool waylandLost = Set("WAYLAND_DISPLAY") && WaylandUnreachable();
  if (!driverChosen) {
    if (NoDisplay() || (noX11 && waylandLost)) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    } else if (WaylandUnreachable()) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
  }
  const Error noDisplay =
      noX11 && waylandLost
          ? Error{"cannot open a window: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not, so "
                  "the Wayland display cannot be found"}
          : Error{"cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  auto video = SdlSubsystems::Start(SDL_INIT_VIDEO, "cannot open a window");
  if (!video) {
    if (NoDisplay() || (noX11 && waylandLost)) return noDisplay;
    return video.error();
  }
  // SDL falls back to drivers that draw nowhere; a window nobody can see is
  // no use unless it was asked for.
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
    if (NoDisplay() || (noX11 && waylandLost)) return noDisplay;
    return Error{"cannot open a window: no display was found"};
  }
  if (driver == "x11") WatchForLostDisplay();
  return video;
}

LiveWindow::LiveWindow(WindowHandle window, RendererHandle renderer)
    : window_(std::move(window)), renderer_(std::move(renderer)) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    rendererName_ = info.name;
  }
}

Result<LiveWindow> LiveWindow::Open(const std::string& title, int width, int height,
                                    bool fullscreen) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  WindowHandle window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, flags));
  if (!window) return Error{"cannot open a window: " + SdlErrorText()};

  // A renderer on the graphics card, in step with the display; failing
  // that, SDL's software renderer, paced by Present.
  RendererHandle renderer(
      SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer) return Error{"cannot draw into the window: " + SdlErrorText()};
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return LiveWindow(std::move(window), std::move(renderer));
}

Result<FramePixels> LiveWindow::BeginFrame() {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) {
    return Error{"cannot read the window's size: " + SdlErrorText()};
  }
  // A minimised window can report nothing; one pixel keeps the loop going.
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  if (!texture_ || width != textureWidth_ || height != textureHeight_) {
    texture_.reset();
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!texture_) {
      return Error{"cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                   " picture for the window: " + SdlErrorText()};
    }
    textureWidth_ = width;
    textureHeight_ = height;
  }
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitchBytes) != 0) {
    return Error{"cannot draw into the window's picture: " + SdlErrorText()};
  }
  return FramePixels{static_cast<uint32_t*>(pixels), width, height,
                     pitchBytes / static_cast<int>(sizeof(uint32_t))};
}

int LiveWindow::display_refresh() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 0;
}

int LiveWindow::RefreshesPerFrame(Uint64& interval) const {
  const int reported = display_refresh();
  const int refresh = reported > 0 ? reported : TargetFramesPerSecond;
  const int refreshes = std::max(1, (refresh + TargetFramesPerSecond / 2) / TargetFramesPerSecond);
  interval =
      SDL_GetPerformanceFrequency() * static_cast<Uint64>(refreshes) / static_cast<Uint64>(refresh);
  return refreshes;
}

void LiveWindow::WaitForNextFrame(Uint64 interval, bool onlyWhenFarAhead) {
  const Uint64 now = SDL_GetPerformanceCounter();
  if (nextFrameDue_ == 0 || now > nextFrameDue_ + interval) {
    // The first frame, or one that came late: start the rhythm afresh.
    nextFrameDue_ = now + interval;
    return;
  }
  // With vsync the display sets the rhythm, and waiting is only for a
  // renderer that claims vsync but returns at once (hidden windows, some
  // compositors).
  const Uint64 early = nextFrameDue_ > now ? nextFrameDue_ - now : 0;
  if (!onlyWhenFarAhead || early > interval / 2) {
    SDL_Delay(static_cast<Uint32>(early * 1000 / SDL_GetPerformanceFrequency()));
  }
  nextFrameDue_ =
      onlyWhenFarAhead ? std::max(now, nextFrameDue_) + interval : nextFrameDue_ + interval;
}

Status LiveWindow::Present() {
  SDL_UnlockTexture(texture_.get());
  Uint64 interval = 0;
  const int refreshes = RefreshesPerFrame(interval);
  // With vsync each present waits for one refresh; the frame is shown again
  // for the rest of its refreshes.
  for (int shown = 0; shown < (vsync_ ? refreshes : 1); ++shown) {
    if (SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr) != 0) {
      return Error{"cannot show the frame: " + SdlErrorText()};
    }
    SDL_RenderPresent(renderer_.get());
  }
  WaitForNextFrame(interval, vsync_);
  return Ok();
}

Status LiveWindow::ShowAgain(uint32_t waitMilliseconds) {
  if (!vsync_ || !texture_) {
    SDL_Delay(waitMilliseconds);
    return Ok();
  }
  const Uint64 before = SDL_GetPerformanceCounter();
  if (SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr) != 0) {
    return Error{"cannot show the frame: " + SdlErrorText()};
  }
  SDL_RenderPresent(renderer_.get());
  // A renderer that claims vsync but returns at once would spin.
  if (SDL_GetPerformanceCounter() - before < SDL_GetPerformanceFrequency() / 1000) SDL_Delay(1);
  return Ok();
}

void LiveWindow::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void LiveWindow::Resize(int width, int height) { SDL_SetWindowSize(window_.get(), width, height); }

}  // namespace orvalune::player
