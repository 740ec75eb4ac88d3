/*
 * Drives the command-line parser with argument lists and checks both what it stores in Options and
 * which combinations it refuses. Accepted lists must return Run with their values read. Each list
 * in the refused table must return ExitFailure: bad sizes, bad durations, a duration without a
 * capture, clashing modes, unknown containers, and frames or rates beyond every H.264 level.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/options.h"

namespace {
// Takes the list by value and puts a program name in front, so the flags begin at index 1 as in a
// real argv and the caller's list is untouched.
ParseResult Parse(std::vector<const char *> args, Options &options)
{
    args.insert(args.begin(), "quillane");
    // The pointers are to string literals, which outlive the call, so passing args.data() hands
    // over the whole argument list.
    return ParseOptions(static_cast<int>(args.size()), args.data(), options);
}
} // namespace

TEST(CaptureOptionsTest, CaptureSizeAndDurationAreRead)
{
    Options options;
    ASSERT_EQ(
        Parse({"--capture", "out.mp4", "--fps", "60000/1001", "--size", "1920x1080", "--duration", "12.5"},
              options),
        ParseResult::Run);
    EXPECT_EQ(options.captureFile, "out.mp4");
    // A rate written as a fraction is kept as its two integers, 60000 and 1001, rather than turned
    // into 59.94.
    EXPECT_EQ(options.fpsNumerator, 60000);
    EXPECT_EQ(options.fpsDenominator, 1001);
    EXPECT_EQ(options.width, 1920);
    EXPECT_EQ(options.height, 1080);
    EXPECT_EQ(options.durationSeconds, 12.5);

    Options defaults;
    ASSERT_EQ(Parse({"--capture", "out.mp4"}, defaults), ParseResult::Run);
    // Without --fps the numerator is 60, and without --duration the duration stays 0.0.
    EXPECT_EQ(defaults.fpsNumerator, 60);
    EXPECT_EQ(defaults.width, 0); // 800x600
    EXPECT_EQ(defaults.durationSeconds, 0.0);

    Options windowed;
    ASSERT_EQ(Parse({"--windowed", "--size", "1280x960"}, windowed), ParseResult::Run);
    EXPECT_TRUE(windowed.windowed);
    EXPECT_EQ(windowed.width, 1280);

    Options desktop;
    ASSERT_EQ(Parse({"--desktop"}, desktop), ParseResult::Run);
    EXPECT_TRUE(desktop.desktop);
    EXPECT_FALSE(desktop.windowed);

    // Container names are matched whatever their case, and only the last name's extension counts,
    // so the dot in dir.d does not matter.
    for (const char *name : {"x.mov", "x.MKV", "dir.d/x.Mp4"}) {
        Options container;
        EXPECT_EQ(Parse({"--capture", name}, container), ParseResult::Run) << name;
    }
    Options largest; // level 6.2's largest frame, at its rate
    EXPECT_EQ(Parse({"--capture", "x.mp4", "--size", "8192x4352", "--fps", "120"}, largest), ParseResult::Run);

    Options oddLive; // only a video needs even sides
    EXPECT_EQ(Parse({"--windowed", "--size", "801x601"}, oddLive), ParseResult::Run);
}

TEST(CaptureOptionsTest, NonsenseIsRefused)
{
    const std::vector<std::vector<const char *>> refused = {
        {"--capture", "x.mp4", "--size", "1921x1080"}, // odd: no yuv420p video
        {"--size", "800"},
        {"--size", "0x0"},
        {"--size", "9000x600"},
        {"--size", "-800x600"},
        {"--size", "800x600x2"},
        {"--size", ""},
        {"--capture", "x.mp4", "--duration", "-1"},
        {"--capture", "x.mp4", "--duration", "0"},
        {"--capture", "x.mp4", "--duration", "ten"},
        {"--capture", "x.mp4", "--duration", "inf"},
        {"--duration", "5"}, // only a capture has a duration
        {"--capture", "x.mp4", "--shots", "dir", "--at", "5"},
        {"--capture", "x.mp4", "--windowed"},
        {"--desktop", "--windowed"},
        {"--desktop", "--size", "1280x960"},
        {"--desktop", "--capture", "x.mp4"},
        // The container comes from the name: only those FFmpeg puts H.264 and AAC in.
        {"--capture", "x.avi"},
        {"--capture", "x.webm"},
        {"--capture", "x"},
        {"--capture", "mp4"},
        // Beyond every H.264 level: a frame too large, or too many a second.
        {"--capture", "x.mp4", "--size", "8192x8192"},
        {"--capture", "x.mp4", "--size", "8192x4368"},
        {"--capture", "x.mp4", "--size", "3840x2160", "--fps", "1000"},
    };
    // Each list is joined into one string only so that a failure names the arguments that were
    // accepted.
    for (const auto &args : refused) {
        Options options;
        std::string line;
        for (const char *arg : args)
            line += std::string(arg) + " ";
        EXPECT_EQ(Parse(args, options), ParseResult::ExitFailure) << line;
    }
}
