/*
 * Tests the command-line parser through a helper that adds a program name and silences output,
 * then checks the ParseResult it returns and the Options fields it fills. Accepted command lines
 * check the defaults, shot times, frame rates, start time and loop. A table of bad command lines
 * must each give ExitFailure, and help and version give ExitSuccess. The render size is read
 * through ChosenRenderSize after parsing, since it depends on the options as a whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace {
// Takes the arguments by value, so the insert below changes only this copy and the caller's list
// can be reused.
ParseResult Parse(std::vector<const char *> args, Options &options)
{
    // Put first as argv[0], the program name a real command line begins with, so the listed
    // arguments start at index 1.
    args.insert(args.begin(), "quillane");
    // Help, version and error text would otherwise reach the test log. Both streams are captured
    // for the parse, and the text is read back and dropped below, which also ends the capture.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // args.data() is the const char* array the parser reads as argv, and the size counts the added
    // program name.
    const ParseResult result = ParseOptions(static_cast<int>(args.size()), args.data(), options);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return result;
}
} // namespace

// An empty command line parses as a run with the default fields: not windowed, and no working
// directory or shots directory.
TEST(Options, NoArgumentsIsTheDescribedRun)
{
    Options options;
    EXPECT_EQ(Parse({}, options), ParseResult::Run);
    EXPECT_FALSE(options.windowed);
    EXPECT_TRUE(options.directory.empty());
    EXPECT_TRUE(options.shotsDirectory.empty());
}

TEST(Options, ShotsTakeTimesAndAFrameRate)
{
    Options options;
    // --at takes a comma-separated list of seconds, --fps a rational rate, and -C names the
    // directory.
    ASSERT_EQ(Parse({"--shots", "out", "--at", "5,62.5,224", "--fps", "60000/1001", "-C", "dir"}, options),
              ParseResult::Run);
    EXPECT_EQ(options.shotsDirectory, "out");
    EXPECT_EQ(options.shotTimes, (std::vector<double>{5.0, 62.5, 224.0}));
    // The rate is kept as numerator and denominator as written: 60000/1001 is neither reduced nor
    // turned into a decimal.
    EXPECT_EQ(options.fpsNumerator, 60000);
    EXPECT_EQ(options.fpsDenominator, 1001);
    EXPECT_EQ(options.directory, "dir");
}

// Every line must fail. Together they bound the accepted values: times and --start lie in [0,
// 225), so 224.99 is taken and 225 refused. A rate above 1000 per second is refused whether
// written 1001 or 2001/2 (1000.5). A render size needs WIDTHxHEIGHT with positive sides, or
// lowercase native, and 9000 wide is refused. --loop rules out a capture or frame shots, and an
// option that needs a value fails without one.
TEST(Options, BadArgumentsAreRefused)
{
    const std::vector<std::vector<const char *>> cases = {
        {"--shots", "out"},                 // no times
        {"--at", "5"},                      // times without shots
        {"--shots", "out", "--at", "5,,6"}, // empty time
        {"--shots", "out", "--at", "abc"},  // not a number
        {"--shots", "out", "--at", "225"},  // the presentation has ended
        {"--shots", "out", "--at", "-1"},   // before it starts
        {"--shots", "out", "--at", "5", "--fps", "0"},
        {"--shots", "out", "--at", "5", "--fps", "60/0"},
        {"--shots", "out", "--at", "5", "--fps", "sixty"},
        {"--shots", "out", "--at", "5", "--fps", "1000000"}, // more frames than anything shows
        {"--shots", "out", "--at", "5", "--fps", "1001"},
        {"--shots", "out", "--at", "5", "--fps", "2001/2"},
        {"--no-such-option"},
        {"--render-size", "800"},
        {"--render-size", "0x0"},
        {"--render-size", "9000x600"},
        {"--render-size", "-800x600"},
        {"--render-size", "Native"},
        {"--render-size", ""},
        {"--render-size"},
        {"--start", "-3"},                                    // before the start
        {"--start", "900"},                                   // after the end
        {"--start", "225"},                                   // the end itself
        {"--start", "nan"},
        {"--start", "1e999"},
        {"--start", "ten"},
        {"--start"},
        {"--shots", "out", "--at", "5,30", "--start", "10"}, // an instant before the start
        {"--loop", "--capture", "out.mp4"},                   // a file has an end
        {"--loop", "--shots", "out", "--at", "5"},
    };
    // A fresh Options for each case, so no field set by one line is seen by the next.
    for (const auto &args : cases) {
        Options options;
        // The last argument labels a failure, e.g. 5,,6 or 2001/2.
        EXPECT_EQ(Parse(args, options), ParseResult::ExitFailure) << args.back();
    }
}

// The bound is on the value of the ratio, not on the numerator: 2000/2 is 1000 frames a second and
// 1/1000 is one frame in a thousand seconds, and both are taken.
TEST(Options, FrameRatesUpToAThousandAreTaken)
{
    for (const char *rate : {"1000", "2000/2", "1/1000", "60000/1001"}) {
        Options options;
        EXPECT_EQ(Parse({"--shots", "out", "--at", "5", "--fps", rate}, options), ParseResult::Run) << rate;
    }
}

TEST(Options, HelpAndVersionExitSuccessfully)
{
    for (const char *flag : {"--help", "--version"}) {
        Options options;
        EXPECT_EQ(Parse({flag}, options), ParseResult::ExitSuccess) << flag;
    }
}

// --frame-log names a file only when playing live. With frame shots, with a capture, or with no
// file name after it, the parse fails.
TEST(Options, FrameLogIsForLivePlayOnly)
{
    Options options;
    ASSERT_EQ(Parse({"--windowed", "--frame-log", "frames.log"}, options), ParseResult::Run);
    EXPECT_EQ(options.frameLog, "frames.log");
    for (const auto &args : std::vector<std::vector<const char *>>{
             {"--frame-log", "f.log", "--shots", "out", "--at", "5"},
             {"--frame-log", "f.log", "--capture", "out.mp4"},
             {"--frame-log"},
         }) {
        Options refused;
        // Labels a failure by one argument of its line: index 2 gives --shots or --capture in the
        // longer lines, and 2 % 1 = 0 gives --frame-log for the one-word line.
        EXPECT_EQ(Parse(args, refused), ParseResult::ExitFailure) << args[2 % args.size()];
    }
}

// The size the scenes render at: as given, or 800x600 when playing live and
// the picture's own size (0x0) for frame shots and captures.
TEST(Options, RenderSizeByDefaultAndAsGiven)
{
    struct Case {
        std::vector<const char *> args;
        int width, height;
    };
    // --size and --desktop set the window and leave the live render size at 800x600. Only
    // --render-size changes it, and native asks for 0x0.
    const Case cases[] = {
        {{}, 800, 600},
        {{"--desktop"}, 800, 600},
        {{"--size", "1920x1080"}, 800, 600},
        {{"--windowed", "--size", "1600x1200"}, 800, 600},
        {{"--render-size", "native"}, 0, 0},
        {{"--desktop", "--render-size", "1024x768"}, 1024, 768},
        {{"--shots", "out", "--at", "5"}, 0, 0},
        {{"--shots", "out", "--at", "5", "--size", "1920x1080", "--render-size", "800x600"}, 800, 600},
        {{"--capture", "out.mp4"}, 0, 0},
        {{"--capture", "out.mp4", "--render-size", "640x480"}, 640, 480},
        {{"--capture", "out.mp4", "--render-size", "native"}, 0, 0},
    };
    // The arguments joined with spaces label any failure.
    for (const Case &c : cases) {
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + " ";
        Options options;
        ASSERT_EQ(Parse(c.args, options), ParseResult::Run) << line;
        // Asked after parsing, because the default depends on whether the run plays live or writes
        // shots or a capture.
        const RenderSize render = ChosenRenderSize(options);
        EXPECT_EQ(render.width, c.width) << line;
        EXPECT_EQ(render.height, c.height) << line;
    }
}

// --start begins play, a capture or frame shots there; --loop plays again at the end.
TEST(Options, StartAndLoop)
{
    struct Case {
        std::vector<const char *> args;
        double start;
        bool loop;
    };
    // With frame shots, an instant equal to the start (30 here) is allowed, while one before it is
    // refused in the bad-arguments table.
    const Case cases[] = {
        {{}, 0.0, false},
        {{"--start", "189.5"}, 189.5, false},
        {{"--windowed", "--loop"}, 0.0, true},
        {{"--loop", "--start", "210"}, 210.0, true},
        {{"--start", "0"}, 0.0, false},
        {{"--start", "224.99"}, 224.99, false},
        {{"--capture", "out.mp4", "--start", "100", "--duration", "5"}, 100.0, false},
        {{"--shots", "out", "--at", "30,40", "--start", "30"}, 30.0, false},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + " ";
        Options options;
        ASSERT_EQ(Parse(c.args, options), ParseResult::Run) << line;
        // Compared exactly: the parsed double must equal the literal, e.g. 189.5.
        EXPECT_EQ(options.startSeconds, c.start) << line;
        EXPECT_EQ(options.loop, c.loop) << line;
    }
}
