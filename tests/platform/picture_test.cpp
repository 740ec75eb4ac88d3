#include <gtest/gtest.h>

#include <string>

#include "platform/picture.h"

TEST(FitPicture, KeepsFourThreeAndCentresWithBars)
{
    struct Case {
        int width, height;
        PictureArea expected;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600, 800, 600}},
        {1600, 1200, {0, 0, 1600, 1200, 1600, 1200}},
        {1920, 1080, {240, 0, 1440, 1080, 1920, 1080}}, // pillarbox
        {800, 800, {0, 100, 800, 600, 800, 800}},       // letterbox
    };
    for (const Case &c : cases) {
        const PictureArea area = FitPicture(c.width, c.height);
        EXPECT_EQ(area.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(area.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(area.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(area.height, c.expected.height) << c.width << "x" << c.height;
    }
}

// A render size gives the scenes the largest 4:3 rectangle within it at the
// drawable's lower-left corner, unless that is no smaller than the picture
// (a frame is never scaled down).
TEST(FitPicture, ARenderSizeSmallerThanThePictureGoesInTheCorner)
{
    struct Case {
        int width, height, renderWidth, renderHeight;
        int x, y, w, h; // where the scenes draw
        bool scaled;
    };
    const Case cases[] = {
        {1920, 1080, 800, 600, 0, 0, 800, 600, true},
        {1920, 1080, 1024, 768, 0, 0, 1024, 768, true},
        {1920, 1080, 1280, 720, 0, 0, 960, 720, true}, // 4:3 within the render size
        {800, 600, 800, 600, 0, 0, 800, 600, false},
        {800, 600, 1024, 768, 0, 0, 800, 600, false}, // not scaled down
        {640, 480, 800, 600, 0, 0, 640, 480, false},
        {1920, 1080, 1440, 1080, 240, 0, 1440, 1080, false}, // the picture's own size
        {1920, 1080, 0, 0, 240, 0, 1440, 1080, false},       // none asked for
        {800, 800, 640, 480, 0, 0, 640, 480, true},
    };
    for (const Case &c : cases) {
        const PictureArea area = FitPicture(c.width, c.height, c.renderWidth, c.renderHeight);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " rendering " +
                                 std::to_string(c.renderWidth) + "x" + std::to_string(c.renderHeight);
        EXPECT_EQ(area.renderX, c.x) << name;
        EXPECT_EQ(area.renderY, c.y) << name;
        EXPECT_EQ(area.renderWidth, c.w) << name;
        EXPECT_EQ(area.renderHeight, c.h) << name;
        EXPECT_EQ(area.Scaled(), c.scaled) << name;
        // The picture itself is where it always was.
        const PictureArea display = FitPicture(c.width, c.height);
        EXPECT_EQ(area.x, display.x) << name;
        EXPECT_EQ(area.width, display.width) << name;
        EXPECT_EQ(area.height, display.height) << name;
    }
}
