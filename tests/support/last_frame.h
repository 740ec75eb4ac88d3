#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/glwindow.h"

// Keeps the last frame the window presented.
class LastFrame final : public PixelSink {
  public:
    bool TakePixels(const uint8_t *data, int w, int h) override
    {
        pixels.assign(data, data + static_cast<size_t>(w) * h * 3);
        width = w;
        height = h;
        return true;
    }
    // RGB at x from the left, y from the bottom.
    std::array<int, 3> At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};
