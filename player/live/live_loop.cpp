/*
 * Drives the window, the visualiser and a sound source together. Each pass looks for an
 * interruption, queues test keys, handles events and asks the pacer whether a new frame is due. If
 * it is, the sound source fills the spectrum, the plugin draws into the window's pixels and
 * Present shows them; if not, the last frame is shown again. The frame counter moves only when a
 * frame is drawn, and the test keys, resize check and frame limit all go by it. Every exit passes
 * through one closing step for the summary and the screenshot.
 */
#include "live/live_loop.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/interruption.h"
#include "common/output_file.h"
#include "live/frame_stats.h"
#include "live/render_pace.h"
#include "png_file.h"

namespace orvalune::player {

namespace {

constexpr double SeekSeconds = 10.0;

enum class KeyAction { None, Quit, Fullscreen, Pause, Back, Forward };

KeyAction ActionFor(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_q:
    case SDLK_ESCAPE:
      return KeyAction::Quit;
    case SDLK_f:
    case SDLK_F11:
      // Held down, a toggle would flicker.
      return key.repeat ? KeyAction::None : KeyAction::Fullscreen;
    case SDLK_SPACE:
      return key.repeat ? KeyAction::None : KeyAction::Pause;
    // Repeats count for the arrows, so holding one down keeps seeking in 10 second steps.
    case SDLK_LEFT:
      return KeyAction::Back;
    case SDLK_RIGHT:
      return KeyAction::Forward;
    default:
      return KeyAction::None;
  }
}

// The event a key of --test-keys makes, as if typed.
void PressTestKey(WindowOptions::Key key) {
  using Key = WindowOptions::Key;
  // Zeroed, so repeat is 0 and the toggles take it as a fresh press. SDL copies the event into its
  // queue, so a local is enough.
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key == Key::Space   ? SDLK_SPACE
                         : key == Key::Left  ? SDLK_LEFT
                         : key == Key::Right ? SDLK_RIGHT
                         : key == Key::Quit  ? SDLK_q
                                             : SDLK_f;
  SDL_PushEvent(&event);
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steady clock in whole milliseconds, wrapping as the library's counter does.
uint32_t SteadyMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits: 4294967296 ms, about 49.7 days, becomes 0.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// The last frame shown, kept for --screenshot.
struct KeptFrame {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;

  void Keep(const FramePixels& drawn) {
    width = drawn.width;
    height = drawn.height;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Copied row by row because rows in the texture may be padded. With width 100 and pitch 128,
    // row 2 is read from pixel 256 and stored at pixel 200.
    for (int y = 0; y < height; ++y) {
      std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                  drawn.pixels + static_cast<ptrdiff_t>(y) * drawn.pitch,
                  static_cast<size_t>(width) * sizeof(uint32_t));
    }
  }

  // Written under a temporary name and moved into place when complete.
  Status Write(const WindowOptions& options) const {
    if (pixels.empty()) return Error{"no frame was shown, so there is no screenshot to write"};
    auto output = TemporaryOutput::Create(
        {options.screenshot, options.input, options.force, OutputKind::Image, false});
    if (!output) return output.error();
    const std::string error =
        png::WritePng(output->path(), pixels, width, height, width, output->shown_name());
    // Returning before Commit means an incomplete picture is not moved into place.
    if (!error.empty()) return Error{error};
    return output->Commit();
  }
};

// --test-resize: after the window is given its new size, the first frame
// drawn once SDL has reported the change must have the new pixel size.
class ResizeCheck {
 public:
  explicit ResizeCheck(const WindowOptions& options) : options_(options) {}

  void AfterFrame(uint64_t frames, LiveWindow& window, const FramePixels& drawn) {
    // The count includes the frame just drawn, so resizeAfter 5 acts after the fifth. It rises by
    // one per call, so this matches once at most, and a value of 0 never matches.
    if (!options_.resizeTo || frames != options_.resizeAfter) return;
    auto [width, height] = *options_.resizeTo;
    window.Resize(width, height);
    requested_ = true;
    requestedAt_ = frames;
    // High-DPI screens keep their ratio of pixels to screen units.
    expectedWidth_ = width * drawn.width / std::max(1, options_.width);
    // Opened 600 units high and drawn 1200 pixels high, a resize to 500 expects 500 * 1200 / 600 =
    // 1000. Multiplying first keeps the integer division from losing the ratio.
    expectedHeight_ = height * drawn.height / std::max(1, options_.height);
  }

  void OnWindowEvent(const SDL_WindowEvent& event) {
    // Size changes from before the request, such as those of opening the window, must not count.
    if (requested_ && event.event == SDL_WINDOWEVENT_SIZE_CHANGED) changed_ = true;
  }

  // Called with each frame as it is drawn.
  Status Check(uint64_t frame, const FramePixels& drawn) {
    if (!requested_ || done_) return Ok();
    // Events are handled before BeginFrame in the same pass, so this frame was already begun at
    // the new size.
    if (changed_) {
      done_ = true;
      if (drawn.width != expectedWidth_ || drawn.height != expectedHeight_) {
        return Error{"after the resize the frame was drawn at " + Size(drawn.width, drawn.height) +
                     ", not " + Size(expectedWidth_, expectedHeight_)};
      }
      std::printf("resized: frame %llu drawn at %s\n", static_cast<unsigned long long>(frame),
                  Size(drawn.width, drawn.height).c_str());
      return Ok();
    }
    // The limit is in drawn frames, about two seconds at 60 a second. Requested after 10 frames,
    // the error comes at frame index 131.
    if (frame > requestedAt_ + 120) return Error{"the window never reported its new size"};
    return Ok();
  }

 private:
  static std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
  }

  const WindowOptions& options_;
  bool requested_ = false;
  uint64_t requestedAt_ = 0;
  int expectedWidth_ = 0, expectedHeight_ = 0;
  bool changed_ = false, done_ = false;
};

}  // namespace

Status RunFrameLoop(LiveWindow& window, PluginLibrary& plugin, LiveAudio& audio,
                    const WindowOptions& options) {
  // The host's frame record; only its spectrum is read by the library.
  OrvaluneAudioFrame frame{};
  FrameStats stats;
  ResizeCheck resize(options);
  RenderPace pace;
  KeptFrame kept;
  if (options.stats) {
    const int refresh = window.display_refresh();
    std::printf("window \"%s\", renderer %s, %s, display at %s\n", window.title(),
                window.renderer_name(),
                window.vsync() ? "in step with the display" : "paced by the player",
                refresh > 0 ? (std::to_string(refresh) + " Hz").c_str() : "an unknown rate");
    std::fflush(stdout);
  }
  // However the loop ends: the closing line of --stats and the screenshot.
  const auto finish = [&](Status ended) -> Status {
    if (options.stats) {
      if (const std::string summary = audio.Summary(); !summary.empty()) {
        std::printf("%s\n", summary.c_str());
        std::fflush(stdout);
      }
    }
    // Failures skip the screenshot, but Ctrl-C still gets one, and its status 130 is returned
    // afterwards unless writing fails.
    if (!ended && ended.error().exitStatus != 130) return ended;
    if (!options.screenshot.empty()) {
      if (auto written = kept.Write(options); !written) return written;
    }
    return ended;
  };

  uint64_t keysPressedFor = UINT64_MAX;  // the frame whose test keys were pressed
  for (uint64_t frames = 0;;) {
    if (InterruptionRequested()) return finish(Error{"interrupted", 130});
    // A pass that only shows the last frame again leaves the counter alone; without this guard it
    // would press the same keys again. The starting value differs from 0, so keys for frame 0 are
    // pressed too.
    if (keysPressedFor != frames) {
      keysPressedFor = frames;
      for (const auto& [at, key] : options.testKeys) {
        if (at == frames) PressTestKey(key);
      }
    }
    bool quit = false;
    for (SDL_Event event; SDL_PollEvent(&event);) {
      switch (event.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_WINDOWEVENT:
          resize.OnWindowEvent(event.window);
          break;
        case SDL_AUDIODEVICEREMOVED:
          if (auto still = audio.DeviceRemoved(event.adevice.which, event.adevice.iscapture != 0);
              !still) {
            return finish(still.error());
          }
          break;
        case SDL_KEYDOWN:
          switch (ActionFor(event.key)) {
            case KeyAction::Quit:
              quit = true;
              break;
            case KeyAction::Fullscreen:
              window.ToggleFullscreen();
              break;
            case KeyAction::Pause:
              audio.TogglePause();
              break;
            case KeyAction::Back:
            case KeyAction::Forward: {
              const bool back = ActionFor(event.key) == KeyAction::Back;
              if (auto seeked = audio.Seek(back ? -SeekSeconds : SeekSeconds); !seeked) {
                return finish(seeked.error());
              }
              break;
            }
            case KeyAction::None:
              break;
          }
          break;
        default:
          break;
      }
      // Whatever else is queued behind it, a quit acts at once.
      if (quit) break;
    }
    // The break above leaves only the event loop; this one ends the frame loop.
    if (quit) break;

    if (!pace.Due(SteadyMilliseconds())) {
      // Too soon for the library's clock to move: the last frame again.
      if (auto shown = window.ShowAgain(1); !shown) return finish(shown.error());
      // Without vsync ShowAgain merely sleeps, so there is nothing to count.
      if (window.vsync()) stats.ShownAgain();
      continue;
    }
    auto more = audio.Advance(frame);
    if (!more) return finish(more.error());
    // The sound is over: end without drawing another frame.
    if (!*more) break;
    if (options.stats) {
      if (const std::string notice = audio.TakeNotice(); !notice.empty()) {
        std::printf("%s\n", notice.c_str());
        std::fflush(stdout);
      }
    }

    auto pixels = window.BeginFrame();
    if (!pixels) return finish(pixels.error());
    // Only the plugin's drawing is timed, not the wait inside Present.
    const double before = SteadySeconds();
    plugin.Render(pixels->pixels, pixels->width, pixels->height, pixels->pitch, frame);
    const double renderSeconds = SteadySeconds() - before;
    // Must come before Present, which unlocks the texture; its memory may not be read after that.
    if (!options.screenshot.empty()) kept.Keep(*pixels);
    // Keeps the size for the checks and statistics below; the pixel pointer in it is stale once
    // Present has run.
    const FramePixels drawn = *pixels;
    if (auto shown = window.Present(); !shown) return finish(shown.error());
    if (auto checked = resize.Check(frames, drawn); !checked) return finish(checked.error());

    ++frames;
    if (options.stats) {
      const std::string line = stats.Add(SteadySeconds(), renderSeconds, drawn.width, drawn.height);
      if (!line.empty()) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      }
    }
    // A limit of 0 means none. Reaching the limit ends the loop before a resize due after the same
    // frame is asked for.
    if (options.frameLimit != 0 && frames >= options.frameLimit) break;
    resize.AfterFrame(frames, window, drawn);
  }
  return finish(Ok());
}

}  // namespace orvalune::player
