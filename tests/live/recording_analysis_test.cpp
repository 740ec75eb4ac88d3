#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>

#include "recording_analysis.h"

namespace {
// Music-like test sound that repeats every quarter second, as a loop-based
// soundtrack does: noise shaped by a decaying envelope per beat.
std::vector<int16_t> RepeatingBeats(int64_t frames)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12000, 12000);
    std::vector<int16_t> beat(static_cast<size_t>(kLiveRate / 4) * 2);
    for (size_t i = 0; i < beat.size(); ++i) {
        const double envelope = 0.2 + 0.8 * std::exp(-static_cast<double>(i / 2) / 2000.0);
        beat[i] = static_cast<int16_t>(envelope * noise(random));
    }
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = beat[i % beat.size()];
    return pcm;
}

std::vector<int16_t> Silence(int64_t frames)
{
    return std::vector<int16_t>(static_cast<size_t>(frames) * 2, 0);
}

std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reference as a server plays it when it runs dry `at` for `frames`:
// silence goes in and everything after comes later.
std::vector<int16_t> WithGap(const std::vector<int16_t> &pcm, int64_t at, int64_t frames)
{
    std::vector<int16_t> out(pcm.begin(), pcm.begin() + 2 * at);
    out.insert(out.end(), static_cast<size_t>(frames) * 2, 0);
    out.insert(out.end(), pcm.begin() + 2 * at, pcm.end());
    return out;
}

// As a resampler plays a gap: it rings for `edge` frames into the silence
// on both sides.
std::vector<int16_t> WithRingingGap(const std::vector<int16_t> &pcm, int64_t at, int64_t frames, int64_t edge)
{
    std::vector<int16_t> out = WithGap(pcm, at, frames);
    for (int64_t i = 0; i < edge; ++i) {
        const auto ring = static_cast<int16_t>(900.0 * std::exp(-static_cast<double>(i) / 6.0) * ((i % 2) ? -1 : 1));
        for (const int64_t frame : {at + i, at + frames - 1 - i})
            out[static_cast<size_t>(2 * frame)] = out[static_cast<size_t>(2 * frame + 1)] = ring;
    }
    return out;
}

// As a server that replays its last `frames` when it runs dry `at`.
std::vector<int16_t> WithRepeat(const std::vector<int16_t> &pcm, int64_t at, int64_t frames)
{
    std::vector<int16_t> out(pcm.begin(), pcm.begin() + 2 * at);
    out.insert(out.end(), pcm.begin() + 2 * (at - frames), pcm.begin() + 2 * at);
    out.insert(out.end(), pcm.begin() + 2 * at, pcm.end());
    return out;
}
} // namespace

TEST(LiveAnalysis, AlignmentFindsTheOffsetOfRepeatingMusic)
{
    const std::vector<int16_t> reference = RepeatingBeats(3 * kLiveRate);
    for (const int64_t lead : {int64_t{0}, int64_t{1234}, int64_t{kLiveRate / 4 + 17}}) {
        const Alignment a = AlignRecording(reference, Join(Silence(lead), reference));
        ASSERT_TRUE(a.found);
        EXPECT_EQ(a.offset, lead);
        EXPECT_GT(a.correlation, 0.999);
    }
    EXPECT_FALSE(AlignRecording(reference, Silence(kLiveRate)).found);
}

// A recording that began within the sound (a monitor streams once a stream has
// joined its sink): the music's first 130 ms are missing, so its first sound
// says nothing of where it lies. The soundtrack fades in and its beats vary.
TEST(LiveAnalysis, AlignmentFindsARecordingThatBeganWithinTheSound)
{
    std::vector<int16_t> reference = RepeatingBeats(8 * kLiveRate);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> gain(0.3, 1.0);
    double beatGain = 1.0;
    for (int64_t f = 0; f < 8 * kLiveRate; ++f) {
        if (f % (kLiveRate / 4) == 0)
            beatGain = gain(random);
        const double fade = std::min(1.0, static_cast<double>(f) / (kLiveRate / 2.0));
        for (int c = 0; c < 2; ++c)
            reference[static_cast<size_t>(2 * f + c)] =
                static_cast<int16_t>(reference[static_cast<size_t>(2 * f + c)] * fade * beatGain);
    }
    const int64_t missed = 5754;
    const std::vector<int16_t> recording(reference.begin() + 2 * missed, reference.end());
    const Alignment a = AlignRecording(reference, recording);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.offset, -missed);
    EXPECT_GT(a.correlation, 0.9);
}

TEST(LiveAnalysis, DropoutsAreLostStretchesOfTenMillisecondsOrMore)
{
    const std::vector<int16_t> reference =
        Join(RepeatingBeats(4 * kLiveRate), Join(Silence(kLiveRate), RepeatingBeats(kLiveRate)));
    const int64_t lead = 500;
    // 15 ms lost at 1 s; at 2 s 5 ms lost (too short to count); at 2.5 s a
    // PipeWire quantum (512 frames at 48 kHz, 470 here) whose edges the
    // resampler rings into, leaving 430 frames of digital silence; the
    // reference's own second of silence at 4 s recorded as it is.
    std::vector<int16_t> recording = WithRingingGap(reference, 5 * kLiveRate / 2, 470, 20);
    recording = WithGap(recording, 2 * kLiveRate, 220);
    recording = WithGap(recording, kLiveRate, 662);
    recording = Join(Silence(lead), recording);

    const std::vector<Dropout> dropouts = FindDropouts(reference, recording, lead);
    ASSERT_EQ(dropouts.size(), 2u);
    EXPECT_EQ(dropouts[0].recordingFrame, lead + kLiveRate);
    EXPECT_EQ(dropouts[0].frames, 662);
    EXPECT_EQ(dropouts[1].recordingFrame, lead + 5 * kLiveRate / 2 + 662 + 220 + 20);
    EXPECT_EQ(dropouts[1].frames, 430);

    // Everything after the loss comes late: the windows after it no longer match.
    const std::vector<double> windows = WindowCorrelations(reference, recording, lead, kLiveRate / 2);
    ASSERT_EQ(windows.size(), 12u);
    EXPECT_GT(windows[0], 0.999);
    EXPECT_GT(windows[1], 0.999);
    EXPECT_LT(windows[3], 0.9);
    EXPECT_TRUE(std::isnan(windows[8])); // the reference's silence is not judged
}

TEST(LiveAnalysis, OnlyTheStreamsFirstMillisecondsMissingAreTheJoinsNotALoss)
{
    const std::vector<int16_t> reference = RepeatingBeats(2 * kLiveRate);
    const int64_t lead = 326;
    struct Case {
        const char *what;
        int64_t silentFrom, silentFrames;
        bool joining;
    } cases[] = {
        {"the first 12.6 ms replaced by the monitor's silence", 0, 556, true},
        {"the first 0.3 s silent", 0, 3 * kLiveRate / 10, false},
        {"15 ms silent 20 ms in", 882, 662, false},
    };
    for (const Case &c : cases) {
        std::vector<int16_t> recording = Join(Silence(lead), reference);
        std::fill_n(recording.begin() + 2 * (lead + c.silentFrom), 2 * c.silentFrames, int16_t{0});
        const std::vector<Dropout> dropouts = FindDropouts(reference, recording, lead);
        ASSERT_EQ(dropouts.size(), 1u) << c.what;
        EXPECT_EQ(dropouts[0].recordingFrame, lead + c.silentFrom) << c.what;
        EXPECT_EQ(MissedAsTheStreamJoined(dropouts[0], lead), c.joining) << c.what;
    }
}

TEST(LiveAnalysis, OffsetStepsNameEveryLossWhateverFillsIt)
{
    const std::vector<int16_t> reference = RepeatingBeats(7 * kLiveRate);
    const int64_t lead = 500;
    // 5 ms of silence at 1.3 s, too short for a dropout; at 3.7 s 470
    // frames filled with a repeat of what came before them; at 5.95 s, late
    // in a window, 662 frames of silence.
    std::vector<int16_t> recording = WithGap(reference, 595 * kLiveRate / 100, 662);
    recording = WithRepeat(recording, 37 * kLiveRate / 10, 470);
    recording = WithGap(recording, 13 * kLiveRate / 10, 220);
    recording = Join(Silence(lead), recording);
    EXPECT_EQ(FindDropouts(reference, recording, lead).size(), 1u);

    const std::vector<OffsetStep> steps = FindOffsetSteps(reference, recording, lead, kLiveRate);
    ASSERT_EQ(steps.size(), 3u);
    const std::pair<double, int64_t> expected[] = {{1.3, 220}, {3.7, 470}, {5.95, 662}};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(steps[i].referenceFrame) / kLiveRate, expected[i].first, 0.05) << i;
        EXPECT_EQ(steps[i].frames, expected[i].second) << i;
    }
    // Nothing moves where nothing was lost, nor where a resampler wandered by a frame.
    EXPECT_TRUE(FindOffsetSteps(reference, Join(Silence(lead), reference), lead, kLiveRate).empty());
    EXPECT_TRUE(FindOffsetSteps(reference, Join(Silence(lead), WithGap(reference, 2 * kLiveRate, 1)), lead, kLiveRate)
                    .empty());
}

// Losses that come close together, as a stall of the machine brings them:
// each move is placed where it happened, not where the window before began.
TEST(LiveAnalysis, OffsetStepsOfClusteredLossesLieWhereTheyHappened)
{
    const std::vector<int16_t> reference = RepeatingBeats(10 * kLiveRate);
    const int64_t lead = 500;
    // The server ran dry twice within 90 ms at 5.05 s; the recorder lost
    // 1700 frames at 6.2 s.
    std::vector<int16_t> recording = WithGap(reference, 514 * kLiveRate / 100, 1600);
    recording = WithGap(recording, 505 * kLiveRate / 100, 800);
    const auto lostAt = static_cast<ptrdiff_t>(2 * (62 * kLiveRate / 10 + 2400));
    recording.erase(recording.begin() + lostAt, recording.begin() + lostAt + 2 * 1700);
    recording = Join(Silence(lead), recording);

    const std::vector<OffsetStep> steps = FindOffsetSteps(reference, recording, lead, kLiveRate);
    ASSERT_EQ(steps.size(), 2u);
    const std::pair<double, int64_t> expected[] = {{5.05, 2400}, {6.2, -1700}};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(steps[i].referenceFrame) / kLiveRate, expected[i].first, 0.15) << i;
        EXPECT_EQ(steps[i].frames, expected[i].second) << i;
    }
}

TEST(LiveAnalysis, WindowsFollowTheMovesTheyAreGivenAndNoOthers)
{
    const std::vector<int16_t> reference = RepeatingBeats(6 * kLiveRate);
    const int64_t lead = 500;
    // The recorder lost 900 frames at 2.3 s; the server filled 470 at 4.6 s.
    std::vector<int16_t> recording = WithGap(reference, 46 * kLiveRate / 10, 470);
    recording.erase(recording.begin() + 2 * (23 * kLiveRate / 10), recording.begin() + 2 * (23 * kLiveRate / 10 + 900));
    recording = Join(Silence(lead), recording);

    const std::vector<OffsetStep> steps = FindOffsetSteps(reference, recording, lead, kLiveRate);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].frames, -900);
    const std::vector<double> following =
        WindowCorrelationsFollowing(reference, recording, lead, kLiveRate, 0, std::span(steps).first(1));
    ASSERT_EQ(following.size(), 6u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GT(following[i], 0.999) << i;
    EXPECT_LT(following[4], 0.9); // the move it was not given
    EXPECT_LT(following[5], 0.9);
    // Given none, the windows are those at one constant offset.
    const std::vector<double> constant = WindowCorrelations(reference, recording, lead, kLiveRate);
    EXPECT_EQ(WindowCorrelationsFollowing(reference, recording, lead, kLiveRate, 0, {}), constant);
    EXPECT_LT(constant[3], 0.9);
}

TEST(LiveAnalysis, PastALossAtTheStartTheRestIsJudgedAtTheOffsetItIsHeardAt)
{
    // A loud first 0.45 s, then quieter music: the start outweighs the rest
    // of the first second.
    std::vector<int16_t> reference = RepeatingBeats(6 * kLiveRate);
    for (size_t i = 2 * static_cast<size_t>(kLiveRate * 45 / 100); i < reference.size(); ++i)
        reference[i] = static_cast<int16_t>(reference[i] / 4);
    const int64_t lead = 700;
    const int64_t lost = 662; // 15 ms, at 0.4 s
    const std::vector<int16_t> recording = Join(Silence(lead), WithGap(reference, 2 * kLiveRate / 5, lost));

    const Alignment atStart = AlignRecording(reference, recording);
    ASSERT_TRUE(atStart.found);
    EXPECT_EQ(atStart.offset, lead);
    const int64_t edge = kLiveRate / 2;
    const Alignment afterStart = AlignRecording(reference, recording, 2205, edge);
    ASSERT_TRUE(afterStart.found);
    EXPECT_EQ(afterStart.offset, lead + lost);

    const std::vector<double> windows = WindowCorrelations(reference, recording, afterStart.offset, kLiveRate, edge);
    ASSERT_EQ(windows.size(), 5u);
    for (const double w : windows)
        EXPECT_GT(w, 0.999);
    // The first window, from frame 0, holds the start that came early.
    EXPECT_LT(WindowCorrelations(reference, recording, afterStart.offset, kLiveRate)[0], 0.9);
}

TEST(LiveAnalysis, BurstOnsetsAreFoundToTheFrame)
{
    BurstPlan plan = PresentationBursts();
    plan.totalFrames = 20 * kLiveRate;
    while (plan.starts.back() + plan.burstFrames > plan.totalFrames)
        plan.starts.pop_back();
    const std::vector<int16_t> track = RenderBursts(plan);
    EXPECT_GT(plan.starts.size(), 15u);
    // Entry 30 of a 1024-point spectrum at 44100 Hz.
    EXPECT_NEAR(plan.frequency, 1291.99, 0.01);

    const int64_t lead = 3000;
    const int64_t lostAt = plan.starts[5] + plan.burstFrames + 1000;
    const std::vector<int16_t> recording = Join(Silence(lead), WithGap(track, lostAt, 900));
    const std::vector<int64_t> onsets = FindBurstOnsets(plan, recording, lead);
    ASSERT_EQ(onsets.size(), plan.starts.size());
    for (size_t i = 0; i < onsets.size(); ++i) {
        // A sine from phase 0 passes half its peak 1/12 period (3 frames) in.
        const int64_t expected = plan.starts[i] + lead + (plan.starts[i] > lostAt ? 900 : 0);
        EXPECT_GE(onsets[i], expected) << i;
        EXPECT_LE(onsets[i], expected + 4) << i;
    }
}

TEST(LiveAnalysis, RecordingClockFollowsTheSinksOwnRateThroughLateAndAstrayNotes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "live_analysis_stamps.txt";
    const double zero = 5e12;
    struct Sink {
        double ppm, lostAtSeconds, lostMs;
        double waverMs = 0.0; // latency over-reported from 50 to 55 s
    };
    // A sink that plays 75 ppm fast, one on the monotonic clock's time, one
    // whose server stalled 30 ms at 100.5 s, and one whose recorder's latency
    // reports wavered for five seconds (as at the start on PipeWire).
    for (const Sink sink : {Sink{75.0, 1e9, 0.0}, Sink{0.0, 1e9, 0.0}, Sink{0.0, 100.5, 30.0},
                            Sink{-40.0, 1e9, 0.0, 10.0}}) {
        SCOPED_TRACE(sink.ppm);
        SCOPED_TRACE(sink.lostMs);
        std::FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        const double nsPerFrame = 1e9 / kLiveRate / (1.0 + sink.ppm * 1e-6);
        auto capturedNs = [&](double frame) {
            const double lost = frame >= sink.lostAtSeconds * kLiveRate ? sink.lostMs * 1e6 : 0.0;
            return zero + frame * nsPerFrame + lost;
        };
        std::mt19937 random(3);
        std::uniform_real_distribution<double> late(0.0, 3e6); // a reader woken up to 3 ms late
        for (int i = 0; i < 22500; ++i) { // 225 s in 10 ms fragments
            const double frames = 441.0 * i;
            const double latencyUs = 10000.0;
            // Noted when read: captured, read latency later, plus wake-up jitter
            // that also shows in the latency (the data waited that much longer),
            // except for a stale tenth.
            const double jitter = late(random);
            const double ns = capturedNs(frames) + latencyUs * 1000.0 + jitter;
            const double wavered = i >= 5000 && i < 5500 ? sink.waverMs * 1000.0 : 0.0;
            const double noted = (i % 10 == 0 ? latencyUs : latencyUs + jitter / 1000.0) + wavered;
            // The recorder's first second, noted before the sink ran, is half a second astray.
            const double astray = i < 100 ? -5e8 : 0.0;
            std::fprintf(file, "%.0f %.0f %.0f\n", frames, ns + astray, noted);
        }
        std::fclose(file);
        const RecordingClock clock = ReadRecordingClock(path.string());
        std::filesystem::remove(path);
        ASSERT_TRUE(clock.valid);
        EXPECT_NEAR(clock.SinkPpm(), sink.ppm, 1.0);
        // Within a tenth of a millisecond at the start, while the reports
        // wavered, the middle, either side of the stall and at the end.
        for (const double seconds : {0.0, 52.0, 99.0, 102.0, 112.0, 224.0}) {
            const double frame = seconds * kLiveRate;
            EXPECT_NEAR(clock.NsAt(frame), capturedNs(frame), 1e5) << seconds << " s";
            EXPECT_NEAR(clock.FrameAt(capturedNs(frame)), frame, 5.0) << seconds << " s";
        }
        // The stall, and only the stall, is a step.
        if (sink.lostMs > 0.0) {
            ASSERT_EQ(clock.steps.size(), 1u);
            EXPECT_NEAR(clock.steps[0].ms, sink.lostMs, 0.5);
            EXPECT_TRUE(clock.AfterStep(101.0 * kLiveRate, 4.0));
            EXPECT_FALSE(clock.AfterStep(106.0 * kLiveRate, 4.0));
        } else {
            EXPECT_TRUE(clock.steps.empty());
        }
    }
    EXPECT_FALSE(ReadRecordingClock("/nonexistent/stamps.txt").valid);
}

TEST(LiveAnalysis, ClockPaceThroughAGapComesFromTheFrameLog)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "live_analysis_frames.log";
    const int64_t zero = 7'000'000'000'000;
    struct Case {
        const char *what;
        double slowFrom, slowTo; // seconds of monotonic time in which the clock runs at 95%
        bool underrunColumns;    // as logged since underruns are counted
        double min, max;
    } cases[] = {
        {"keeps pace", 0.0, 0.0, true, 1.0, 1.0},
        {"slows 5% in the gap", 9.0, 11.0, true, 0.95, 1.0},
        {"slowed only before the gap, in an older log", 2.0, 4.0, false, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "zero %lld\n", static_cast<long long>(zero));
        double clock = 0.0;
        const double frame = 1.0 / 60.0;
        for (int i = 0; i <= 20 * 60; ++i) {
            const double t = i * frame;
            const long long ns = zero + std::llround(t * 1e9);
            std::fprintf(file, "%lld %.4f %lld 0.1 0.2 0.3 0.4 %.4f", ns, clock * 10.0,
                         static_cast<long long>(clock * kLiveRate), clock * 10.0);
            if (c.underrunColumns)
                std::fprintf(file, " %d %d", i / 600, i / 600 * 441);
            std::fprintf(file, "\n");
            clock += t >= c.slowFrom && t < c.slowTo ? 0.95 * frame : frame;
        }
        std::fclose(file);
        const FrameLogData log = ReadFrameLog(path.string());
        std::filesystem::remove(path);
        ASSERT_TRUE(log.valid);
        ASSERT_EQ(log.frames.size(), 1201u);
        EXPECT_EQ(log.zeroNs, zero);
        EXPECT_EQ(log.frames.back().underruns, c.underrunColumns ? 2 : -1);
        EXPECT_EQ(log.frames.back().underrunFrames, c.underrunColumns ? 882 : -1);

        // The gap: the server killed at 8 s and back at 10 s, 1 s before to 3 s after.
        const ClockPace pace = PaceBetween(log, zero + 7'000'000'000, zero + 13'000'000'000, 500'000'000);
        EXPECT_GE(pace.windows, 11u);
        EXPECT_LE(pace.windows, 13u);
        EXPECT_NEAR(pace.min, c.min, 0.002);
        EXPECT_NEAR(pace.max, c.max, 0.002);
        const double slowBefore5 = std::max(0.0, std::min(c.slowTo, 5.0) - c.slowFrom);
        EXPECT_NEAR(ClockTenthsAt(log, static_cast<double>(zero) + 5e9), 10.0 * (5.0 - 0.05 * slowBefore5), 0.01);
    }
}

TEST(LiveAnalysis, ARecordingBegunMidPlayIsPlacedByItsFirstWholeBurst)
{
    const BurstPlan plan = PresentationBursts();
    const std::vector<int16_t> track = RenderBursts(plan);
    // The recording begins 3000 frames into a burst at about 60 s: that one
    // is cut short, the next is whole.
    const size_t cutIndex = static_cast<size_t>(std::find_if(plan.starts.begin(), plan.starts.end(),
                                                             [](int64_t s) { return s > 60 * kLiveRate; }) -
                                                plan.starts.begin());
    const int64_t begin = plan.starts[cutIndex] + 3000;
    const std::vector<int16_t> recording(track.begin() + 2 * begin, track.begin() + 2 * (begin + 10 * kLiveRate));
    const int64_t firstSound = FirstSound(recording, 64);
    ASSERT_EQ(firstSound, 0);
    EXPECT_FALSE(WholeBurstAt(plan, recording, firstSound));
    EXPECT_TRUE(WholeBurstAt(plan, recording, plan.starts[cutIndex + 1] - begin));

    // The picture's clock reads the plan's time on the monotonic clock; the
    // sound is heard `lagMs` after the picture shows it, and the program
    // takes the right frame as heard. Past half the bursts' spacing the
    // picture's clock names a neighbour.
    const double zero = 3e12;
    for (const double lagMs : {0.0, 300.0, -600.0, 1000.0}) {
        SCOPED_TRACE(lagMs);
        FrameLogData log;
        log.valid = true;
        for (int i = 0; i <= 100 * 60; ++i) {
            LoggedFrame f;
            f.shownNs = static_cast<int64_t>(zero + i * 1e9 / 60.0);
            f.tenths = f.clockTenths = i / 6.0;
            f.heardFrame = std::max<int64_t>(-1, std::llround((i / 60.0 - lagMs / 1000.0) * kLiveRate));
            log.frames.push_back(f);
        }
        RecordingClock clock;
        clock.valid = true;
        clock.frameZeroNs = zero + static_cast<double>(begin) * 1e9 / kLiveRate + lagMs * 1e6;
        for (const LogReading reading : {LogReading::PictureClock, LogReading::HeardFrame}) {
            const Alignment a = AlignBurstsByLog(plan, recording, clock, log, reading);
            ASSERT_TRUE(a.found);
            if (reading == LogReading::PictureClock && lagMs > 750.0) {
                EXPECT_GT(std::abs(a.offset + begin), kLiveRate);
            } else {
                // The onset is where the tone passes half its peak, 3 frames in.
                EXPECT_GE(a.offset, -begin);
                EXPECT_LE(a.offset, -begin + 4);
            }
        }
    }
}
