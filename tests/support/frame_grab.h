#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/frame_sink.h"
#include "support/rgb.h"

// Keeps the last frame the window presented, instead of showing it, and
// counts the frames.
class FrameGrab final : public PixelSink {
  public:
    bool TakePixels(const uint8_t *data, int w, int h) override;

    // RGB of one pixel, x from the left, y from the bottom.
    Rgb At(int x, int y) const;
    // Whether the pixel is within `tolerance` of the colour in every channel.
    bool Is(int x, int y, Rgb colour, int tolerance = 10) const;

    // The box of the pixels of one colour: inclusive pixel bounds, y from the
    // bottom; empty when none has it.
    struct Box {
        int left = 0, bottom = 0, right = -1, top = -1;
        bool Empty() const { return right < left; }
        double CentreX() const { return (left + right) / 2.0; }
        double CentreY() const { return (bottom + top) / 2.0; }
    };
    Box Find(Rgb colour, int tolerance = 10) const;

    int width = 0;
    int height = 0;
    long frames = 0;
    std::vector<uint8_t> pixels; // RGB, rows bottom-up

  private:
    const uint8_t *Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};
