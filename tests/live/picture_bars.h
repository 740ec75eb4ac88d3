#pragma once

#include <cstdint>
#include <vector>

// A screen grab: 0xRRGGBB pixels, row after row.
struct ScreenGrab {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// How a screen wider than 4:3 shows a 4:3 picture kept at the screen's full
// height: centred, with black bars left and right.
struct BarsVerdict {
    int pictureLeft = 0;     // first column the picture belongs in
    int pictureWidth = 0;    // its width: the height's 4:3
    int64_t litInBars = 0;   // pixels that are not black in the bars
    int firstLitColumn = -1; // the outermost columns with a lit pixel inside the picture, -1 when none
    int lastLitColumn = -1;
    bool barsBlack = false;    // nothing lit in the bars
    bool pictureFills = false; // something lit near both of the picture's sides
};

// Columns next to the picture's edges are not judged: a scaled picture may
// blend into them by a pixel or two.
constexpr int kEdgeMargin = 3;

BarsVerdict JudgeBars(const ScreenGrab &grab);
