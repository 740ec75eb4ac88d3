/*
 * Keeps a copy of each offered RGB frame, three bytes a pixel with rows bottom-up, and answers
 * tests' questions about it: one pixel's colour, whether it matches a colour within a tolerance,
 * and the box of all matching pixels.
 */
#include "support/frame_grab.h"

#include <algorithm>
#include <cstdlib>

bool FrameGrab::TakePixels(const uint8_t *data, int w, int h)
{
    width = w;
    height = h;
    // Multiplies in size_t, so large frames do not overflow int.
    pixels.assign(data, data + static_cast<size_t>(w) * h * 3);
    ++frames;
    return true;
}

Rgb FrameGrab::At(int x, int y) const
{
    const uint8_t *p = Pixel(x, y);
    return {p[0], p[1], p[2]};
}

namespace {
bool Matches(const uint8_t *p, Rgb c, int tolerance)
{
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
}
} // namespace

bool FrameGrab::Is(int x, int y, Rgb colour, int tolerance) const
{
    return Matches(Pixel(x, y), colour, tolerance);
}

FrameGrab::Box FrameGrab::Find(Rgb colour, int tolerance) const
{
    // Starts inverted, so Empty() holds when nothing matches: for width 800, left 800 exceeds
    // right -1.
    Box box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Matches(Pixel(x, y), colour, tolerance)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
    return box;
}
