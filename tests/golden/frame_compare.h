#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit RGB picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t *Pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads a PNG as RGB (alpha dropped); an empty picture when it cannot.
Picture ReadPicture(const std::string &path);
bool WritePicture(const std::string &path, const Picture &picture);

// Each block of factor x factor pixels averaged into one.
Picture Shrink(const Picture &picture, int factor);

// How far a frame is from its reference, tile by tile: the mean absolute
// difference over the channels of each tile, in 0..255. A driver's rounding
// moves edges by a fraction of a pixel and stays low everywhere; a missing
// layer, a wrong blend or a turned picture moves whole tiles.
struct FrameDifference {
    double worstTile = 0.0;
    int worstTileX = 0; // tile column and row, from the top left
    int worstTileY = 0;
    double mean = 0.0; // over the whole picture
};
constexpr int kTileSide = 10;
// Pictures of different sizes differ everywhere: worstTile and mean are 255.
FrameDifference Compare(const Picture &reference, const Picture &frame);

// Reference, frame and their difference (four times amplified) side by side.
Picture SideBySide(const Picture &reference, const Picture &frame);
