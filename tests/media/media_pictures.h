#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The generated media set as the tests read it: files under the build's data/.
std::string DataPath(const std::string &file);

// An RGBA picture through the project's PNG decoder, rows from the top.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 4 per pixel
    uint8_t Alpha(int x, int y) const { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};
// Empty unless the file decodes with an alpha channel.
Rgba LoadRgba(const std::string &path);

// The box of a picture's ink: the pixels at least half covered, as fractions
// of the side (u across from the left, v down from the top, edges outside
// the pixels). Empty when there is no ink.
struct InkBox {
    double u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    bool Empty() const { return u1 <= u0; }
};
InkBox FindInk(const Rgba &picture);

// Counts the pixels of a picture that show anything (alpha above zero) in a
// box, in constant time: a summed-area table.
class CoverCount {
  public:
    explicit CoverCount(const Rgba &picture);
    // Pixels showing within columns u0..u1 and rows v0..v1 (fractions of the
    // side, clamped to the picture; every pixel the box touches counts).
    long In(double u0, double u1, double v0, double v1) const;
    bool Loaded() const { return width > 0; }

  private:
    int width = 0, height = 0;
    std::vector<long> sums; // (width + 1) x (height + 1)
};
