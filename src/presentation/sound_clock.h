#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

// Live play's clock: the monotonic clock, steered gently toward the sound
// being heard. A sound device keeps its own time (tens of ppm off the
// system's; PulseAudio's null sink runs 80 ppm fast), and a lost stretch of
// sound sets the music back: either would carry the picture away from the
// music over 225 s. The steering never runs the clock backwards. Near the
// sound it changes the pace by kMaxSlew at most, too little to see; an error
// past kNearSeconds (a sound server that stalled, or a first report that was
// off) is steered away at up to kCatchUpSlew, so the picture is back on the
// music within seconds rather than a minute. Where nothing was heard as the
// clock started, the first report says how late the sound started (a
// browser's output: 170 ms): a clock that ran ahead stands still until the
// sound reaches it.
class SoundFollowingClock final : public ClockSource {
  public:
    // The stream frame being heard now; false while nothing is.
    using HeardFrame = std::function<bool(int64_t &frame)>;

    // Reading zero stands for startFrame being heard; the sound plays
    // frameRate frames a second. It starts at the sound heard now: a device
    // reports only now and then, so the sound may already be past startFrame
    // when the first report says so.
    SoundFollowingClock(ClockSource &base, HeardFrame heard, int64_t startFrame, int frameRate);

    int64_t Counter() override;
    int64_t Frequency() override { return frequency; }

    // The reading that stands for startFrame being heard.
    int64_t Zero() const { return zero; }

    // The sound's frame at this clock's reading now.
    int64_t SoundFrame();

    // How fast an error is steered away (its time constant), and the most
    // the steering changes the pace near the sound and past kNearSeconds.
    static constexpr double kTimeConstantSeconds = 2.0;
    static constexpr double kMaxSlew = 0.002;
    static constexpr double kNearSeconds = 0.005;
    static constexpr double kCatchUpSlew = 0.05;

  private:
    ClockSource &base;
    HeardFrame heard;
    int64_t startFrame;
    int frameRate;
    int64_t frequency;
    int64_t zero;
    int64_t lastBase;
    double correction = 0.0; // ticks added to the base clock's
    bool heardOnce = false;
    int64_t lastReading;
};
