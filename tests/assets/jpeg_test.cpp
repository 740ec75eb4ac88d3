/*
 * Tests of LoadJPG on files made by WriteJpeg: packed RGB and grey rows with the top row first,
 * the size limit, a file cut short and a file that is not a JPEG. Messages to the user are
 * captured by MessageRecorder and checked for both text and caption, which is the file's path.
 * Colour checks allow a small tolerance because JPEG is lossy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_files.h"
#include "assets/jpeg.h"
#include "support/offscreen_gl.h"
#include "support/temp_dir.h"

namespace {
// Rows [0, split) one colour, the rest another: the top is told from the bottom.
std::vector<uint8_t> TwoBands(int width, int height, int split, const uint8_t top[3], const uint8_t bottom[3])
{
    // Packed RGB, three bytes per pixel, width × height × 3 bytes in all.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        const uint8_t *colour = y < split ? top : bottom;
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), colour, colour + 3);
    }
    return pixels;
}

// Lossy coding moves values a little, so each channel may be off by up to 6.
void ExpectColour(const uint8_t *pixel, int r, int g, int b)
{
    EXPECT_NEAR(pixel[0], r, 6);
    EXPECT_NEAR(pixel[1], g, 6);
    EXPECT_NEAR(pixel[2], b, 6);
}

const uint8_t kRed[3] = {255, 0, 0};
const uint8_t kBlue[3] = {0, 0, 255};
} // namespace

TEST(JpegReader, ColourFileGivesPackedRowsTopFirst)
{
    TempDir dir;
    const std::string path = dir.File("bands.jpg");
    ASSERT_TRUE(WriteJpeg(path, TwoBands(640, 480, 240, kRed, kBlue), 640, 480, 3));

    MessageRecorder recorder;
    std::unique_ptr<Image> image(LoadJPG(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    // 640 pixels × 3 bytes = 1920: rows are packed with no padding.
    EXPECT_EQ(image->stride, 1920);
    // Rows 239 and 240 sit on each side of the band edge; rows read bottom first would put blue at
    // row 0 and fail here.
    for (int y : {0, 100, 239})
        for (int x : {0, 321, 639})
            ExpectColour(image->pixels + y * 1920 + x * 3, 255, 0, 0);
    for (int y : {240, 400, 479})
        for (int x : {0, 320, 639})
            ExpectColour(image->pixels + y * 1920 + x * 3, 0, 0, 255);
}

TEST(JpegReader, GreyFileHasOneComponentPerPixel)
{
    TempDir dir;
    const std::string path = dir.File("grey.jpg");
    std::vector<uint8_t> grey(7 * 5, 200);
    ASSERT_TRUE(WriteJpeg(path, grey, 7, 5, 1));
    std::unique_ptr<Image> image(LoadJPG(path.c_str()));
    ASSERT_NE(image, nullptr);
    // One byte per pixel and no padding to a multiple of 4: the stride equals the width of 7.
    EXPECT_EQ(image->stride, 7);
    // Index 34 is the last pixel, so the whole image was decoded.
    EXPECT_NEAR(image->pixels[7 * 5 - 1], 200, 3);
}

TEST(JpegReader, MissingFileIsReported)
{
    TempDir dir;
    const std::string path = dir.File("absent.jpg");
    MessageRecorder recorder;
    EXPECT_EQ(LoadJPG(path.c_str()), nullptr);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Unable to load JPG File!");
    EXPECT_EQ(recorder.messages[0].caption, path);
}

TEST(JpegReader, PictureOverTheSizeLimitIsReportedNotDecoded)
{
    TempDir dir;
    const std::string path = dir.File("wide.jpg");
    // The picture is 64 wide and 16 high, so a limit of 63 is exceeded by the width while 64 is
    // exactly at it.
    ASSERT_TRUE(WriteJpeg(path, std::vector<uint8_t>(64 * 16 * 3, 90), 64, 16, 3));
    {
        MessageRecorder recorder;
        EXPECT_EQ(LoadJPG(path.c_str(), 63), nullptr);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "JPG File is too large!");
        EXPECT_EQ(recorder.messages[0].caption, path);
    }
    MessageRecorder recorder;
    // A picture at the limit loads and reports nothing: the limit itself is allowed.
    std::unique_ptr<Image> atLimit(LoadJPG(path.c_str(), 64));
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->width, 64);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(JpegReader, FileThatEndsEarlyStillDecodes)
{
    TempDir dir;
    const std::string whole = dir.File("whole.jpg");
    ASSERT_TRUE(WriteJpeg(whole, TwoBands(64, 64, 32, kRed, kBlue), 64, 64, 3));
    std::FILE *file = std::fopen(whole.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Reads up to 64 KiB and then shrinks the vector to the bytes actually read.
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // Cut halfway through the scan data, after the headers.
    size_t scan = 0;
    // Scans for the start-of-scan marker 0xFF 0xDA, after which the compressed rows begin.
    while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 1, bytes.size());
    // Keeps everything before the marker and half of what follows, e.g. a marker at 600 in a
    // 2000-byte file leaves 600 + 700 = 1300 bytes.
    bytes.resize(scan + (bytes.size() - scan) / 2);
    const std::string cut = dir.File("cut.jpg");
    ASSERT_TRUE(WriteBytes(cut, bytes));

    // The library warns, naming the file, and fills in the missing rows.
    MessageRecorder recorder;
    std::unique_ptr<Image> image(LoadJPG(cut.c_str()));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Premature end of JPEG file");
    EXPECT_EQ(recorder.messages[0].caption, cut);
    EXPECT_EQ(image->height, 64);
    // The first row comes before the cut, so it still decodes as red.
    ExpectColour(image->pixels, 255, 0, 0);
}

TEST(JpegReaderDeathTest, FileThatIsNotAJpegEndsTheProcess)
{
    // The threadsafe style runs the death test in a newly started process rather than a fork of
    // this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string path = dir.File("fake.jpg");
    ASSERT_TRUE(WriteBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}));
    // A file that is not a JPEG ends the process with exit code 1, and its output names the file
    // with the library's message.
    EXPECT_EXIT(LoadJPG(path.c_str()), ::testing::ExitedWithCode(1), "fake\\.jpg: Not a JPEG file");
}
