#pragma once

#include <limits>

#include "platform/frame_sink.h"

// Counts the frames it is offered without reading them, and keeps the size
// of the last. With a limit, the limit-th frame ends the run.
class CountingSink final : public FrameSink {
  public:
    CountingSink() = default;
    explicit CountingSink(int frameLimit) : limit(frameLimit) {}

    bool TakeFrame(int w, int h) override
    {
        ++frames;
        width = w;
        height = h;
        return frames < limit;
    }

    int frames = 0;
    int width = 0;
    int height = 0;

  private:
    int limit = std::numeric_limits<int>::max();
};
