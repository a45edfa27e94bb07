/*
 * Feeds argument lists to ParseCommandLine, and single rate and size texts to ParseFrameRate and
 * ParseFrameSize, then checks the options, notices and errors that come back. The names of inputs
 * and outputs are only words here: no test creates a file or starts the player. A parsed command
 * is read through As, which fails the test and hands back default options when the result is an
 * error or holds another kind of command. Refusals and number formats are kept in tables, so a new
 * rule usually means a new row.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include "command_options.h"

namespace orvalune::player {
namespace {

// The vector lasts only for this call, but the views in it point to string literals, which outlive
// every Result returned here.
Result<Command> Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> list(args);
  return ParseCommandLine(list);
}

// Takes a value in both spellings, joined by '=' as in --size=640x360 and as the next word as in
// --fps 30.
TEST(CommandLine, RenderWithEveryOption) {
  auto command = Parse({"render", "in.flac", "-o", "out.mp4", "--size=640x360", "--fps", "30",
                        "--start", "1.5", "--duration", "20", "--force", "--quiet"});
  ASSERT_TRUE(command) << command.error().message;
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(command->options));
  // r points into command, so it must not be used once command is assigned again.
  const RenderOptions& r = As<RenderOptions>(command);
  EXPECT_EQ(r.input, "in.flac");
  EXPECT_FALSE(r.demo);
  EXPECT_EQ(r.output, "out.mp4");
  EXPECT_EQ(r.size, (FrameSize{640, 360}));
  EXPECT_EQ(r.fps, (FrameRate{30, 1}));
  EXPECT_DOUBLE_EQ(r.startSeconds, 1.5);
  // An absent duration becomes 0 here and fails the comparison, where dereferencing an empty
  // optional would be undefined.
  EXPECT_DOUBLE_EQ(r.durationSeconds.value_or(0), 20.0);
  EXPECT_TRUE(r.force);
  EXPECT_TRUE(r.quiet);
}

TEST(CommandLine, DefaultsAndDemo) {
  auto command = Parse({"render", "--demo", "-o", "demo.mp4"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_TRUE(As<RenderOptions>(command).demo);
  EXPECT_EQ(As<RenderOptions>(command).size, (FrameSize{1280, 720}));
  EXPECT_EQ(As<RenderOptions>(command).fps, (FrameRate{60, 1}));
  // No duration is kept apart from a duration of 0, which the parser refuses as shorter than one
  // sample.
  EXPECT_FALSE(As<RenderOptions>(command).durationSeconds);
  EXPECT_FALSE(As<RenderOptions>(command).force);
}

TEST(CommandLine, SnapshotNeedsATime) {
  auto command = Parse({"snapshot", "--demo", "--at", "12.25", "-o", "f.png", "--size", "33x17"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_TRUE(std::holds_alternative<SnapshotOptions>(command->options));
  EXPECT_DOUBLE_EQ(As<SnapshotOptions>(command).atSeconds, 12.25);
  // A PNG may have odd sizes; only video is rounded.
  EXPECT_EQ(As<SnapshotOptions>(command).size, (FrameSize{33, 17}));
  EXPECT_TRUE(command->notice.empty());

  // A video's odd size is rounded up, with a notice that --quiet leaves out.
  for (const bool quiet : {false, true}) {
    std::vector<std::string_view> args = {"render", "--demo", "-o", "v.mp4", "--size", "33x17"};
    if (quiet) args.push_back("--quiet");
    auto video = ParseCommandLine(args);
    EXPECT_EQ(As<RenderOptions>(video).size, (FrameSize{34, 18}));
    EXPECT_EQ(video->notice.empty(), quiet);
  }

  auto missing = Parse({"snapshot", "--demo", "-o", "f.png"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("--at"), std::string::npos);
}

TEST(CommandLine, HelpForEachCommand) {
  // Only the first list names its type; the other braced lists are converted to it.
  for (auto args : {std::vector<std::string_view>{"--help"},
                    {"render", "--help"},
                    {"snapshot", "-h"},
                    {"render", "in.wav", "--bogus-later", "--help"}}) {
    auto command = ParseCommandLine(args);
    // The list with the unknown option is the only one of four words, so its size picks it out.
    if (args.size() == 4) {
      // An unknown option is reported even when help is asked for later.
      EXPECT_FALSE(command);
      continue;
    }
    ASSERT_TRUE(command) << command.error().message;
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(command->options));
    EXPECT_NE(As<HelpRequest>(command).text.find("usage: orvalune"), std::string::npos);
  }
  // As returns a reference into the temporary Result, which lives to the end of the full
  // expression. The search must therefore stay in the same statement; a reference kept from it
  // would dangle.
  EXPECT_NE(As<HelpRequest>(Parse({"snapshot", "--help"})).text.find("--at"), std::string::npos);
  EXPECT_NE(As<HelpRequest>(Parse({"render", "--help"})).text.find("--duration"),
            std::string::npos);
}

// Every refusal must carry exit status 2, point to --help and contain the row's own fragment.
TEST(CommandLine, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view says;
  };
  // A word after an option that looks like another option is not taken as its value: in "--size -o
  // x.mp4" the error is about --size. After "--" the same -o is an input, hence the two inputs
  // 'a.wav' and '-o'. A duration of 1e-9 s is positive but, at 44100 samples a second, far below
  // one sample.
  const std::vector<Case> cases = {
      {{}, "no command"},
      {{"paint", "x"}, "unknown command 'paint'"},
      {{"render", "-o", "x.mp4"}, "no input"},
      {{"render", "a.wav", "b.wav", "-o", "x.mp4"}, "several inputs are written into a folder"},
      {{"render", "a.wav", "b.wav"}, "no output: give -o FOLDER/"},
      {{"render", "a.wav", "b.wav", "--no-encode"}, "one input at a time"},
      {{"render", "a.wav", "-o", "out/", "--jobs", "0"}, "--jobs must be 1..64"},
      {{"snapshot", "a.wav", "b.wav", "--at", "1", "-o", "f.png"}, "more than one input"},
      {{"render", "a.wav", "-o"}, "-o needs a value"},
      {{"render", "a.wav", "-o", "x.mp4", "--fps", "fast"}, "--fps needs a rate such as 60"},
      {{"render", "a.wav", "--size", "-o", "x.mp4"}, "--size needs a value; '-o' looks like"},
      {{"render", "a.wav", "-o", "-x.mp4"}, "write ./-x.mp4 for a file of that name"},
      {{"render", "a.wav", "-o", "x.mp4", "--fps", "--force"}, "--fps needs a value"},
      {{"render", "-dash.wav", "-o", "x.mp4"}, "unknown option '-dash.wav'"},
      {{"render", "-o", "x.mp4", "--", "a.wav", "b.wav"}, "several inputs"},
      {{"snapshot", "--at", "1", "--", "a.wav", "-o", "f.png"},
       "more than one input: 'a.wav' and '-o'"},
      {{"render", "-o", "x.mp4", "--"}, "no input"},
      {{"render", "a.wav", "-o", "x.mp4", "--start", "-1"}, "must not be negative"},
      {{"render", "a.wav", "-o", "x.mp4", "--start", "nan"}, "number of seconds"},
      {{"render", "a.wav", "-o", "x.mp4", "--duration", "0"}, "at least one sample"},
      {{"render", "a.wav", "-o", "x.mp4", "--duration", "1e-9"}, "at least one sample"},
      {{"render", "a.wav", "-o", "x.mp4", "--force=yes"}, "takes no value"},
      {{"render", "a.wav", "--no-encode", "-o", "x.mp4"}, "takes no -o"},
      {{"snapshot", "a.wav", "--at", "1", "-o", "f.png", "--start", "2"}, "unknown option"},
      {{"render", "a.wav", "-o", "x.mp4", "--at", "2"}, "unknown option '--at'"},
  };
  for (const Case& c : cases) {
    auto command = ParseCommandLine(c.args);
    // Stops the test at the first row that parses, since there is no error to read below.
    ASSERT_FALSE(command) << c.says;
    EXPECT_EQ(command.error().exitStatus, 2) << c.says;
    EXPECT_NE(command.error().message.find(c.says), std::string::npos) << command.error().message;
    EXPECT_NE(command.error().message.find("--help"), std::string::npos) << c.says;
  }
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  // The same -dash.wav without the "--" is refused as an unknown option in the table above.
  auto command = Parse({"render", "-o", "x.mp4", "--fps", "24", "--", "-dash.wav"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_EQ(As<RenderOptions>(command).input, "-dash.wav");
  EXPECT_EQ(As<RenderOptions>(command).fps, (FrameRate{24, 1}));
  // A second -- is an input, and so is an option after the first.
  command = Parse({"snapshot", "--at", "1", "-o", "f.png", "--", "--"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_EQ(As<SnapshotOptions>(command).input, "--");
  command = Parse({"snapshot", "--at", "1", "-o", "f.png", "--", "--demo"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_FALSE(As<SnapshotOptions>(command).demo);
  EXPECT_EQ(As<SnapshotOptions>(command).input, "--demo");
  // Values that begin with '-' and are numbers, or follow '=', are values.
  command = Parse({"render", "a.wav", "--output=-x.mp4"});
  ASSERT_TRUE(command) << command.error().message;
  EXPECT_EQ(As<RenderOptions>(command).output, "-x.mp4");
  // -1e3 reads as a number, so it is accepted as the value of --start and fails the range check
  // instead of the missing-value check.
  auto negative = Parse({"render", "a.wav", "-o", "x.mp4", "--start", "-1e3"});
  ASSERT_FALSE(negative);
  EXPECT_NE(negative.error().message.find("must not be negative"), std::string::npos);
}

TEST(FrameRate, WholeFractionalAndDecimalRates) {
  struct Case {
    std::string_view text;
    FrameRate rate;  // {0, 0}: refused
  };
  // Accepted rates run from 1 to 240 and come back in lowest terms: 23.976 is 23976/1000, and
  // dividing both by 8 gives 2997/125. Six decimals are accepted and seven refused, even in
  // 29.9700001, which is within the range. 1000001/1000001 equals 1 yet is refused, so the size of
  // the written numbers counts too, not just their quotient.
  const std::vector<Case> cases = {
      {"60", {60, 1}},
      {"1", {1, 1}},
      {"240", {240, 1}},
      {"30000/1001", {30000, 1001}},
      {"60000/1001", {60000, 1001}},
      {"240000/1001", {240000, 1001}},
      {"120/2", {60, 1}},
      {"3/2", {3, 2}},
      {"29.97", {2997, 100}},
      {"23.976", {2997, 125}},
      {"59.940", {2997, 50}},
      {"240.000000", {240, 1}},
      {"1.5", {3, 2}},
      {"0", {0, 0}},
      {"241", {0, 0}},
      {"0.999999", {0, 0}},
      {"240.000001", {0, 0}},
      {"1/2", {0, 0}},
      {"30000/0", {0, 0}},
      {"1000001/1000001", {0, 0}},
      {"29.9700001", {0, 0}},
      {"99999999999999999999", {0, 0}},
      {"-30", {0, 0}},
      {"+30", {0, 0}},
      {"1e2", {0, 0}},
      {"30000/", {0, 0}},
      {"/1001", {0, 0}},
      {"29.", {0, 0}},
      {".5", {0, 0}},
      {"30/1001/2", {0, 0}},
      {"", {0, 0}},
  };
  for (const Case& c : cases) {
    auto rate = ParseFrameRate(c.text);
    // No accepted rate has a zero denominator, so it can mark the refused rows.
    if (c.rate.den == 0) {
      ASSERT_FALSE(rate) << c.text;
      EXPECT_NE(rate.error().message.find("--fps"), std::string::npos) << c.text;
      continue;
    }
    ASSERT_TRUE(rate) << c.text << ": " << rate.error().message;
    EXPECT_EQ(*rate, c.rate) << c.text;
  }
}

TEST(FrameSize, LimitsAndRounding) {
  struct Case {
    std::string_view text;
    // True asks for the rounding a video needs, false keeps odd sizes as a snapshot does.
    bool even;
    bool ok;
    FrameSize size;
    bool noticed;
  };
  // Widths run from 16 to 7680 and heights from 16 to 4320. Odd sides go up by one, 161x91 to
  // 162x92, and since both upper limits are even, 7679x4319 still fits after rounding.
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
    // Declared afresh for each row, so a notice from one size cannot be counted for the next.
    std::string notice;
    auto size = ParseFrameSize(c.text, c.even, notice);
    ASSERT_EQ(size.ok(), c.ok) << c.text;
    // A refused size has no value to compare.
    if (!c.ok) continue;
    EXPECT_EQ(*size, c.size) << c.text;
    EXPECT_EQ(!notice.empty(), c.noticed) << c.text;
  }
}

}  // namespace
}  // namespace orvalune::player
