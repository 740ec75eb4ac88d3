/*
 * Decides whether a grab shows a 4:3 picture at full height between black side bars. It places the
 * picture centred, sums the lit pixels of each column, adds bar columns to one count and tracks
 * the outermost lit picture columns, skipping columns within kEdgeMargin of either picture edge.
 */
#include "picture_bars.h"

#include <algorithm>

namespace {
// Black as a compositor passes it on, with room for a channel's rounding.
bool Lit(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return std::max({r, g, b}) > 8;
}
} // namespace

BarsVerdict JudgeBars(const ScreenGrab &grab)
{
    BarsVerdict v;
    if (grab.width <= 0 || grab.height <= 0 ||
        grab.pixels.size() != static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height))
        return v;
    // Rounds the height's 4:3 to nearest: for 600 rows, (2400 + 1) / 3 is 800, so a 1024-wide
    // screen gets pictureLeft 112.
    v.pictureWidth = std::min(grab.width, (grab.height * 4 + 1) / 3);
    v.pictureLeft = (grab.width - v.pictureWidth) / 2;
    const int pictureEnd = v.pictureLeft + v.pictureWidth;
    for (int x = 0; x < grab.width; ++x) {
        const bool inBar = x < v.pictureLeft - kEdgeMargin || x >= pictureEnd + kEdgeMargin;
        const bool inPicture = x >= v.pictureLeft + kEdgeMargin && x < pictureEnd - kEdgeMargin;
        if (!inBar && !inPicture)
            continue;
        int64_t lit = 0;
        for (int y = 0; y < grab.height; ++y)
            lit += Lit(grab.pixels[static_cast<size_t>(y) * static_cast<size_t>(grab.width) +
                                   static_cast<size_t>(x)]);
        if (inBar) {
            v.litInBars += lit;
        } else if (lit > 0) {
            if (v.firstLitColumn < 0)
                v.firstLitColumn = x;
            v.lastLitColumn = x;
        }
    }
    // With pictureLeft at kEdgeMargin or less no column is judged as bar, so the bars are never
    // reported black.
    v.barsBlack = v.litInBars == 0 && v.pictureLeft > kEdgeMargin;
    // Near both sides: within a tenth of the picture's width of each edge.
    const int reach = v.pictureWidth / 10;
    v.pictureFills = v.firstLitColumn >= 0 && v.firstLitColumn < v.pictureLeft + reach &&
                     v.lastLitColumn >= pictureEnd - reach;
    return v;
}
