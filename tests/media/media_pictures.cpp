/*
 * Reads the generated PNGs as RGBA, finds the box of their ink and counts covered pixels in boxes.
 * CoverCount builds its table once per picture, so each In query costs four lookups whatever the
 * box's size.
 */
#include "media_pictures.h"

#include "assets/png_image.h"

#include <algorithm>
#include <cmath>

std::string DataPath(const std::string &file)
{
    return std::string(QUILLANE_DATA_DIR) + "/" + file;
}

Rgba LoadRgba(const std::string &path)
{
    Rgba out;
    PngImage image;
    // Any other channel count leaves the result empty, with width 0.
    if (ReadPngFile(path.c_str(), 4096, image) && image.channels == 4) {
        out.width = image.width;
        out.height = image.height;
        out.pixels = std::move(image.pixels);
    }
    return out;
}

InkBox FindInk(const Rgba &picture)
{
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.Alpha(x, y) >= 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    InkBox box;
    if (right >= 0) {
        const double w = picture.width, h = picture.height;
        // Right and bottom edges lie past the last ink pixel: ink in columns 10..19 of 100 gives
        // u0 0.10 and u1 0.20.
        box = {left / w, (right + 1) / w, top / h, (bottom + 1) / h};
    }
    return box;
}

CoverCount::CoverCount(const Rgba &picture) : width(picture.width), height(picture.height)
{
    // The extra leading row and column of zeros let queries at x0 or y0 equal to 0 read a sum
    // without special cases.
    sums.assign(static_cast<size_t>(width + 1) * (height + 1), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sums[static_cast<size_t>(y + 1) * (width + 1) + x + 1] =
                (picture.Alpha(x, y) > 0 ? 1 : 0) + sums[static_cast<size_t>(y) * (width + 1) + x + 1] +
                sums[static_cast<size_t>(y + 1) * (width + 1) + x] -
                sums[static_cast<size_t>(y) * (width + 1) + x];
}

long CoverCount::In(double u0, double u1, double v0, double v1) const
{
    const auto column = [&](double u, bool up) {
        const double p = u * width;
        return std::clamp(static_cast<int>(up ? std::ceil(p) : std::floor(p)), 0, width);
    };
    const auto row = [&](double v, bool up) {
        const double p = v * height;
        return std::clamp(static_cast<int>(up ? std::ceil(p) : std::floor(p)), 0, height);
    };
    // Rounding the low edge down and the high edge up counts every touched pixel: u 0.13..0.87 on
    // 512 gives columns 66 to 445.
    const int x0 = column(std::min(u0, u1), false), x1 = column(std::max(u0, u1), true);
    const int y0 = row(std::min(v0, v1), false), y1 = row(std::max(v0, v1), true);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const auto at = [&](int x, int y) { return sums[static_cast<size_t>(y) * (width + 1) + x]; };
    // Inclusion-exclusion over the four corners leaves just the box's count.
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
}
