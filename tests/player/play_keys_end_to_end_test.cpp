// play's seeks, its stopping and its screenshot, run as a user would: in a
// virtual X server with SDL's dummy sound driver.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_process.h"
#include "virtual_display.h"

namespace orvalune::player::testing {
namespace {

// An hour-long MP3 (a 10 s tone at 32 kbit/s, its frames repeated), whose
// decoding from the start to near its end takes seconds.
std::string LongMp3(const ScratchFolder& folder) {
  const std::string piece = folder / "piece.mp3", whole = folder / "hour.mp3";
  const ProcessResult made = RunProgram(
      {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-ac", "2",
       "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0", "-id3v2_version", "0", piece});
  if (made.exitStatus != 0) return "";
  std::ifstream in(piece, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(whole, std::ios::binary);
  for (int i = 0; i < 360; ++i) out << bytes;
  return whole;
}

// --test-keys presses: count times key before frame.
std::string Presses(int frame, const std::string& key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    keys += (keys.empty() ? "" : ",") + std::to_string(frame) + ":" + key;
  }
  return keys;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

double NumberAfter(const std::string& text, const std::string& part) {
  const size_t at = text.rfind(part);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + part.size());
}

// 300 presses of Right (3000 s ahead, read through from the start) and five
// of Left while they are read: one seek, to 2950 s, with the window drawing
// all the while.  A second player quits in the middle of the same seek.
TEST(PlayKeys, ABurstOfSeeksIsOneSeekAndTheWindowKeepsDrawing) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const std::string track = LongMp3(folder);
  ASSERT_FALSE(track.empty()) << "ffmpeg could not make the MP3";
  const std::string burst = Presses(5, "right", 300) + "," + Presses(10, "left", 5);
  RunningProgram seeking(
      display.Player({"play", track, "--size", "96x54", "--stats", "--test-keys", burst}));
  RunningProgram quitting(display.Player(
      {"play", track, "--size", "96x54", "--stats", "--test-keys", burst + ",30:q"}));

  // Q, pressed 20 frames after the seek began, acts before it ends.
  const ProcessResult quit = quitting.Wait();
  ASSERT_EQ(quit.exitStatus, 0) << quit.err;
  EXPECT_EQ(Count(quit.out, "seeked to"), 0u) << quit.out;
  EXPECT_GE(NumberAfter(quit.out, "stopped at "), 0.0) << quit.out;
  EXPECT_LT(NumberAfter(quit.out, "stopped at "), 5.0) << quit.out;

  // The seek ends (a minute at most, for the slowest builds) and is then
  // stopped with Ctrl-C, which still prints where playing stopped.
  for (int tries = 0; tries < 600 && seeking.OutputSoFar().find("seeked to") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  seeking.Signal(SIGINT);
  const ProcessResult run = seeking.Wait();
  EXPECT_EQ(run.exitStatus, 130) << run.err;
  EXPECT_EQ(run.err, "orvalune: interrupted\n");
  ASSERT_EQ(Count(run.out, "seeked to"), 1u) << run.out;
  EXPECT_NEAR(NumberAfter(run.out, "seeked to "), 2950.0, 1.0) << run.out;
  // Decoding 2950 s takes far longer than the few frames a seek on the
  // window's thread would let through.
  EXPECT_GE(NumberAfter(run.out, " s, "), 10.0) << run.out;
  const double stopped = NumberAfter(run.out, "stopped at ");
  EXPECT_GT(stopped, 2950.0) << run.out;
  EXPECT_LT(stopped, 2960.0) << run.out;
}

TEST(PlayKeys, TheScreenshotsNameIsCheckedBeforeTheWindowOpens) {
  START_DISPLAY(display);
  ScratchFolder folder;
  const std::string existing = folder / "kept.png";
  std::ofstream(existing) << "the user's own file";
  const std::string input = folder / "tone.wav";
  WriteWav(input, 44100, 1, std::vector<int16_t>(44100, 1000));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> refused = {
      {{"play", "--demo", "--screenshot", folder / "no such folder/shot.png"},
       "the output folder '" + folder / "no such folder" + "' does not exist"},
      {{"play", "--demo", "--screenshot", existing}, "exists; use --force to replace it"},
      {{"live", "--screenshot", existing}, "exists; use --force to replace it"},
      {{"play", "--demo", "--screenshot", folder.path().string()}, "is a folder"},
      {{"play", input, "--screenshot", folder / "./tone.wav", "--force"}, "is the input"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "30", "--size", "96x54", "--stats"});
    const ProcessResult run = RunProgram(display.Player(args));
    EXPECT_EQ(run.exitStatus, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    // Refused before any window: nothing was played.
    EXPECT_EQ(run.out, "") << c.says;
  }
  std::ifstream kept(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
  EXPECT_EQ(std::filesystem::file_size(input), 44u + 2u * 44100u) << "the input was replaced";

  // --force replaces it with the last frame, and nothing else is left.
  const ProcessResult forced =
      RunProgram(display.Player({"play", "--demo", "--frames", "30", "--size", "96x54",
                                 "--screenshot", existing, "--force"}));
  ASSERT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(ReadPng(existing).width, 96);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"kept.png", "tone.wav"}));
}

TEST(PlayKeys, CtrlCKeepsTheStatsAndTheScreenshot) {
  START_DISPLAY(display);
  ScratchFolder folder;
  RunningProgram player(display.Player(
      {"play", "--demo", "--size", "96x54", "--stats", "--screenshot", folder / "shot.png"}));
  for (int tries = 0; tries < 400 && player.OutputSoFar().find(" fps ") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  player.Signal(SIGINT);
  const ProcessResult run = player.Wait();
  EXPECT_EQ(run.exitStatus, 130) << run.err;
  EXPECT_EQ(run.err, "orvalune: interrupted\n");
  EXPECT_GT(NumberAfter(run.out, "stopped at "), 0.5) << run.out;
  EXPECT_EQ(ReadPng(folder / "shot.png").width, 96);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"shot.png"});
}

// What the libraries underneath would print is said in one line of ours.
TEST(PlayMessages, NoLibrarysOwnLines) {
  START_DISPLAY(display);
  struct Case {
    std::vector<std::string> env;
    int exitStatus;
    std::string err;
  };
  // A Wayland session's variable without XDG_RUNTIME_DIR: X11 is used, or
  // without X11 either, one line says why there is no window.
  const std::vector<Case> cases = {
      {{"-u", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}, 0, ""},
      {{"-u", "XDG_RUNTIME_DIR", "-u", "DISPLAY", "WAYLAND_DISPLAY=wayland-0"},
       1,
       "orvalune: cannot open a window: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not, so the "
       "Wayland display cannot be found\n"},
  };
  for (const Case& c : cases) {
    // The display's own settings come first; the case's override them.
    std::vector<std::string> argv =
        display.Player({"play", "--demo", "--frames", "10", "--size", "96x54"});
    std::vector<std::string> overrides = {"env"};
    overrides.insert(overrides.end(), c.env.begin(), c.env.end());
    argv.insert(argv.begin() + 4, overrides.begin(), overrides.end());
    const ProcessResult run = RunProgram(argv);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(run.err, c.err);
  }

  // The X server goes away while playing.
  RunningProgram player(display.Player({"play", "--demo", "--size", "96x54", "--stats"}));
  for (int tries = 0; tries < 400 && player.OutputSoFar().find(" fps ") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  display.Stop();
  const ProcessResult lost = player.Wait();
  EXPECT_EQ(lost.exitStatus, 1);
  EXPECT_EQ(lost.err, "orvalune: the connection to the display was lost\n");
}

}  // namespace
}  // namespace orvalune::player::testing
