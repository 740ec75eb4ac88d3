#include "presentation/sound_clock.h"

#include <algorithm>
#include <cmath>

SoundFollowingClock::SoundFollowingClock(ClockSource &baseClock, HeardFrame heardFrame, int64_t start, int rate)
    : base(baseClock), heard(std::move(heardFrame)), startFrame(start), frameRate(rate),
      frequency(baseClock.Frequency()), zero(baseClock.Counter()), lastBase(zero), lastReading(zero)
{
    int64_t frame = 0;
    if (heard && heard(frame)) {
        heardOnce = true;
        if (frame > startFrame)
            correction = static_cast<double>(frame - startFrame) * static_cast<double>(frequency) / frameRate;
    }
}

int64_t SoundFollowingClock::Counter()
{
    const int64_t now = base.Counter();
    const double elapsed = static_cast<double>(std::max<int64_t>(now - lastBase, 0));
    lastBase = std::max(now, lastBase);
    int64_t frame = 0;
    if (elapsed > 0.0 && heard && heard(frame)) {
        // Where the sound says this clock should read, against where it reads.
        const double soundTicks =
            static_cast<double>(frame - startFrame) * static_cast<double>(frequency) / frameRate;
        const double error = soundTicks - (static_cast<double>(lastBase - zero) + correction);
        if (!heardOnce && error < 0.0) {
            // The sound started later than the clock ran: the clock waits
            // for it, never reading less than it has read.
            correction += error;
        } else {
            // A first-order follower: the heard frame jitters by a callback's
            // worth from call to call, which the time constant averages away.
            const double step = error * elapsed / (kTimeConstantSeconds * static_cast<double>(frequency));
            const bool near = std::fabs(error) <= kNearSeconds * static_cast<double>(frequency);
            const double limit = (near ? kMaxSlew : kCatchUpSlew) * elapsed;
            correction += std::clamp(step, -limit, limit);
        }
        heardOnce = true;
    }
    return lastReading = std::max(lastReading, lastBase + static_cast<int64_t>(std::llround(correction)));
}

int64_t SoundFollowingClock::SoundFrame()
{
    const double ticks = static_cast<double>(Counter() - zero);
    return startFrame + static_cast<int64_t>(std::floor(ticks * frameRate / static_cast<double>(frequency)));
}
