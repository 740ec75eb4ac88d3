#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "play_parts.h"

namespace {
// Frames of the log every 1/60 s from startNs for `seconds`, the picture's
// clock at fromTenths then moving with the time, offset by skewMs against it.
void AddFrames(FrameLogData &log, double startNs, double seconds, double fromTenths, double skewMs = 0.0)
{
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
        LoggedFrame f;
        f.shownNs = static_cast<int64_t>(startNs + t * 1e9);
        f.tenths = fromTenths + 10.0 * t - skewMs / 100.0;
        f.clockTenths = f.tenths;
        log.frames.push_back(f);
    }
    log.valid = true;
}

std::vector<int16_t> Noise(int64_t frames)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> sample(-12000, 12000);
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int16_t &s : pcm)
        s = static_cast<int16_t>(sample(random));
    return pcm;
}

// The recording's clock: frame 0 at 0 ns, at the nominal rate.
RecordingClock PlainClock()
{
    RecordingClock clock;
    clock.valid = true;
    clock.levelNs = {0.0};
    return clock;
}

// Copies reference seconds [from, from + seconds) into the recording at `at` seconds.
void Place(std::vector<int16_t> &recording, const std::vector<int16_t> &reference, double from, double seconds,
           double at)
{
    const auto source = static_cast<size_t>(from * kLiveRate) * 2;
    const auto target = static_cast<size_t>(at * kLiveRate) * 2;
    const auto count = static_cast<size_t>(seconds * kLiveRate) * 2;
    std::copy_n(reference.begin() + static_cast<std::ptrdiff_t>(source), count,
                recording.begin() + static_cast<std::ptrdiff_t>(target));
}
} // namespace

TEST(PlayParts, CutsWhereTheClockMovedOtherwiseThanTime)
{
    struct Case {
        const char *what;
        double secondFromTenths; // the second stretch's clock
        double secondStartNs;    // and when it begins (the first ends at 3 s)
        size_t parts;
    };
    const Case cases[] = {
        {"one play on", 30.0, 3e9, 1},
        {"a stall of the picture: the clock moved on with the time", 35.0, 3.5e9, 1},
        {"a jump on", 80.0, 3e9, 2},
        {"a jump back", 0.0, 3e9, 2},
        {"a pause: the clock stood while time passed", 30.0, 6e9, 2},
    };
    for (const Case &c : cases) {
        FrameLogData log;
        AddFrames(log, 0.0, 3.0, 0.0);
        AddFrames(log, c.secondStartNs, 3.0, c.secondFromTenths);
        const std::vector<PlayedPart> parts = SplitIntoParts(log);
        ASSERT_EQ(parts.size(), c.parts) << c.what;
        EXPECT_EQ(parts.front().first, 0u) << c.what;
        EXPECT_EQ(parts.back().last, log.frames.size() - 1) << c.what;
    }
}

// A play of 3 s from 2 s of the soundtrack, a second's pause, then 3 s from
// 0: each part is found where it was heard and judged in step; a picture
// 30 ms late against its sound is out of a frame, and a part that was not
// heard is not found at its place.
TEST(PlayParts, EachPartIsPlacedAndJudgedOnItsOwn)
{
    const std::vector<int16_t> reference = Noise(10 * kLiveRate);
    std::vector<int16_t> recording(static_cast<size_t>(9 * kLiveRate) * 2, 0);
    Place(recording, reference, 2.0, 3.0, 1.0);
    Place(recording, reference, 0.0, 3.0, 5.0);
    const RecordingClock clock = PlainClock();

    struct Case {
        const char *what;
        double skewMs;
        bool secondHeard;
    };
    for (const Case &c : {Case{"in step", 0.0, true}, Case{"the second part's picture late", 30.0, true},
                          Case{"the second part not heard", 0.0, false}}) {
        SCOPED_TRACE(c.what);
        FrameLogData log;
        AddFrames(log, 1e9, 3.0, 20.0);
        AddFrames(log, 5e9, 3.0, 0.0, c.skewMs);
        std::vector<int16_t> heard = recording;
        if (!c.secondHeard)
            std::fill(heard.begin() + 2 * 5 * kLiveRate, heard.end(), int16_t{0});
        const std::vector<PlayedPart> parts = SplitIntoParts(log);
        ASSERT_EQ(parts.size(), 2u);

        const PartJudgement first = JudgePart(reference, heard, clock, log, parts[0]);
        ASSERT_TRUE(first.found);
        EXPECT_NEAR(static_cast<double>(first.offset), -1.0 * kLiveRate, 2.0);
        EXPECT_GT(first.worstCorrelation, 0.99);
        EXPECT_TRUE(first.dropouts.empty());
        EXPECT_LT(std::fabs(first.worstPictureMs), 1.0);

        const PartJudgement second = JudgePart(reference, heard, clock, log, parts[1]);
        if (!c.secondHeard) {
            EXPECT_TRUE(!second.found || second.worstCorrelation < 0.5);
            continue;
        }
        ASSERT_TRUE(second.found);
        EXPECT_NEAR(static_cast<double>(second.offset), 5.0 * kLiveRate, 2.0);
        EXPECT_GT(second.worstCorrelation, 0.99);
        EXPECT_NEAR(second.worstPictureMs, c.skewMs, 1.0);
        // The pause between them is silent.
        EXPECT_EQ(LoudestBetween(heard, static_cast<int64_t>(4.1 * kLiveRate), static_cast<int64_t>(4.9 * kLiveRate)),
                  0);
    }
}
