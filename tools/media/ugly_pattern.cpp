// The ugly pattern: a tile of loud cells that the twin-bump scene wraps round a mesh.
#include "images.h"

#include <algorithm>
#include <cmath>

Canvas MakeUglyPattern()
{
    // Loud but light colours and thin ink: the twin-bump scene shows the
    // pattern on a mesh lit from behind, by the ambient share alone.
    const Colour palette[] = {Rgb(1.0f, 0.48f, 0.82f), Rgb(0.75f, 1.0f, 0.40f), Rgb(1.0f, 0.74f, 0.36f),
                              Rgb(0.42f, 0.94f, 1.0f), Rgb(1.0f, 0.97f, 0.45f), Rgb(0.82f, 0.62f, 1.0f)};
    const Colour ink = Rgb(0.05f, 0.02f, 0.10f);
    // Eight cells of 64 pixels per side: the tile repeats seamlessly.
    return Render(512, 512, 2, [&](float u, float v) {
        const int i = std::min(7, static_cast<int>(u * 8)), j = std::min(7, static_cast<int>(v * 8));
        const float x = (u * 8 - static_cast<float>(i)) * 2 - 1, y = (v * 8 - static_cast<float>(j)) * 2 - 1;
        const float px = 1.0f / 32; // one pixel in cell units
        Colour c = palette[(i + 2 * j) % 6];
        // Loud diagonal stripes over every cell, period 16 pixels (divides the tile).
        const float stripe = std::remainder((u + v) * 32.0f, 1.0f);
        c = Mix(c, palette[(i + 2 * j + 3) % 6], 0.35f * SmoothStep(0.2f, 0.25f, std::abs(stripe)));
        const float r = std::sqrt(x * x + y * y);
        auto fill = [&](float sd, Colour colour) { c = Over(c, colour, Clamp01(0.5f - sd / px)); };
        switch ((i * 3 + j) % 4) {
        case 0: { // laughing face
            fill(r - 0.8f, ink);
            fill(r - 0.75f, palette[4]);
            fill(std::hypot(x + 0.28f, y + 0.22f) - 0.11f, ink);
            fill(std::hypot(x - 0.28f, y + 0.22f) - 0.11f, ink);
            const float mouth = std::max(std::hypot(x, y - 0.05f) - 0.45f, -(y - 0.12f));
            fill(mouth, ink);
            fill(std::max(std::hypot(x, y - 0.05f) - 0.33f, -(y - 0.18f)), Rgb(0.95f, 0.15f, 0.2f));
            break;
        }
        case 1: { // target rings
            const int ring = static_cast<int>(r / 0.2f);
            if (r < 0.9f)
                c = palette[(ring + i) % 6];
            fill(std::abs(std::remainder(r, 0.2f)) - 0.012f, ink);
            break;
        }
        case 2: { // star
            const float a = std::atan2(y, x) + kPi / 2;
            const float star = r - (0.45f + 0.35f * std::abs(std::cos(a * 2.5f)));
            fill(star + 0.05f, ink);
            fill(star + 0.12f, palette[(i + 2 * j + 2) % 6]);
            break;
        }
        default: { // zigzag bands of two colours, inked along their edges
            const float zig = y - 0.3f * std::abs(std::remainder(x * 2, 1.0f)) * 2;
            const float band = std::remainder(zig * 2.5f, 1.0f);
            if (std::abs(band) < 0.25f)
                c = palette[(i + 2 * j + 4) % 6];
            fill(std::abs(std::abs(band) - 0.25f) / 2.5f - 0.012f, ink);
            break;
        }
        }
        // Cell borders.
        const float border = 1 - std::max(std::abs(x), std::abs(y));
        c = Over(c, ink, Clamp01(1.5f - border / px));
        return c;
    });
}
