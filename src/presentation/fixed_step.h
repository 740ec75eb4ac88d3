#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/glwindow.h"

// Frame shots: the frames of chosen passes written as PNG files named by
// their time ("062.500.png"). Ends the run after the last one.
class ShotSink final : public PixelSink {
  public:
    // onFrame, when set, hears the count of frames rendered after each one.
    ShotSink(const FixedStepClock &clock, std::string directory, const std::vector<double> &seconds,
             std::function<void(int64_t frames)> onFrame = {});

    bool TakePixels(const uint8_t *pixels, int width, int height) override;

    // Every shot written.
    bool Complete() const { return !failed && next == passes.size(); }
    const std::vector<std::string> &Written() const { return written; }
    // The passes shot, ascending, each once.
    const std::vector<int64_t> &Passes() const { return passes; }

  private:
    const FixedStepClock &clock;
    std::string directory;
    std::vector<int64_t> passes; // ascending, each once
    size_t next = 0;
    std::vector<uint8_t> flipped;
    std::vector<std::string> written;
    std::function<void(int64_t)> onFrame;
    int64_t rendered = 0;
    bool failed = false;
};


// Frames a run of shots renders: one for each instant that falls on a pass
// of its own (two instants within a pass are one frame).
int64_t ShotFrameCount(const std::vector<double> &seconds, int64_t fpsNumerator, int64_t fpsDenominator);

// Renders the shots, each instant reached directly (the frame a run from 0
// at that rate draws there); returns the process exit status. onFrame, when
// set, hears the count of frames rendered after each one (for progress).
int RunShots(const std::string &directory, const std::vector<double> &seconds, int64_t fpsNumerator,
             int64_t fpsDenominator, const WindowSize &size = {},
             const std::function<void(int64_t frames)> &onFrame = {});
