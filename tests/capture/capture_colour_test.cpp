/*
 * Checks ConvertToYuv420 against the BT.709 limited-range formulas. Frame builds a frame in the
 * GL's bottom-up row order in either pixel layout, Convert runs it into 4:2:0 planes with chroma
 * sizes rounded up, and Planes looks up a pixel's luma and its block's chroma by top-down
 * coordinates. One test checks fixed codes for primaries and greys; the other compares random
 * frames of several sizes, including odd ones and 1 x 1, against the double-precision formulas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "capture/colour.h"

namespace {
struct Rgb {
    int r, g, b;
};

// A frame in the GL's layout, rows bottom-up: pixel(x, yFromTop).
std::vector<uint8_t> Frame(PixelLayout layout, int width, int height,
                           const std::function<Rgb(int, int)> &pixel)
{
    const int bytes = layout == PixelLayout::Bgra ? 4 : 3;
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * bytes);
    for (int top = 0; top < height; ++top)
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, top);
            // Row top lands at stored row height - 1 - top, so the first stored row is the
            // picture's bottom.
            uint8_t *p = &frame[(static_cast<size_t>(height - 1 - top) * width + x) * bytes];
            if (layout == PixelLayout::Bgra) {
                // Alpha is in the top byte, then red, green and blue; memcpy keeps the machine's
                // byte order, which on a little-endian machine puts the bytes B, G, R, A in
                // memory.
                const uint32_t word = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
                std::memcpy(p, &word, sizeof word);
            } else {
                p[0] = static_cast<uint8_t>(c.r);
                p[1] = static_cast<uint8_t>(c.g);
                p[2] = static_cast<uint8_t>(c.b);
            }
        }
    return frame;
}

struct Planes {
    int width, height;
    std::vector<uint8_t> y, u, v;
    int Y(int x, int top) const { return y[static_cast<size_t>(top) * width + x]; }
    // Chroma planes are (width + 1) / 2 wide, and each entry covers a 2 x 2 block: width 5 gives 3
    // columns, with pixel 4 alone in column 2.
    int U(int x, int top) const { return u[static_cast<size_t>(top / 2) * ((width + 1) / 2) + x / 2]; }
    int V(int x, int top) const { return v[static_cast<size_t>(top / 2) * ((width + 1) / 2) + x / 2]; }
};

Planes Convert(const std::vector<uint8_t> &frame, PixelLayout layout, int width, int height)
{
    const int chromaWidth = (width + 1) / 2;
    Planes planes{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height),
                  std::vector<uint8_t>(static_cast<size_t>(chromaWidth) * ((height + 1) / 2)),
                  std::vector<uint8_t>(static_cast<size_t>(chromaWidth) * ((height + 1) / 2))};
    uint8_t *const data[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
    // Each plane's stride equals its width, so the planes hold no padding.
    const int strides[3] = {width, chromaWidth, chromaWidth};
    ConvertToYuv420(frame.data(), layout, width, height, data, strides);
    return planes;
}

// The BT.709 limited-range codes in double precision.
double Luma(Rgb c)
{
    // White gives 16 + 219 = 235, and mid-grey 128 gives 125.93, coded as 126.
    return 16.0 + 219.0 * (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
}
double Blue(Rgb c)
{
    // Blue for pure red is 128 - 224 * 0.2126 / 1.8556 = 102.3, coded as 102.
    return 128.0 + 224.0 * (c.b - (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b)) / (1.8556 * 255.0);
}
double Red(Rgb c)
{
    return 128.0 + 224.0 * (c.r - (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b)) / (1.5748 * 255.0);
}

const PixelLayout kLayouts[] = {PixelLayout::Rgb, PixelLayout::Bgra};
} // namespace

TEST(CaptureColourTest, PrimariesAndGreysGetTheirBt709Codes)
{
    struct Case {
        Rgb colour;
        int y, u, v;
    };
    // The expected codes are the formulas below rounded to the nearest integer; a 4 x 2 frame
    // yields two chroma samples per plane.
    const Case cases[] = {
        {{0, 0, 0}, 16, 128, 128},     {{255, 255, 255}, 235, 128, 128}, {{128, 128, 128}, 126, 128, 128},
        {{255, 0, 0}, 63, 102, 240},   {{0, 255, 0}, 173, 42, 26},       {{0, 0, 255}, 32, 240, 118},
        {{255, 255, 0}, 219, 16, 138}, {{0, 255, 255}, 188, 154, 16},    {{255, 0, 255}, 78, 214, 230},
    };
    for (PixelLayout layout : kLayouts)
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout) << " colour "
                                              << c.colour.r << "," << c.colour.g << "," << c.colour.b);
            const Planes planes =
                Convert(Frame(layout, 4, 2, [&](int, int) { return c.colour; }), layout, 4, 2);
            for (uint8_t y : planes.y)
                EXPECT_EQ(y, c.y);
            for (size_t i = 0; i < planes.u.size(); ++i) {
                EXPECT_EQ(planes.u[i], c.u);
                EXPECT_EQ(planes.v[i], c.v);
            }
        }
}

// Every pixel's luma and every 2x2 block's chroma (the mean of its pixels;
// an odd last column or row counts twice) as the formula gives them, top
// row first, in either layout and at odd sizes.
TEST(CaptureColourTest, EveryPixelAndBlockFollowsTheMatrixTopRowFirst)
{
    // The fixed seed makes the random frames the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> channel(0, 255);
    for (PixelLayout layout : kLayouts)
        for (auto [width, height] : {std::pair{16, 10}, std::pair{5, 3}, std::pair{1, 1}}) {
            SCOPED_TRACE(::testing::Message()
                         << "layout " << static_cast<int>(layout) << " " << width << "x" << height);
            std::vector<Rgb> picture(static_cast<size_t>(width) * height); // top row first
            for (Rgb &c : picture)
                c = {channel(random), channel(random), channel(random)};
            const auto at = [&](int x, int top) { return picture[static_cast<size_t>(top) * width + x]; };
            const Planes planes = Convert(Frame(layout, width, height, at), layout, width, height);
            for (int top = 0; top < height; ++top)
                for (int x = 0; x < width; ++x)
                    EXPECT_NEAR(planes.Y(x, top), Luma(at(x, top)), 0.51) << x << "," << top;
            for (int top = 0; top < height; top += 2)
                for (int x = 0; x < width; x += 2) {
                    // right and below clamp at the last column and row, so an edge pixel there is
                    // counted twice; at 1 x 1 all four corners are the single pixel.
                    const int right = std::min(x + 1, width - 1);
                    const int below = std::min(top + 1, height - 1);
                    const Rgb corners[4] = {at(x, top), at(right, top), at(x, below), at(right, below)};
                    double blue = 0.0, red = 0.0;
                    for (const Rgb &c : corners) {
                        blue += Blue(c) / 4.0;
                        red += Red(c) / 4.0;
                    }
                    EXPECT_NEAR(planes.U(x, top), blue, 0.51) << x << "," << top;
                    EXPECT_NEAR(planes.V(x, top), red, 0.51) << x << "," << top;
                }
        }
}
