/*
 * Checks how the words of a command line become a Command or a usage error, and how a WxH text
 * becomes a FrameSize. Accepted lines are checked on the options of the command they name. Refused
 * ones sit in tables that pair the input with a fragment of the expected message, so the wording
 * around it may change.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace orvalune::player {
namespace {

// The views point at the callers' string literals, which last for the whole program, but list is
// gone on return, so a Command must not refer to it.
Result<Command> Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> list(args);
  return ParseCommandLine(list);
}

TEST(CommandLine, RenderWithEveryOption) {
  auto command = Parse({"render", "in.flac", "-o", "out.mp4", "--size=640x360", "--fps", "30",
                        "--start", "1.5", "--duration", "20", "--force", "--quiet"});
  ASSERT_TRUE(command) << command.error().message;
  ASSERT_EQ(command->kind, CommandKind::Render);
  const RenderOptions& r = command->render;
  EXPECT_EQ(r.input, "in.flac");
  EXPECT_FALSE(r.demo);
  EXPECT_EQ(r.output, "out.mp4");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(r.size, (FrameSize{640, 360}));
  EXPECT_EQ(r.fps, 30);
  EXPECT_DOUBLE_EQ(r.startSeconds, 1.5);
  // A missing duration turns into 0 and fails the comparison instead of reading an empty optional.
  EXPECT_DOUBLE_EQ(r.durationSeconds.value_or(0), 20.0);
  EXPECT_TRUE(r.force);
  EXPECT_TRUE(r.quiet);
}

TEST(CommandLine, DefaultsAndDemo) {
  auto command = Parse({"render", "--demo", "-o", "demo.mp4"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_TRUE(command->render.demo);
  EXPECT_EQ(command->render.size, (FrameSize{1280, 720}));
  EXPECT_EQ(command->render.fps, 60);
  EXPECT_FALSE(command->render.durationSeconds);
  EXPECT_FALSE(command->render.force);
}

TEST(CommandLine, SnapshotNeedsATime) {
  auto command = Parse({"snapshot", "--demo", "--at", "12.25", "-o", "f.png", "--size", "33x17"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_EQ(command->kind, CommandKind::Snapshot);
  EXPECT_DOUBLE_EQ(command->snapshot.atSeconds, 12.25);
  // A PNG may have odd sizes; only video is rounded.
  EXPECT_EQ(command->snapshot.size, (FrameSize{33, 17}));
  EXPECT_TRUE(command->notice.empty());

  auto missing = Parse({"snapshot", "--demo", "-o", "f.png"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("--at"), std::string::npos);
}

TEST(CommandLine, HelpForEachCommand) {
  for (auto args : {std::vector<std::string_view>{"--help"},
                    {"render", "--help"},
                    {"snapshot", "-h"},
                    {"render", "in.wav", "--bogus-later", "--help"}}) {
    auto command = ParseCommandLine(args);
    // The line with the bad option is picked out by its length: it has four words, the others one
    // or two. A new four-word help line would land here and be expected to fail.
    if (args.size() == 4) {
      // An unknown option is reported even when help is asked for later.
      EXPECT_FALSE(command);
      continue;
    }
    ASSERT_TRUE(command) << command.error().message;
    EXPECT_EQ(command->kind, CommandKind::Help);
    EXPECT_NE(command->help.text.find("usage: orvalune"), std::string::npos);
  }
  EXPECT_NE(Parse({"snapshot", "--help"})->help.text.find("--at"), std::string::npos);
  EXPECT_NE(Parse({"render", "--help"})->help.text.find("--duration"), std::string::npos);
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view says;
  };
  // The -1 after --start has to be taken as its value, not as an option, to reach the "negative"
  // message. The nan row matters because common number parsers accept it, and a check such as
  // value < 0 is false for it.
  const std::vector<Case> cases = {
      {{}, "no command"},
      {{"paint", "x"}, "unknown command 'paint'"},
      {{"render", "-o", "x.mp4"}, "no input"},
      {{"render", "a.wav", "b.wav", "-o", "x.mp4"}, "more than one input"},
      {{"render", "a.wav", "-o"}, "-o needs a value"},
      {{"render", "a.wav", "-o", "x.mp4", "--fps", "29.97"}, "whole number"},
      {{"render", "a.wav", "-o", "x.mp4", "--start", "-1"}, "must not be negative"},
      {{"render", "a.wav", "-o", "x.mp4", "--start", "nan"}, "number of seconds"},
      {{"render", "a.wav", "-o", "x.mp4", "--duration", "0"}, "--duration must be above 0"},
      {{"render", "a.wav", "-o", "x.mp4", "--force=yes"}, "takes no value"},
      {{"render", "a.wav", "--no-encode", "-o", "x.mp4"}, "takes no -o"},
      {{"snapshot", "a.wav", "--at", "1", "-o", "f.png", "--start", "2"}, "unknown option"},
      {{"render", "a.wav", "-o", "x.mp4", "--at", "2"}, "unknown option '--at'"},
  };
  for (const Case& c : cases) {
    auto command = ParseCommandLine(c.args);
    ASSERT_FALSE(command) << c.says;
    // Status 2 sets a mistyped command apart from a failure while running, for which the
    // end-to-end tests expect 1.
    EXPECT_EQ(command.error().exitStatus, 2) << c.says;
    EXPECT_NE(command.error().message.find(c.says), std::string::npos) << command.error().message;
    EXPECT_NE(command.error().message.find("--help"), std::string::npos) << c.says;
  }
}

TEST(FrameSize, LimitsAndRounding) {
  struct Case {
    std::string_view text;
    bool even;
    bool ok;
    FrameSize size;
    bool noticed;
  };
  // Sizes run from 16x16 to 7680x4320. With even set, odd sides go up by one and leave a notice:
  // 161x91 gives 162x92, and 7679x4319 just reaches the upper limit. 15x16 is refused although
  // rounding would make it 16x16, so the limits apply to the size as typed.
  const std::vector<Case> cases = {
      {"16x16", true, true, {16, 16}, false},
      {"7680x4320", true, true, {7680, 4320}, false},
      {"1920X1080", true, true, {1920, 1080}, false},
      {"161x91", true, true, {162, 92}, true},
      {"7679x4319", true, true, {7680, 4320}, true},
      {"161x91", false, true, {161, 91}, false},
      {"15x16", true, false, {}, false},
      {"16x4321", true, false, {}, false},
      {"7681x16", false, false, {}, false},
      {"1280", true, false, {}, false},
      {"x720", true, false, {}, false},
      {"1280x", true, false, {}, false},
      {"12a0x720", true, false, {}, false},
      {"-1280x720", true, false, {}, false},
      {"1280x720x3", true, false, {}, false},
  };
  for (const Case& c : cases) {
    // A fresh string for each row, so a notice from one size cannot count for the next.
    std::string notice;
    auto size = ParseFrameSize(c.text, c.even, notice);
    ASSERT_EQ(size.ok(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(*size, c.size) << c.text;
    EXPECT_EQ(!notice.empty(), c.noticed) << c.text;
  }
}

}  // namespace
}  // namespace orvalune::player
