// play and live run end to end: in a virtual X server (Xvfb) with SDL's
// dummy sound driver, which plays and captures in real time with no sound
// card.  Skipped where Xvfb is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "test_process.h"

namespace orvalune::player::testing {
namespace {

bool HaveProgram(const std::string& name) {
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
  ~VirtualDisplay() {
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
Image ReadPng(const std::string& path) {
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

TEST(LivePlay, DemoRunsDrawsAndWritesTheLastFrame) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const ProcessResult run =
      RunProgram(display.Player({"play", "--demo", "--frames", "180", "--size", "320x180",
                                 "--screenshot", folder / "out.png", "--stats"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("window \"The demo track \u2014 Orvalune\""), std::string::npos)
      << run.out;
  const Image shot = ReadPng(folder / "out.png");
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.height, 180);
  ASSERT_EQ(shot.rgb.size(), 320u * 180u * 3u);
  // The wires and glows of the flight light a good part of the frame.
  EXPECT_GT(shot.LitShare(), 0.02);
}

TEST(LivePlay, FramesFollowAResize) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const ProcessResult run = RunProgram(
      display.Player({"play", "--demo", "--size", "320x180", "--frames", "60", "--test-resize",
                      "20:400x300", "--screenshot", folder / "out.png"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("resized: frame"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("drawn at 400x300"), std::string::npos) << run.out;
  const Image shot = ReadPng(folder / "out.png");
  EXPECT_EQ(shot.width, 400);
  EXPECT_EQ(shot.height, 300);
  EXPECT_GT(shot.LitShare(), 0.0);
}

// Interleaved stereo 16-bit samples of a 440 Hz tone.
std::vector<int16_t> Tone(double seconds) {
  std::vector<int16_t> samples;
  for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
    const auto value = static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * 3.14159265 * 440 / 44100));
    samples.push_back(value);
    samples.push_back(value);
  }
  return samples;
}

TEST(LivePlay, TheFullscreenKeyDrawsAtTheScreensSize) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const ProcessResult run =
      RunProgram(display.Player({"play", "--demo", "--size", "160x90", "--frames", "40",
                                 "--test-keys", "10:f", "--screenshot", folder / "out.png"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Image shot = ReadPng(folder / "out.png");
  // The virtual screen is 1024x768.
  EXPECT_EQ(shot.width, 1024);
  EXPECT_EQ(shot.height, 768);
}

TEST(LivePlay, AShortFileEndsOnItsOwnWithStats) {
  START_DISPLAY(display);
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, Tone(0.6));
  // Tagged, for the window's title.
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", folder / "tone.wav", "-metadata",
                        "title=Test Tone", "-metadata", "artist=The Testers", folder / "tone.flac"})
                .exitStatus,
            0);
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult run =
      RunProgram(display.Player({"play", folder / "tone.flac", "--size", "160x90", "--stats"}));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Played in real time: not cut short, and not left running.
  EXPECT_GT(seconds, 0.6);
  EXPECT_LT(seconds, 8.0);
  EXPECT_NE(run.out.find("window \"The Testers - Test Tone \u2014 Orvalune\", renderer "),
            std::string::npos)
      << run.out;
}

// Where --stats says playing stopped, in seconds of the track.
double StoppedAt(const ProcessResult& run) {
  const size_t at = run.out.rfind("stopped at ");
  return at == std::string::npos ? -1.0 : std::atof(run.out.c_str() + at + 11);
}

TEST(LivePlay, KeysSeekAndPause) {
  START_DISPLAY(display);
  // 60 frames, a second at 60 frames a second, with keys pressed on the way.
  const std::vector<std::string> keys = {
      "",                  // 0: plain
      "10:right",          // 1: 10 s ahead, read through
      "10:right,20:left",  // 2: and back, before what was kept: the track opened anew
      "50:left",           // 3: back to the start, within what was kept
      "10:space",          // 4: paused from frame 10 on
      "10:space,40:space"  // 5: paused for 30 frames
  };
  std::vector<std::unique_ptr<RunningProgram>> runs;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::vector<std::string> args = {"play",   "--demo", "--frames", "60",
                                     "--size", "96x54",  "--stats"};
    if (!keys[i].empty()) args.insert(args.end(), {"--test-keys", keys[i]});
    runs.push_back(std::make_unique<RunningProgram>(display.Player(args)));
  }
  std::vector<double> stopped;
  for (size_t i = 0; i < runs.size(); ++i) {
    const ProcessResult run = runs[i]->Wait();
    ASSERT_EQ(run.exitStatus, 0) << keys[i] << ": " << run.err;
    stopped.push_back(StoppedAt(run));
    ASSERT_GE(stopped.back(), 0.0) << keys[i] << ": " << run.out;
  }
  // Compared with the plain run, so that a slow machine's frame rate
  // moves every case alike.
  const double plain = stopped[0];
  EXPECT_GT(plain, 0.3);
  EXPECT_NEAR(stopped[1] - plain, 10.0, 0.5);
  EXPECT_NEAR(stopped[2], plain, 0.5);
  EXPECT_LT(stopped[3], plain * 0.5);
  EXPECT_LT(stopped[4], plain * 0.4);
  EXPECT_NEAR(stopped[5], plain * 0.5, plain * 0.25);
}

TEST(LivePlay, CtrlCStopsCleanly) {
  START_DISPLAY(display);
  // Ctrl-C goes to the player as a terminal would send it, once its frame
  // loop has begun (the window's line is its sign).
  RunningProgram player(display.Player({"play", "--demo", "--size", "160x90", "--stats"}));
  for (int tries = 0; tries < 400 && player.OutputSoFar().find("window ") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_NE(player.OutputSoFar().find("window "), std::string::npos) << "the player did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  player.Signal(SIGINT);
  const ProcessResult run = player.Wait();
  EXPECT_EQ(run.exitStatus, 130) << run.err;
  EXPECT_EQ(run.err, "orvalune: interrupted\n");
}

TEST(LiveInput, DummyCaptureDeviceRuns) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const ProcessResult run = RunProgram(display.Player(
      {"live", "--frames", "30", "--size", "160x90", "--screenshot", folder / "live.png"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadPng(folder / "live.png").width, 160);

  const ProcessResult unknown =
      RunProgram(display.Player({"live", "--device", "no such microphone"}));
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_NE(unknown.err.find("no capture device is called 'no such microphone'"), std::string::npos)
      << unknown.err;
}

// A PulseAudio server of the test's own, as on a desktop, with one output
// that plays nowhere (a null sink) and so one monitor to capture from.
class PrivatePulseServer {
 public:
  PrivatePulseServer() {
    server_ = std::make_unique<RunningProgram>(std::vector<std::string>{
        "env", Env()[0], Env()[1], "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
        "-L", "module-null-sink sink_name=orvalune_test", "-L", "module-native-protocol-unix"});
    for (int tries = 0; tries < 100 && !ready(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool ready() const { return std::filesystem::exists(runtime_.path() / "pulse" / "native"); }
  // Stops the server, as when a desktop's sound server dies.
  void Stop() {
    server_->Signal(SIGTERM);
    server_->Wait();
  }
  // Waits until the server has as many playback and capture streams as
  // given (at most twenty seconds: programs start slowly on a loaded
  // machine, above all under the sanitizers); false if they never come.
  bool WaitForStreams(int playback, int capture) const {
    const auto count = [&](const char* kind) {
      std::vector<std::string> argv = {"env"};
      for (const std::string& setting : Env()) argv.push_back(setting);
      argv.insert(argv.end(), {"pactl", "list", "short", kind});
      const ProcessResult listed = RunProgram(argv);
      return listed.exitStatus == 0 ? std::count(listed.out.begin(), listed.out.end(), '\n') : -1;
    };
    for (int tries = 0; tries < 200; ++tries) {
      if (count("sink-inputs") >= playback && count("source-outputs") >= capture) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // What a client needs to find this server.
  std::vector<std::string> Env() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "HOME=" + home_.path().string(),
            "SDL_AUDIODRIVER=pulseaudio"};
  }

 private:
  ScratchFolder runtime_, home_;
  std::unique_ptr<RunningProgram> server_;  // stopped first, before its folders go
};

int FramesWithSound(const ProcessResult& run) {
  const size_t at = run.out.rfind("sound in ");
  return at == std::string::npos ? -1 : std::atoi(run.out.c_str() + at + 9);
}

TEST(LiveInput, TheMonitorOfAnOutputHearsWhatIsPlaying) {
  START_DISPLAY(display);
  if (!HaveProgram("pulseaudio")) GTEST_SKIP() << "pulseaudio is not installed";
  PrivatePulseServer pulse;
  ASSERT_TRUE(pulse.ready()) << "the test's PulseAudio server did not start";
  auto listen = [&](const char* frames) {
    return std::vector<std::string>{"live", "--device", "monitor", "--frames",
                                    frames, "--size",   "96x54",   "--stats"};
  };
  // The listing and a listen in silence, side by side.
  std::vector<std::string> list = {"env"};
  for (const std::string& setting : pulse.Env()) list.push_back(setting);
  list.insert(list.end(), {PlayerPath(), "live", "--list-devices"});
  RunningProgram listing(list);
  const ProcessResult quiet = RunProgram(display.Player(listen("10"), pulse.Env()));
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
  EXPECT_EQ(FramesWithSound(quiet), 0) << quiet.out;
  const ProcessResult listed = listing.Wait();
  ASSERT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_NE(listed.out.find("Monitor of"), std::string::npos) << listed.out;

  // A tone played into the output for two seconds, and listened to for
  // two through its monitor, both started at once.  A null sink passes
  // sound on to its monitor a second or more late, so only the end of the
  // listening hears it.
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, Tone(2.0));
  RunningProgram player(
      display.Player({"play", folder / "tone.wav", "--size", "96x54"}, pulse.Env()));
  const ProcessResult heard = RunProgram(display.Player(listen("120"), pulse.Env()));
  ASSERT_EQ(heard.exitStatus, 0) << heard.err;
  EXPECT_GE(FramesWithSound(heard), 5) << heard.out;
  EXPECT_EQ(player.Wait().exitStatus, 0);
}

TEST(LiveErrors, ALostSoundServerEndsBothCommandsWithOneLine) {
  START_DISPLAY(display);
  if (!HaveProgram("pulseaudio")) GTEST_SKIP() << "pulseaudio is not installed";
  PrivatePulseServer pulse;
  ASSERT_TRUE(pulse.ready()) << "the test's PulseAudio server did not start";
  // Ten seconds each once started, should the loss go unnoticed.
  RunningProgram player(
      display.Player({"play", "--demo", "--frames", "600", "--size", "96x54"}, pulse.Env()));
  RunningProgram listener(display.Player(
      {"live", "--device", "monitor", "--frames", "600", "--size", "96x54"}, pulse.Env()));
  // The server goes once both are playing and listening, however long they
  // took to start, and not so late that they have finished.
  ASSERT_TRUE(pulse.WaitForStreams(1, 1)) << "the two programs never reached the server";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pulse.Stop();
  const ProcessResult played = player.Wait(), listened = listener.Wait();
  EXPECT_EQ(played.exitStatus, 1) << played.err;
  EXPECT_EQ(played.err, "orvalune: the sound card was disconnected\n");
  EXPECT_EQ(listened.exitStatus, 1) << listened.err;
  EXPECT_EQ(listened.err, "orvalune: 'Monitor of Null Output' was disconnected\n");
}

TEST(LiveInput, ListingWithoutASoundCardSaysSo) {
  // ALSA with no configuration at all sees no sound card, wherever the
  // test runs.
  const ProcessResult run = RunProgram({"env", "SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/dev/null",
                                        PlayerPath(), "live", "--list-devices"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("no audio capture devices"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(LiveErrors, OneLineEachAndNoWindowWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", PlayerPath(),
        "play", "--demo"},
       "no display"},
      {{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", PlayerPath(),
        "live"},
       "no display"},
      {{PlayerPath(), "play", "/nonexistent/song.mp3"}, "does not exist"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = RunProgram(c.args);
    EXPECT_EQ(run.exitStatus, 1) << c.says << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // One line, nothing from the libraries underneath.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace orvalune::player::testing
