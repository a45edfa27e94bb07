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
#include "virtual_display.h"

namespace orvalune::player::testing {
namespace {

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

// Damage in the middle of the track is passed over with one warning, and
// the track plays on to its end.
TEST(LivePlay, ADamagedFilePlaysOnWithOneWarning) {
  START_DISPLAY(display);
  ScratchFolder folder;
  WriteWav(folder / "tone.wav", 44100, 2, Tone(1.5));
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", folder / "tone.wav", folder / "tone.flac"})
                .exitStatus,
            0);
  std::fstream flac(folder / "tone.flac", std::ios::in | std::ios::out | std::ios::binary);
  flac.seekp(static_cast<std::streamoff>(std::filesystem::file_size(folder / "tone.flac") / 2));
  flac << std::string(1500, '\x5a');
  flac.close();
  const ProcessResult decoded = RunProgram({"ffmpeg", "-v", "quiet", "-i", folder / "tone.flac",
                                            "-ac", "2", "-ar", "44100", "-f", "f32le", "-"});
  const double decodable = static_cast<double>(decoded.out.size()) / (8 * 44100);
  ASSERT_GT(decodable, 1.0);

  const ProcessResult run =
      RunProgram(display.Player({"play", folder / "tone.flac", "--size", "96x54", "--stats"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("orvalune: warning: '" + folder / "tone.flac" + "' is damaged: "))
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NEAR(StoppedAt(run), decodable, 0.25) << run.out;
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
