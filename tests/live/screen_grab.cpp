/*
 * Grabs the X root window of the default display into a ScreenGrab as packed 0xRRGGBB words, and
 * can dump such a grab as a binary PPM. GrabScreen fills width, height and pixels, which WritePpm
 * then reads back in the same row order.
 */
#include "screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {
// The shift that brings a channel's mask down to its lowest bit.
int Shift(unsigned long mask)
{
    int shift = 0;
    // Stops at the lowest set bit; a zero mask gives shift 0, so Channel returns 0 for it.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    // Scales a channel of any bit depth to 0..255: for mask 0xF800, shift 11 and top 31, so a raw
    // 16 gives 16 * 255 / 31 = 131.
    const unsigned long value = (pixel & mask) >> Shift(mask);
    const unsigned long top = mask >> Shift(mask);
    return top ? static_cast<uint32_t>(value * 255 / top) : 0;
}
} // namespace

bool GrabScreen(ScreenGrab &grab)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    bool ok = XGetWindowAttributes(display, root, &attributes) != 0;
    XImage *image = ok ? XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                   static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)
                       : nullptr;
    ok = image != nullptr;
    if (ok) {
        grab.width = attributes.width;
        grab.height = attributes.height;
        // Sized and zeroed first so every index below is in range.
        grab.pixels.assign(static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height), 0);
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                grab.pixels[static_cast<size_t>(y) * static_cast<size_t>(grab.width) + static_cast<size_t>(x)] =
                    Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 |
                    Channel(p, image->blue_mask);
            }
        // Freed only when XGetImage succeeded; the display is closed on every path once it opened.
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return ok;
}

bool WritePpm(const ScreenGrab &grab, const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Maxval 255 matches the one byte per channel written below, red first from bits 16-23.
    std::fprintf(file, "P6\n%d %d\n255\n", grab.width, grab.height);
    for (const uint32_t p : grab.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    // A failing close, which can flush buffered bytes, turns into false.
    return std::fclose(file) == 0;
}
