#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "presentation/sound_clock.h"

namespace {
// A base clock in nanoseconds that the test moves by hand.
class ManualClock final : public ClockSource {
  public:
    int64_t Counter() override { return now; }
    int64_t Frequency() override { return 1000000000; }
    int64_t now = 5'000'000'000;
};

constexpr int kRate = 44100;

// A sound that plays `ppm` fast, loses `lostMs` at `lostAtSeconds`, and whose
// heard frame jitters by up to `jitterMs` either way from read to read.
struct Sound {
    double ppm = 0.0;
    double lostAtSeconds = 1e9;
    double lostMs = 0.0;
    double jitterMs = 0.0;
    std::mt19937 random{7};

    double TrueSeconds(double seconds) const
    {
        const double lost = seconds >= lostAtSeconds ? lostMs / 1000.0 : 0.0;
        return seconds * (1.0 + ppm * 1e-6) - lost;
    }
    int64_t Heard(double seconds)
    {
        std::uniform_real_distribution<double> jitter(-jitterMs / 1000.0, jitterMs / 1000.0);
        return std::llround((TrueSeconds(seconds) + jitter(random)) * kRate);
    }
};

struct Case {
    const char *name;
    double ppm, lostAtSeconds, lostMs, jitterMs;
    double paceLimit; // the most the clock's pace may differ from the base clock's
};

TEST(SoundFollowingClock, KeepsToTheSoundWithoutStoppingOrRunningBack)
{
    const Case cases[] = {
        {"a sound device 80 ppm fast", 80.0, 1e9, 0.0, 0.0, SoundFollowingClock::kMaxSlew},
        {"one 100 ppm slow, heard in callback-sized steps", -100.0, 1e9, 0.0, 11.6,
         SoundFollowingClock::kCatchUpSlew},
        {"24 ms of sound lost at 60 s", 0.0, 60.0, 24.0, 11.6, SoundFollowingClock::kCatchUpSlew},
        {"a server that stalled for 95 ms at 60 s", 0.0, 60.0, 95.0, 0.0, SoundFollowingClock::kCatchUpSlew},
        {"first reports 20 ms ahead of the sound", 0.0, 0.0, -20.0, 0.0, SoundFollowingClock::kCatchUpSlew},
    };
    constexpr double kFrameMs = 1000.0 / 60.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock base;
        const int64_t startNs = base.now;
        Sound sound{c.ppm, c.lostAtSeconds, c.lostMs, c.jitterMs};
        double seconds = 0.0;
        SoundFollowingClock clock(
            base, [&](int64_t &frame) { return frame = 1000 + sound.Heard(seconds), true; }, 1000, kRate);
        int64_t previous = clock.Counter();
        double worstAfterFourSeconds = 0.0;
        double worstAfterSettling = 0.0;
        for (int pass = 1; pass <= 225 * 140; ++pass) { // 140 frames a second for 225 s
            base.now = startNs + static_cast<int64_t>(std::llround(pass * 1e9 / 140.0));
            seconds = static_cast<double>(base.now - startNs) / 1e9;
            const int64_t reading = clock.Counter();
            // Never back, and never more than the steering's pace off the base clock's.
            const double step = static_cast<double>(reading - previous);
            ASSERT_GE(step, (1.0 - c.paceLimit) * 1e9 / 140.0 - 2.0) << seconds;
            ASSERT_LE(step, (1.0 + c.paceLimit) * 1e9 / 140.0 + 2.0) << seconds;
            previous = reading;
            // Four seconds after the start or a loss the clock is within a frame
            // of the sound's time, and ten seconds after within 2 ms.
            const double since = seconds >= c.lostAtSeconds ? seconds - c.lostAtSeconds : seconds;
            const double offMs =
                std::fabs(static_cast<double>(reading - startNs) / 1e9 - sound.TrueSeconds(seconds)) * 1000.0;
            if (since >= 4.0)
                worstAfterFourSeconds = std::fmax(worstAfterFourSeconds, offMs);
            if (since >= 10.0)
                worstAfterSettling = std::fmax(worstAfterSettling, offMs);
        }
        EXPECT_LT(worstAfterFourSeconds, kFrameMs);
        EXPECT_LT(worstAfterSettling, 2.0);
        // The frame it gives the spectrum is the sound's at its reading.
        EXPECT_NEAR(static_cast<double>(clock.SoundFrame() - 1000), sound.TrueSeconds(seconds) * kRate,
                    0.002 * kRate);
    }
}

TEST(SoundFollowingClock, StartsAtTheSoundHeardNowButNeverBeforeItsStart)
{
    struct Start {
        const char *name;
        double heardMs;  // past the start frame when the clock is made
        double readsMs; // what the clock reads then, and keeps to after
    };
    const Start starts[] = {
        {"the first report came 21 ms into the sound", 21.0, 21.0},
        {"the sound is not yet at its start frame", -30.0, 0.0},
    };
    for (const Start &start : starts) {
        SCOPED_TRACE(start.name);
        ManualClock base;
        const int64_t startNs = base.now;
        auto heard = [&](int64_t &frame) {
            frame = 1000 + std::llround((static_cast<double>(base.now - startNs) / 1e9 + start.heardMs / 1000.0) * kRate);
            return true;
        };
        SoundFollowingClock clock(base, heard, 1000, kRate);
        EXPECT_NEAR(static_cast<double>(clock.Counter() - startNs) / 1e6, start.readsMs, 0.05);
        base.now += 500'000'000;
        // Half a second on: still where it started against the base clock when
        // that agreed with the sound, steered toward the sound when it did not.
        const double readsMs = static_cast<double>(clock.Counter() - startNs) / 1e6 - 500.0;
        if (start.heardMs >= 0.0)
            EXPECT_NEAR(readsMs, start.readsMs, 0.05);
        else
            EXPECT_LT(readsMs, start.readsMs);
    }
}

// A browser's output reports nothing for its first 334 ms and then that its
// sound started 170 ms after the clock did: the clock stands still until the
// sound reaches it, never reading less, and keeps to it from then on.
TEST(SoundFollowingClock, WaitsForASoundThatStartedLate)
{
    ManualClock base;
    const int64_t startNs = base.now;
    auto heard = [&](int64_t &frame) {
        const double seconds = static_cast<double>(base.now - startNs) / 1e9;
        frame = std::llround((seconds - 0.170) * kRate);
        return seconds >= 0.334;
    };
    SoundFollowingClock clock(base, heard, 0, kRate);
    int64_t previous = clock.Counter();
    double held = 0.0;
    for (int pass = 1; pass <= 5 * 60; ++pass) {
        base.now = startNs + pass * 1'000'000'000LL / 60;
        const double seconds = static_cast<double>(base.now - startNs) / 1e9;
        const int64_t reading = clock.Counter();
        ASSERT_GE(reading, previous) << seconds;
        if (reading == previous)
            held += 1.0 / 60.0;
        previous = reading;
        if (seconds >= 0.334 + 0.170) {
            ASSERT_NEAR(static_cast<double>(reading - startNs) / 1e9, seconds - 0.170, 0.001) << seconds;
        }
    }
    EXPECT_NEAR(held, 0.170, 1.0 / 60.0) << "stood still for as long as the sound was late";
}

TEST(SoundFollowingClock, WithNothingHeardIsTheBaseClock)
{
    ManualClock base;
    SoundFollowingClock clock(base, [](int64_t &) { return false; }, 0, kRate);
    for (int i = 0; i < 100; ++i) {
        base.now += 7'000'000;
        EXPECT_EQ(clock.Counter(), base.now);
    }
    EXPECT_EQ(clock.Frequency(), base.Frequency());
    EXPECT_EQ(clock.SoundFrame(), kRate * 7 / 10); // 0.7 s after the start
}
} // namespace
