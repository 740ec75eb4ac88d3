/*
 * Checks JudgeBars on 1024x600 grabs, where the picture belongs in columns 112 to 911 and each
 * bar's judged part is 109 columns (x below 109 or from 915 on), over stretched, shifted,
 * undersized, dark and 4:3 cases.
 */
#include <gtest/gtest.h>

#include "picture_bars.h"

namespace {
// A 1024x600 screen, black, with the columns [left, right) painted.
ScreenGrab Screen(int left, int right, uint32_t colour = 0x8040c0)
{
    ScreenGrab grab;
    grab.width = 1024;
    grab.height = 600;
    grab.pixels.assign(1024 * 600, 0);
    for (int y = 0; y < grab.height; ++y)
        for (int x = left; x < right; ++x)
            grab.pixels[static_cast<size_t>(y * grab.width + x)] = colour;
    return grab;
}
} // namespace

TEST(PictureBars, APictureKeptAt4By3BetweenBlackBarsPasses)
{
    const BarsVerdict v = JudgeBars(Screen(112, 912));
    EXPECT_EQ(v.pictureLeft, 112);
    EXPECT_EQ(v.pictureWidth, 800);
    EXPECT_EQ(v.litInBars, 0);
    EXPECT_TRUE(v.barsBlack);
    EXPECT_TRUE(v.pictureFills);
}

TEST(PictureBars, APictureStretchedOverTheWholeScreenLightsTheBars)
{
    const BarsVerdict v = JudgeBars(Screen(0, 1024));
    EXPECT_FALSE(v.barsBlack);
    // Columns 109 to 114 and 909 to 914 fall in the margins and are not counted.
    EXPECT_EQ(v.litInBars, 2 * (112 - kEdgeMargin) * 600);
}

TEST(PictureBars, AnUnscaledPictureInTheCornerLightsTheLeftBar)
{
    const BarsVerdict v = JudgeBars(Screen(0, 800));
    EXPECT_FALSE(v.barsBlack);
    EXPECT_EQ(v.litInBars, (112 - kEdgeMargin) * 600);
}

TEST(PictureBars, ADarkGreyBackgroundIsNotBlack)
{
    ScreenGrab grab = Screen(112, 912);
    for (int y = 0; y < 600; ++y)
        grab.pixels[static_cast<size_t>(y * 1024 + 5)] = 0x202020;
    const BarsVerdict v = JudgeBars(grab);
    EXPECT_FALSE(v.barsBlack);
    EXPECT_EQ(v.litInBars, 600);
}

TEST(PictureBars, APictureSmallerThanItsPlaceDoesNotFillIt)
{
    const BarsVerdict v = JudgeBars(Screen(312, 712));
    EXPECT_TRUE(v.barsBlack);
    // The lit columns stay more than 80, a tenth of 800, from both picture edges.
    EXPECT_FALSE(v.pictureFills);
    EXPECT_EQ(v.firstLitColumn, 312);
    EXPECT_EQ(v.lastLitColumn, 711);
}

TEST(PictureBars, ABlackScreenShowsNoPicture)
{
    const BarsVerdict v = JudgeBars(Screen(0, 0));
    EXPECT_TRUE(v.barsBlack);
    EXPECT_FALSE(v.pictureFills);
    EXPECT_EQ(v.firstLitColumn, -1);
}

TEST(PictureBars, ADarkPictureLitNearBothSidesFillsItsPlace)
{
    ScreenGrab grab = Screen(0, 0);
    // Column 130 is below 112 + 80 and column 880 is at least 912 - 80; one pixel per column is
    // enough.
    grab.pixels[300 * 1024 + 130] = 0xffffff;
    grab.pixels[20 * 1024 + 880] = 0x00ff00;
    const BarsVerdict v = JudgeBars(grab);
    EXPECT_TRUE(v.barsBlack);
    EXPECT_TRUE(v.pictureFills);
    EXPECT_EQ(v.firstLitColumn, 130);
    EXPECT_EQ(v.lastLitColumn, 880);
}

TEST(PictureBars, AScreenOf4By3HasNoBarsToJudge)
{
    ScreenGrab grab;
    grab.width = 800;
    grab.height = 600;
    grab.pixels.assign(800 * 600, 0x8040c0);
    const BarsVerdict v = JudgeBars(grab);
    EXPECT_EQ(v.pictureLeft, 0);
    // The bars are empty, yet pictureLeft 0 is not beyond kEdgeMargin, so barsBlack stays false.
    EXPECT_FALSE(v.barsBlack);
}
