#pragma once

#include <cstdint>
#include <vector>

// How a frame's pixels are laid out in memory; rows bottom-up and tightly
// packed in both.
enum class PixelLayout {
    Rgb,  // three bytes a pixel: red, green, blue
    Bgra, // one 32-bit word a pixel, 0xAARRGGBB: the software rasteriser's own
          // layout, read back without conversion
};

// Receives every finished frame instead of the screen, in fixed-step runs.
// When it is called the frame is in the current context's back buffer, and
// the sink reads what it wants of it (ReadFrame), straight to where it keeps it.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // The frame of width x height pixels. Returns false once the run should end.
    virtual bool TakeFrame(int width, int height) = 0;
};

// Reads the current context's finished frame (from its lower-left corner)
// into out, width * height pixels in the layout.
void ReadFrame(int width, int height, PixelLayout layout, uint8_t *out);

// A sink that takes each frame as RGB pixels in memory, read for it.
class PixelSink : public FrameSink {
  public:
    bool TakeFrame(int width, int height) final;
    // The frame: RGB, rows bottom-up, tightly packed. False once the run should end.
    virtual bool TakePixels(const uint8_t *pixels, int width, int height) = 0;

  private:
    std::vector<uint8_t> readBack;
};
