/*
 * Tests ShotSink, which maps chosen instants to fixed-step passes and writes those passes' frames
 * as PNG files. It also runs the built program to check its shot files, progress lines and failing
 * arguments. ReadRgbPng reads a file back through libpng's simplified API as 8-bit RGB, top row
 * first, so pixels compare by byte.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "presentation/fixed_step.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Leaves width and height at zero when the file cannot be opened or decoded, so a size check fails
// in place of later reads.
PngPicture ReadRgbPng(const fs::path &path)
{
    PngPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        // Set between begin and finish so libpng converts any stored format to three bytes a
        // pixel; PNG_IMAGE_SIZE then sizes the buffer for that format.
        image.format = PNG_FORMAT_RGB;
        picture.rgb.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 asks for packed rows of width times three bytes.
        if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
            picture.width = static_cast<int>(image.width);
            picture.height = static_cast<int>(image.height);
        }
    }
    return picture;
}
} // namespace

TEST(ShotSink, WritesTheChosenPassesTopRowFirstAndEndsAfterTheLast)
{
    const TempDir temp;
    const fs::path &dir = temp.path;
    FixedStepClock clock(4, 1);
    ShotSink sink(clock, dir.string(), {0.5, 0.25, 0.5}); // passes 2 and 1; the repeat is one shot
    const int width = 2, height = 2;
    // Bottom-up, as glReadPixels gives it: the bottom row red, the top row blue.
    const uint8_t frame[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    clock.SetPass(0);
    // Pass 0 is not a chosen pass, so nothing is written and the sink asks for more.
    EXPECT_TRUE(sink.TakePixels(frame, width, height));
    clock.SetPass(1);
    EXPECT_TRUE(sink.TakePixels(frame, width, height));
    clock.SetPass(2);
    // Pass 2 is written, and then the sink has nothing left to take.
    EXPECT_FALSE(sink.TakePixels(frame, width, height)) << "nothing left to shoot";
    EXPECT_TRUE(sink.Complete());
    ASSERT_EQ(sink.Written().size(), 2u);
    // Files are listed in pass order and named by the instant in seconds to three places: 0.25 s
    // gives 000.250.
    EXPECT_EQ(fs::path(sink.Written()[0]).filename(), "000.250.png");
    EXPECT_EQ(fs::path(sink.Written()[1]).filename(), "000.500.png");
    const PngPicture picture = ReadRgbPng(sink.Written()[0]);
    ASSERT_EQ(picture.width, 2);
    // rgb[2] is the blue byte of the file's first pixel; rgb[6] starts the second row, since a
    // 2-pixel row is 6 bytes.
    EXPECT_EQ(picture.rgb[2], 255) << "the top row of the file is the top of the frame (blue)";
    EXPECT_EQ(picture.rgb[6 + 0], 255) << "the bottom row is red";
}

TEST(ShotSink, AnUnwritableDirectoryFails)
{
    FixedStepClock clock(1, 1);
    ShotSink sink(clock, "/proc/no-such-dir", {0.0});
    const uint8_t frame[3] = {};
    // Whatever the sink prints on standard error is captured and discarded.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sink.TakePixels(frame, 1, 1));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sink.Complete());
}

TEST(Shots, TheProgramWritesThreeFramesOfThreeWindows)
{
    const TempDir temp;
    const fs::path &dir = temp.path;
    // The child's GL driver is unloaded at exit, which LeakSanitizer would take for leaks.
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ") +
                                QUILLANE_BINARY + " -C " + dir.string() +
                                " --shots shots --at 5,62.5,224 --fps 2 >/dev/null 2>&1";
    // The shots are written to a shots folder under the temporary directory, each file named by
    // its instant.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<PngPicture> pictures;
    for (const char *name : {"005.000.png", "062.500.png", "224.000.png"}) {
        pictures.push_back(ReadRgbPng(dir / "shots" / name));
        EXPECT_EQ(pictures.back().width, 800) << name;
        EXPECT_EQ(pictures.back().height, 600) << name;
    }
}

// Each instant is reached directly: a run renders one frame a shot, however
// late, and says how far it is on standard error when that is not a terminal.
TEST(Shots, TheProgramShowsItsProgress)
{
    // At 10 passes a second, 0.5, 2.0 and 1.0 s fall on passes 5, 20 and 10: three distinct
    // frames.
    EXPECT_EQ(ShotFrameCount({0.5, 2.0, 1.0}, 10, 1), 3);
    EXPECT_EQ(ShotFrameCount({0.0}, 60, 1), 1);
    EXPECT_EQ(ShotFrameCount({62.5, 62.5001}, 60000, 1001), 1) << "two instants of one pass are one frame";

    const TempDir temp;
    const fs::path &dir = temp.path;
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ") +
                                QUILLANE_BINARY + " -C " + dir.string() +
                                " --shots shots --at 0.5,2,200 --fps 10 2>" + (dir / "stderr.txt").string() +
                                " >/dev/null";
    // Standard error goes to a file rather than a terminal, so the progress comes out as lines
    // that can be read back.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream log(dir / "stderr.txt");
    std::vector<std::string> progress;
    for (std::string line; std::getline(log, line);)
        if (line.rfind("quillane: shots ", 0) == 0)
            progress.push_back(line);
    ASSERT_FALSE(progress.empty());
    // There is at most one progress line per frame, and the last must report all three frames
    // done.
    EXPECT_LE(progress.size(), 3u);
    EXPECT_EQ(progress.back().rfind("quillane: shots 100% (3/3 frames, ", 0), 0u) << progress.back();
}

TEST(Shots, BadArgumentsExitNonZero)
{
    const std::string command = std::string(QUILLANE_BINARY) + " --shots /tmp/x --at 300 >/dev/null 2>&1";
    // Only the exit status is checked; all output is discarded.
    EXPECT_NE(std::system(command.c_str()), 0);
}
