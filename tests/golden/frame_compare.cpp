/*
 * Loads PNG files into packed 8-bit RGB Pictures and writes them back, box-averages them smaller,
 * compares two pictures tile by tile and lays out a three-panel sheet for inspection. Compare
 * treats pictures of different size, or an empty reference, as wholly different (255), so a failed
 * read shows up as a maximal difference rather than a pass. SideBySide sizes its sheet from the
 * frame and paints black where the reference is smaller.
 */
#include "frame_compare.h"

#include <algorithm>
#include <cstdlib>

#include "assets/png_image.h"
#include "assets/png_writer.h"

Picture ReadPicture(const std::string &path)
{
    PngImage image;
    Picture picture;
    // On a failed read the Picture is returned as default-constructed.
    if (!ReadPngFile(path.c_str(), 4096, image))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // Only the first three channels of each pixel are kept; image.channels is the stride through
    // the source.
    for (size_t p = 0; p < picture.rgb.size() / 3; ++p)
        for (int c = 0; c < 3; ++c)
            picture.rgb[3 * p + c] = image.pixels[p * image.channels + c];
    return picture;
}

bool WritePicture(const std::string &path, const Picture &picture)
{
    return WritePng(path, picture.rgb.data(), picture.width, picture.height, 3);
}

Picture Shrink(const Picture &picture, int factor)
{
    Picture small;
    // Division truncates, so leftover columns and rows are dropped: 130 wide with factor 4 gives
    // 32, ignoring the last 2 columns.
    small.width = picture.width / factor;
    small.height = picture.height / factor;
    small.rgb.resize(static_cast<size_t>(small.width) * small.height * 3);
    const int area = factor * factor;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += picture.Pixel(x * factor + dx, y * factor + dy)[c];
                small.rgb[(static_cast<size_t>(y) * small.width + x) * 3 + c] =
                    static_cast<uint8_t>((sum + area / 2) / area);
            }
    return small;
}

FrameDifference Compare(const Picture &reference, const Picture &frame)
{
    FrameDifference difference;
    if (reference.width != frame.width || reference.height != frame.height || reference.rgb.empty()) {
        difference.worstTile = difference.mean = 255.0;
        return difference;
    }
    long total = 0;
    // Tiles at the right and top edges may be partial; each is averaged over the samples it
    // actually holds.
    for (int ty = 0; ty * kTileSide < frame.height; ++ty)
        for (int tx = 0; tx * kTileSide < frame.width; ++tx) {
            long tileSum = 0;
            int samples = 0;
            for (int y = ty * kTileSide; y < std::min(frame.height, (ty + 1) * kTileSide); ++y)
                for (int x = tx * kTileSide; x < std::min(frame.width, (tx + 1) * kTileSide); ++x)
                    for (int c = 0; c < 3; ++c) {
                        tileSum += std::abs(reference.Pixel(x, y)[c] - frame.Pixel(x, y)[c]);
                        ++samples;
                    }
            total += tileSum;
            const double tile = static_cast<double>(tileSum) / samples;
            // Keeps the tile with the highest mean difference per channel, with its tile column
            // and row.
            if (tile > difference.worstTile) {
                difference.worstTile = tile;
                difference.worstTileX = tx;
                difference.worstTileY = ty;
            }
        }
    // The overall mean is per channel over the whole frame.
    difference.mean = static_cast<double>(total) / static_cast<double>(frame.rgb.size());
    return difference;
}

Picture SideBySide(const Picture &reference, const Picture &frame)
{
    Picture sheet;
    sheet.width = frame.width * 3;
    sheet.height = frame.height;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool referenceFits = x < reference.width && y < reference.height;
                const int before = referenceFits ? reference.Pixel(x, y)[c] : 0;
                const int after = frame.Pixel(x, y)[c];
                uint8_t *row = &sheet.rgb[static_cast<size_t>(y) * sheet.width * 3];
                row[x * 3 + c] = static_cast<uint8_t>(before);
                row[(frame.width + x) * 3 + c] = static_cast<uint8_t>(after);
                // The third panel is the absolute difference times 4, capped at 255: 10 becomes
                // 40, 70 becomes 255.
                row[(2 * frame.width + x) * 3 + c] =
                    static_cast<uint8_t>(std::min(255, 4 * std::abs(before - after)));
            }
    return sheet;
}
