/*
 * Checks how the arguments of the play and live commands become typed options, a help text or a
 * usage error. Parse hands a braced list to ParseCommandLine, with the command first and no
 * program name. A test that expects success first checks that the result holds a command, and only
 * then reads the options through As. The error cases are a table, each row matched against a
 * fragment of the message.
 */
#include <gtest/gtest.h>

#include "command_options.h"

#include "command_line/command_line.h"

namespace orvalune::player {
namespace {

// The vector lasts only for the call, while the views in it point at string literals, which
// outlive the returned command.
Result<Command> Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> list(args);
  return ParseCommandLine(list);
}

// Covers both ways to give a value, --size=640x360 in one argument and --frames 90 in two.
TEST(LiveCommandLine, PlayWithEveryOption) {
  auto command = Parse({"play", "song.flac", "--size=640x360", "--fullscreen", "--stats",
                        "--frames", "90", "--screenshot", "last.png", "--force", "--test-resize",
                        "30:320x200", "--test-keys", "5:space,12:left,12:right,40:f,59:q"});
  ASSERT_TRUE(command) << command.error().message;
  ASSERT_TRUE(std::holds_alternative<PlayOptions>(command->options));
  const PlayOptions& play = As<PlayOptions>(command);
  EXPECT_EQ(play.input, "song.flac");
  EXPECT_FALSE(play.demo);
  EXPECT_EQ(play.window.width, 640);
  EXPECT_EQ(play.window.height, 360);
  EXPECT_TRUE(play.window.fullscreen);
  EXPECT_TRUE(play.window.stats);
  EXPECT_EQ(play.window.frameLimit, 90u);
  EXPECT_EQ(play.window.screenshot, "last.png");
  EXPECT_TRUE(play.window.force);
  EXPECT_EQ(play.window.input, "song.flac") << "the screenshot is checked against it";
  EXPECT_EQ(play.window.resizeAfter, 30u);
  EXPECT_EQ(play.window.resizeTo, (std::pair{320, 200}));
  using Key = WindowOptions::Key;
  // Two keys may fall on the same frame: both presses at 12 are kept, in the order typed.
  const std::vector<std::pair<uint64_t, Key>> keys = {
      {5, Key::Space}, {12, Key::Left}, {12, Key::Right}, {40, Key::Fullscreen}, {59, Key::Quit}};
  EXPECT_EQ(play.window.testKeys, keys);
}

TEST(LiveCommandLine, DefaultsDemoAndDevices) {
  auto demo = Parse({"play", "--demo"});
  ASSERT_TRUE(demo) << demo.error().message;
  EXPECT_TRUE(As<PlayOptions>(demo).demo);
  EXPECT_EQ(As<PlayOptions>(demo).window.width, 1280);
  EXPECT_EQ(As<PlayOptions>(demo).window.height, 720);
  // 0 is what the limit holds when --frames is not given; a typed --frames 0 is a usage error, as
  // the table below shows.
  EXPECT_EQ(As<PlayOptions>(demo).window.frameLimit, 0u);
  EXPECT_FALSE(As<PlayOptions>(demo).window.resizeTo);
  EXPECT_FALSE(As<PlayOptions>(demo).window.force);

  // A window may have an odd size; only video is rounded to even.
  auto live = Parse({"live", "--device", "Monitor of Built-in Audio", "--size", "333x201"});
  ASSERT_TRUE(live) << live.error().message;
  ASSERT_TRUE(std::holds_alternative<LiveOptions>(live->options));
  EXPECT_EQ(As<LiveOptions>(live).device, "Monitor of Built-in Audio");
  EXPECT_FALSE(As<LiveOptions>(live).listDevices);
  EXPECT_EQ(As<LiveOptions>(live).window.width, 333);
  // An odd width and height are kept as typed, and no notice about them is left for the user.
  EXPECT_TRUE(live->notice.empty());

  auto list = Parse({"live", "--list-devices"});
  ASSERT_TRUE(list) << list.error().message;
  EXPECT_TRUE(As<LiveOptions>(list).listDevices);
}

TEST(LiveCommandLine, DoubleDashEndsTheOptions) {
  // The -- itself is not taken as an input. What follows it is a file name even with a leading
  // dash, while --stats before it still counts as an option.
  auto command = Parse({"play", "--stats", "--", "-dash.ogg"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_EQ(As<PlayOptions>(command).input, "-dash.ogg");
  EXPECT_TRUE(As<PlayOptions>(command).window.stats);
}

TEST(LiveCommandLine, HelpForBothCommands) {
  // Help is a successful parse, not an error, and it comes before the check for an input: play
  // alone fails with "no input", but play --help does not.
  for (const char* name : {"play", "live"}) {
    auto command = Parse({name, "--help"});
    ASSERT_TRUE(command) << name;
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(command->options));
    EXPECT_NE(As<HelpRequest>(command).text.find(std::string("orvalune ") + name),
              std::string::npos);
  }
  auto general = Parse({"--help"});
  ASSERT_TRUE(general);
  EXPECT_NE(As<HelpRequest>(general).text.find("play"), std::string::npos);
  EXPECT_NE(As<HelpRequest>(general).text.find("live"), std::string::npos);
}

// Status 2 is for a command line that cannot be understood. A well-formed one that fails later,
// such as play with a file that does not exist, ends with 1 in the end-to-end tests.
TEST(LiveCommandLine, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view says;
  };
  // Several rows differ only in how a value is read. -o after --size looks like an option, so the
  // value counts as missing, but -3 after --frames is taken as a value and refused as a number. An
  // empty string is a value too, so --test-keys and --device complain about its content. After --,
  // --stats is a second input for play and an unwanted one for live.
  const std::vector<Case> cases = {
      {{"play"}, "no input"},
      {{"play", "a.mp3", "--demo"}, "not both"},
      {{"play", "a.mp3", "b.mp3"}, "more than one input"},
      {{"play", "a.mp3", "--device", "x"}, "unknown option '--device'"},
      {{"play", "a.mp3", "--size", "10x10"}, "--size must be within"},
      {{"play", "a.mp3", "--frames", "0"}, "above 0"},
      {{"play", "a.mp3", "--frames", "-3"}, "whole number"},
      {{"play", "a.mp3", "--screenshot"}, "--screenshot needs a value"},
      {{"play", "a.mp3", "--size", "-o", "x"}, "--size needs a value; '-o' looks like an option"},
      {{"play", "a.mp3", "--screenshot", "--stats"}, "(write ./--stats for a file of that name)"},
      {{"play", "--", "a.mp3", "--stats"}, "more than one input: 'a.mp3' and '--stats'"},
      {{"live", "--", "--stats"}, "takes no input file"},
      {{"play", "a.mp3", "--fullscreen=1"}, "takes no value"},
      {{"live", "--force=yes"}, "takes no value"},
      {{"play", "a.mp3", "--test-resize", "30"}, "N:WxH"},
      {{"play", "a.mp3", "--test-resize", "0:320x200"}, "N:WxH"},
      {{"play", "a.mp3", "--test-keys", "10:up"}, "FRAME:KEY"},
      {{"play", "a.mp3", "--test-keys", "10"}, "FRAME:KEY"},
      {{"play", "a.mp3", "--test-keys", ""}, "FRAME:KEY"},
      {{"live", "song.mp3"}, "takes no input file"},
      {{"live", "--demo"}, "unknown option '--demo'"},
      {{"live", "--device", ""}, "device name is empty"},
      {{"live", "--list-devices", "--device", "mic"}, "takes no --device"},
  };
  for (const Case& c : cases) {
    auto command = ParseCommandLine(c.args);
    // Stops the test here if the parse succeeded, since the lines below read error(), which only a
    // failed result has.
    ASSERT_FALSE(command) << c.says;
    EXPECT_EQ(command.error().exitStatus, 2) << c.says;
    EXPECT_NE(command.error().message.find(c.says), std::string::npos) << command.error().message;
    // Every usage error must also point the user to --help, whatever else it says.
    EXPECT_NE(command.error().message.find("--help"), std::string::npos) << c.says;
  }
}

}  // namespace
}  // namespace orvalune::player
