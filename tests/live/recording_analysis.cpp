#include "recording_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

namespace {
int64_t Frames(std::span<const int16_t> pcm)
{
    return static_cast<int64_t>(pcm.size() / 2);
}

// Digital silence as a server writes it for missing audio, with room for
// dither of one or two steps.
constexpr int kSilence = 2;
// Sound, in a reference: above about -54 dB of full scale.
constexpr int kSound = 64;
} // namespace

int64_t FirstSound(std::span<const int16_t> pcm, int threshold, int64_t from)
{
    for (int64_t i = std::max<int64_t>(from, 0) * 2; i < static_cast<int64_t>(pcm.size()); ++i)
        if (std::abs(static_cast<int>(pcm[static_cast<size_t>(i)])) > threshold)
            return i / 2;
    return -1;
}

double CorrelationAt(std::span<const int16_t> reference, std::span<const int16_t> recording, int64_t offset,
                     int64_t first, int64_t count)
{
    double cross = 0.0;
    double energyReference = 0.0;
    double energyRecording = 0.0;
    const int64_t recordingFrames = Frames(recording);
    const int64_t end = std::min(first + count, Frames(reference));
    for (int64_t f = std::max<int64_t>(first, 0); f < end; ++f) {
        const int64_t g = f + offset;
        for (int c = 0; c < 2; ++c) {
            const double a = reference[static_cast<size_t>(2 * f + c)];
            const double b = g >= 0 && g < recordingFrames ? recording[static_cast<size_t>(2 * g + c)] : 0.0;
            cross += a * b;
            energyReference += a * a;
            energyRecording += b * b;
        }
    }
    // Below an average of about -54 dB the reference counts as silent.
    const double samples = 2.0 * static_cast<double>(std::max<int64_t>(end - first, 1));
    if (energyReference < samples * kSound * kSound)
        return std::numeric_limits<double>::quiet_NaN();
    if (energyRecording == 0.0)
        return 0.0;
    return cross / std::sqrt(energyReference * energyRecording);
}

Alignment SettleAlignment(std::span<const int16_t> reference, std::span<const int16_t> recording, int64_t rough,
                          int64_t searchFrames, int64_t judgedStart)
{
    Alignment result;
    double best = -2.0;
    for (int64_t lag = -searchFrames; lag <= searchFrames; ++lag) {
        const double c = CorrelationAt(reference, recording, rough + lag, judgedStart, kLiveRate);
        if (!std::isnan(c) && c > best) {
            best = c;
            result.offset = rough + lag;
        }
    }
    result.found = best > -2.0;
    result.correlation = best;
    return result;
}

Alignment AlignRecording(std::span<const int16_t> reference, std::span<const int16_t> recording,
                         int64_t searchFrames, int64_t from)
{
    const int64_t referenceStart = FirstSound(reference, kSound);
    const int64_t recordingStart = FirstSound(recording, kSound);
    const int64_t judgedStart = FirstSound(reference, kSound, from);
    if (referenceStart < 0 || recordingStart < 0 || judgedStart < 0)
        return {};
    const Alignment byFirstSounds =
        SettleAlignment(reference, recording, recordingStart - referenceStart, searchFrames, judgedStart);
    // A recording that sounds from its first 10 ms began within the sound (a
    // monitor streams once a stream has joined its sink: seen 130 to 145 ms
    // late under Wine), so its first sound says nothing. Where that does not
    // line up, 50 ms of its waveform a quarter second in is looked for in the
    // sound's first second and a quarter (loop-based music repeats its
    // loudness, not its waveform), and the frame is settled from there.
    if (recordingStart >= kTenMillisecondFrames || byFirstSounds.correlation >= 0.9)
        return byFirstSounds;
    constexpr int64_t kProbeAt = kLiveRate / 4;
    constexpr int64_t kProbeFrames = kLiveRate / 20;
    double best = -2.0;
    int64_t missed = 0;
    for (int64_t late = 0; late <= kLiveRate; ++late) {
        const double c = CorrelationAt(reference, recording, -late, kProbeAt + late, kProbeFrames);
        if (!std::isnan(c) && c > best) {
            best = c;
            missed = late;
        }
    }
    const Alignment byWaveform =
        SettleAlignment(reference, recording, -missed, kTenMillisecondFrames, judgedStart);
    return byWaveform.found && byWaveform.correlation > byFirstSounds.correlation ? byWaveform : byFirstSounds;
}

std::vector<double> WindowCorrelations(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                       int64_t offset, int64_t windowFrames, int64_t first)
{
    std::vector<double> result;
    for (int64_t at = std::max<int64_t>(first, 0); at + windowFrames <= Frames(reference); at += windowFrames)
        result.push_back(CorrelationAt(reference, recording, offset, at, windowFrames));
    return result;
}

namespace {
// Runs of at least minimum frames in which every sample is within `level` of zero.
std::vector<Dropout> SilentRuns(std::span<const int16_t> pcm, int64_t begin, int64_t end, int level,
                                int64_t minimum)
{
    std::vector<Dropout> runs;
    auto silent = [&](int64_t g) {
        return std::abs(static_cast<int>(pcm[static_cast<size_t>(2 * g)])) <= level &&
               std::abs(static_cast<int>(pcm[static_cast<size_t>(2 * g + 1)])) <= level;
    };
    int64_t g = std::max<int64_t>(begin, 0);
    end = std::min(end, Frames(pcm));
    while (g < end) {
        if (!silent(g)) {
            ++g;
            continue;
        }
        const int64_t start = g;
        while (g < end && silent(g))
            ++g;
        if (g - start >= minimum)
            runs.push_back({start, g - start});
    }
    return runs;
}
} // namespace

std::vector<Dropout> FindDropouts(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                  int64_t offset)
{
    const int64_t referenceFrames = Frames(reference);
    const std::vector<Dropout> natural =
        SilentRuns(reference, 0, referenceFrames, kSound, kShortestDropoutFrames);
    std::vector<Dropout> result;
    for (const Dropout &run :
         SilentRuns(recording, offset, offset + referenceFrames, kSilence, kShortestDropoutFrames)) {
        // The soundtrack's own pauses are recorded as silence too; after a
        // loss they come a little later than the first alignment says. A
        // silence no more than 10 ms longer than a pause within a second of
        // its place is that pause.
        const int64_t at = run.recordingFrame - offset;
        const bool pause = std::any_of(natural.begin(), natural.end(), [&](const Dropout &p) {
            return p.recordingFrame < at + run.frames + kLiveRate &&
                   p.recordingFrame + p.frames > at - kLiveRate &&
                   p.frames >= run.frames - kTenMillisecondFrames;
        });
        if (!pause)
            result.push_back(run);
    }
    return result;
}

bool MissedAsTheStreamJoined(const Dropout &silence, int64_t offset)
{
    return silence.recordingFrame <= offset && silence.recordingFrame + silence.frames <= offset + kJoiningFrames;
}

std::vector<OffsetStep> FindOffsetSteps(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                        int64_t offset, int64_t windowFrames, int64_t first)
{
    // A stretch matches above this; a loss inside one drags it below.
    constexpr double kMatch = 0.9;
    // A window that no longer matches is looked at in pieces this long, each
    // aligned on its own, so that losses close together (a stall of the
    // machine brings several) are each placed, and none before the last one.
    constexpr int64_t kPartFrames = kLiveRate / 4;
    constexpr int64_t kSearchFrames = kLiveRate * 3 / 20; // 150 ms either way
    constexpr int64_t kPieceFrames = kLiveRate / 20;
    constexpr size_t kMostSteps = 12;
    // Each search costs about as much as judging the whole play once.
    constexpr int kMostSearches = 60;
    constexpr int64_t kSmallestStepFrames = kLiveRate / 1000;
    std::vector<OffsetStep> steps;
    int64_t current = offset;
    int searches = 0;
    // Where the sound was last known to be heard at `current`: a move lies after it.
    int64_t heldFrom = std::max<int64_t>(first, 0);
    for (int64_t at = heldFrom; at + windowFrames <= Frames(reference) && steps.size() < kMostSteps &&
                                searches < kMostSearches;
         at += windowFrames) {
        const double here = CorrelationAt(reference, recording, current, at, windowFrames);
        if (std::isnan(here) || here >= kMatch) {
            heldFrom = std::max(heldFrom, at);
            continue;
        }
        for (int64_t part = at; part + kPartFrames <= at + windowFrames && steps.size() < kMostSteps &&
                                searches < kMostSearches;
             part += kPartFrames) {
            const double still = CorrelationAt(reference, recording, current, part, kPartFrames);
            if (std::isnan(still))
                continue;
            if (still >= kMatch) {
                heldFrom = part;
                continue;
            }
            ++searches;
            int64_t moved = current;
            double best = -2.0;
            for (int64_t lag = -kSearchFrames; lag <= kSearchFrames; ++lag) {
                const double c = CorrelationAt(reference, recording, current + lag, part, kPartFrames);
                if (c > best) {
                    best = c;
                    moved = current + lag;
                }
            }
            // A part that holds the move itself matches neither offset; a
            // frame or two is the resamplers' wander, not a loss.
            if (best < kMatch || std::abs(moved - current) < kSmallestStepFrames)
                continue;
            // The first short piece since the sound was last heard at the old
            // offset that matches the new one better is where the move lies.
            int64_t from = heldFrom;
            while (from + kPieceFrames < part + kPartFrames) {
                const double before = CorrelationAt(reference, recording, current, from, kPieceFrames);
                const double after = CorrelationAt(reference, recording, moved, from, kPieceFrames);
                if (!std::isnan(before) && after > before)
                    break;
                from += kPieceFrames;
            }
            steps.push_back({from, moved - current});
            current = moved;
            heldFrom = part;
        }
    }
    return steps;
}

std::vector<double> WindowCorrelationsFollowing(std::span<const int16_t> reference, std::span<const int16_t> recording,
                                                int64_t offset, int64_t windowFrames, int64_t first,
                                                std::span<const OffsetStep> moves)
{
    constexpr int64_t kAroundMove = kLiveRate / 10;
    constexpr int64_t kShortestPart = kLiveRate / 4;
    std::vector<double> result;
    size_t next = 0; // the first move not yet followed
    for (int64_t at = std::max<int64_t>(first, 0); at + windowFrames <= Frames(reference); at += windowFrames) {
        const int64_t end = at + windowFrames;
        double worst = std::numeric_limits<double>::quiet_NaN();
        int64_t from = at;
        auto judge = [&](int64_t partEnd) {
            if (partEnd - from < kShortestPart)
                return;
            const double c = CorrelationAt(reference, recording, offset, from, partEnd - from);
            if (!std::isnan(c) && !(c >= worst))
                worst = c;
        };
        for (; next < moves.size() && moves[next].referenceFrame < end; ++next) {
            judge(std::min(moves[next].referenceFrame - kAroundMove, end));
            offset += moves[next].frames;
            from = std::max(from, moves[next].referenceFrame + kAroundMove);
        }
        judge(end);
        result.push_back(worst);
    }
    return result;
}

BurstPlan PresentationBursts()
{
    BurstPlan plan;
    plan.frequency = 30.0 * kLiveRate / 1024.0;
    plan.amplitude = 0.7;
    plan.burstFrames = kLiveRate / 5;
    plan.totalFrames = int64_t{226} * kLiveRate;
    int index = 0;
    auto add = [&](double seconds) {
        // A different phase against the frame cycle each time: 1.7 ms steps through 1/60 s.
        const double shift = std::fmod(0.0017 * index++, 1.0 / 60.0);
        plan.starts.push_back(static_cast<int64_t>(std::llround((seconds + shift) * kLiveRate)));
    };
    for (double s = 0.5; s < 13.5; s += 0.7)
        add(s);
    for (double s = 15.0; s < 224.0; s += 1.5)
        add(s);
    return plan;
}

std::vector<int16_t> RenderBursts(const BurstPlan &plan)
{
    std::vector<int16_t> pcm(static_cast<size_t>(plan.totalFrames) * 2, 0);
    for (const int64_t start : plan.starts)
        for (int64_t i = 0; i < plan.burstFrames && start + i < plan.totalFrames; ++i) {
            const double phase = 2.0 * std::numbers::pi * plan.frequency * static_cast<double>(i) / kLiveRate;
            const auto value = static_cast<int16_t>(std::lround(32767.0 * plan.amplitude * std::sin(phase)));
            pcm[static_cast<size_t>(2 * (start + i))] = value;
            pcm[static_cast<size_t>(2 * (start + i) + 1)] = value;
        }
    return pcm;
}

std::vector<int64_t> FindBurstOnsets(const BurstPlan &plan, std::span<const int16_t> recording,
                                     int64_t offset)
{
    std::vector<int64_t> onsets;
    // Half the burst's peak: a sine starting at phase 0 passes it within a
    // twelfth of its period, so the onset is found to a fraction of a millisecond.
    const int threshold = static_cast<int>(32767.0 * plan.amplitude * 0.5);
    const int64_t search = kLiveRate / 4;
    for (const int64_t start : plan.starts) {
        const int64_t from = start + offset - search;
        const int64_t found = FirstSound(recording, threshold, std::max<int64_t>(from, 0));
        onsets.push_back(found >= 0 && found <= start + offset + search ? found : -1);
    }
    return onsets;
}

namespace {
double Median(std::vector<double> &values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}
} // namespace

RecordingClock ReadRecordingClock(const std::string &stampsPath)
{
    RecordingClock clock;
    std::ifstream in(stampsPath);
    // Each note's estimate of when frame 0 was captured, at the nominal rate,
    // grouped by the second of the recording the note falls in.
    std::map<int64_t, std::vector<double>> bySecond;
    std::vector<std::pair<double, double>> notes; // frame, estimate
    double frames = 0;
    double ns = 0;
    double latencyUs = 0;
    while (in >> frames >> ns >> latencyUs) {
        const double estimate = ns - latencyUs * 1000.0 - frames * 1e9 / kLiveRate;
        bySecond[static_cast<int64_t>(frames / kLiveRate)].push_back(estimate);
        notes.emplace_back(frames, estimate);
    }
    if (notes.empty())
        return clock;
    // The median of each second stands for it (a late reader only delays a
    // note); a second without notes takes its neighbour's.
    const size_t seconds = static_cast<size_t>(bySecond.rbegin()->first + 1);
    std::vector<double> secondNs(seconds, 0.0);
    for (auto &[second, estimates] : bySecond)
        secondNs[static_cast<size_t>(second)] = Median(estimates);
    for (size_t i = 1; i < seconds; ++i)
        if (!bySecond.count(static_cast<int64_t>(i)))
            secondNs[i] = secondNs[i - 1];
    auto x = [](size_t second) { return (static_cast<double>(second) + 0.5) * kLiveRate; };
    // Where the estimates jump (the sink lost time, or the recorder's latency
    // reports wavered): the three seconds after a boundary against the three
    // before. A sink's own rate moves them by well under a millisecond there.
    auto medianOf = [&](size_t from, size_t to) {
        std::vector<double> some(secondNs.begin() + static_cast<ptrdiff_t>(from),
                                 secondNs.begin() + static_cast<ptrdiff_t>(to));
        return Median(some);
    };
    constexpr double kJumpNs = 3e6;
    std::vector<bool> jumpBefore(seconds + 1, false);
    for (size_t i = 1; i < seconds; ++i)
        jumpBefore[i] = std::fabs(medianOf(i, std::min(i + 3, seconds)) - medianOf(i >= 3 ? i - 3 : 0, i)) > kJumpNs;
    // The line: the median of the slopes between seconds 5 to 30 s apart with
    // no jump between them, and the median intercept at that slope; a second
    // that went astray (the recorder's first, before the sink ran) cannot tilt it.
    std::vector<double> slopes;
    for (size_t a = 0; a < seconds; ++a) {
        bool jumped = false;
        for (size_t b = a + 1; b < seconds && b <= a + 30 && !jumped; ++b) {
            jumped = jumpBefore[b];
            if (!jumped && b >= a + 5)
                slopes.push_back((secondNs[b] - secondNs[a]) / (x(b) - x(a)));
        }
    }
    if (slopes.empty()) // short, or jumping all along: every pair
        for (size_t a = 0; a < seconds; ++a)
            for (size_t b = a + 1; b < seconds; ++b)
                slopes.push_back((secondNs[b] - secondNs[a]) / (x(b) - x(a)));
    const double slope = slopes.empty() ? 0.0 : Median(slopes);
    std::vector<double> intercepts;
    for (size_t i = 0; i < seconds; ++i)
        intercepts.push_back(secondNs[i] - slope * x(i));
    clock.valid = true;
    clock.frameZeroNs = Median(intercepts);
    clock.nsPerFrame = 1e9 / kLiveRate + slope;
    // Each second's level against the line: the median of the five seconds
    // around it (a lone stray second is outvoted, a step is kept sharp), never
    // below any of the 20 seconds before. A sink can lose time but not gain
    // it; a level that dips for a few seconds is the recorder's latency
    // reports wavering (seen at the start on PipeWire).
    std::vector<double> level(seconds);
    for (size_t i = 0; i < seconds; ++i)
        level[i] = secondNs[i] - (clock.frameZeroNs + slope * x(i));
    clock.levelNs.resize(seconds);
    for (size_t i = 0; i < seconds; ++i) {
        std::vector<double> around(level.begin() + static_cast<ptrdiff_t>(i >= 2 ? i - 2 : 0),
                                   level.begin() + static_cast<ptrdiff_t>(std::min(i + 3, seconds)));
        clock.levelNs[i] = Median(around);
    }
    const std::vector<double> smoothed = clock.levelNs;
    for (size_t i = 1; i < seconds; ++i)
        for (size_t j = i >= 20 ? i - 20 : 0; j < i; ++j)
            clock.levelNs[i] = std::max(clock.levelNs[i], smoothed[j]);
    constexpr double kStepNs = 3e6;
    for (size_t i = 1; i < seconds; ++i)
        if (clock.levelNs[i] - clock.levelNs[i - 1] > kStepNs)
            clock.steps.push_back({static_cast<double>(i), (clock.levelNs[i] - clock.levelNs[i - 1]) / 1e6});
    std::vector<double> residuals;
    residuals.reserve(notes.size());
    for (const auto &[frame, estimate] : notes)
        residuals.push_back(estimate - (clock.NsAt(frame) - frame * 1e9 / kLiveRate));
    std::sort(residuals.begin(), residuals.end());
    auto at = [&](double q) { return residuals[static_cast<size_t>(q * static_cast<double>(residuals.size() - 1))]; };
    clock.spreadMs = (at(0.9) - at(0.1)) / 1e6;
    return clock;
}

double RecordingClock::LevelAt(double frame) const
{
    if (levelNs.empty())
        return 0.0;
    // Each second's level holds for the whole second: a step is placed at the
    // second it shows in, not smeared over two.
    const double second = std::floor(frame / kLiveRate);
    const size_t index = static_cast<size_t>(std::clamp(second, 0.0, static_cast<double>(levelNs.size() - 1)));
    return levelNs[index];
}

double RecordingClock::FrameAt(double ns) const
{
    // The level moves by milliseconds where the frame moves by seconds: a few
    // rounds settle it.
    double frame = (ns - frameZeroNs) / nsPerFrame;
    for (int round = 0; round < 3; ++round)
        frame = (ns - frameZeroNs - LevelAt(frame)) / nsPerFrame;
    return frame;
}

bool RecordingClock::AfterStep(double frame, double seconds) const
{
    const double at = frame / kLiveRate;
    return std::any_of(steps.begin(), steps.end(), [&](const SinkTimeStep &step) {
        return at >= step.seconds - 1.0 && at < step.seconds + seconds;
    });
}

FrameLogData ReadFrameLog(const std::string &path)
{
    FrameLogData data;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (line.rfind("zero ", 0) == 0) {
            std::string word;
            double zero = 0;
            fields >> word >> zero;
            data.zeroNs = static_cast<int64_t>(zero);
            data.valid = true;
            continue;
        }
        LoggedFrame frame;
        if (!(fields >> frame.shownNs >> frame.tenths >> frame.heardFrame >> frame.spectrum4 >>
              frame.spectrum7 >> frame.spectrum25 >> frame.spectrum30 >> frame.clockTenths))
            continue;
        int64_t underruns = 0;
        int64_t underrunFrames = 0;
        if (fields >> underruns >> underrunFrames) {
            frame.underruns = underruns;
            frame.underrunFrames = underrunFrames;
        }
        data.frames.push_back(frame);
    }
    data.valid = data.valid && !data.frames.empty();
    return data;
}

double PictureNsAt(const FrameLogData &log, double tenths)
{
    const auto after = std::find_if(log.frames.begin(), log.frames.end(),
                                    [tenths](const LoggedFrame &f) { return f.clockTenths >= tenths; });
    if (after == log.frames.begin() || after == log.frames.end())
        return -1.0;
    const LoggedFrame &before = *(after - 1);
    const double span = after->clockTenths - before.clockTenths;
    const double part = span > 0.0 ? (tenths - before.clockTenths) / span : 0.0;
    return static_cast<double>(before.shownNs) + part * static_cast<double>(after->shownNs - before.shownNs);
}

double ClockTenthsAt(const FrameLogData &log, double ns)
{
    const auto after = std::find_if(log.frames.begin(), log.frames.end(),
                                    [ns](const LoggedFrame &f) { return static_cast<double>(f.shownNs) >= ns; });
    if (after == log.frames.begin() || after == log.frames.end())
        return -1.0;
    const LoggedFrame &before = *(after - 1);
    const double span = static_cast<double>(after->shownNs - before.shownNs);
    const double part = span > 0.0 ? (ns - static_cast<double>(before.shownNs)) / span : 0.0;
    return before.clockTenths + part * (after->clockTenths - before.clockTenths);
}

ClockPace PaceBetween(const FrameLogData &log, int64_t fromNs, int64_t toNs, int64_t windowNs)
{
    ClockPace pace;
    const auto &frames = log.frames;
    auto firstFrom = [&](int64_t ns, size_t start) {
        while (start < frames.size() && frames[start].shownNs < ns)
            ++start;
        return start;
    };
    size_t a = firstFrom(fromNs, 0);
    while (a < frames.size()) {
        const size_t b = firstFrom(frames[a].shownNs + windowNs, a + 1);
        if (b >= frames.size() || frames[b].shownNs > toNs + windowNs / 2)
            break;
        // Tenths of a second of clock over seconds of monotonic time.
        const double ratio = (frames[b].clockTenths - frames[a].clockTenths) / 10.0 /
                             (static_cast<double>(frames[b].shownNs - frames[a].shownNs) / 1e9);
        if (pace.windows == 0 || ratio < pace.min) {
            pace.min = ratio;
            pace.minAtNs = frames[a].shownNs;
        }
        if (pace.windows == 0 || ratio > pace.max) {
            pace.max = ratio;
            pace.maxAtNs = frames[a].shownNs;
        }
        ++pace.windows;
        a = b;
    }
    return pace;
}

namespace {
// Half a burst's peak: a sine passes it within a twelfth of its period.
int BurstThreshold(const BurstPlan &plan)
{
    return static_cast<int>(32767.0 * plan.amplitude * 0.5);
}
} // namespace

bool WholeBurstAt(const BurstPlan &plan, std::span<const int16_t> recording, int64_t onset)
{
    // The tone still sounds over 2 ms ending 3 ms before the burst's end: a
    // burst cut short by the sound coming back in its middle ends earlier.
    constexpr int64_t kLook = kLiveRate / 500;
    const int64_t end = onset + plan.burstFrames - kLiveRate * 3 / 1000;
    if (onset < 0 || end > Frames(recording))
        return false;
    const int64_t loud = FirstSound(recording.first(static_cast<size_t>(2 * end)), BurstThreshold(plan), end - kLook);
    return loud >= 0;
}

double PlanFrameAt(const FrameLogData &log, double ns, LogReading reading)
{
    if (reading == LogReading::PictureClock) {
        const double tenths = ClockTenthsAt(log, ns);
        return tenths < 0.0 ? -1.0 : tenths / 10.0 * kLiveRate;
    }
    const auto after = std::find_if(log.frames.begin(), log.frames.end(),
                                    [ns](const LoggedFrame &f) { return static_cast<double>(f.shownNs) >= ns; });
    if (after == log.frames.begin() || after == log.frames.end() || after->heardFrame < 0 ||
        (after - 1)->heardFrame < 0)
        return -1.0;
    const LoggedFrame &before = *(after - 1);
    const double span = static_cast<double>(after->shownNs - before.shownNs);
    const double part = span > 0.0 ? (ns - static_cast<double>(before.shownNs)) / span : 0.0;
    return static_cast<double>(before.heardFrame) + part * static_cast<double>(after->heardFrame - before.heardFrame);
}

Alignment AlignBurstsByLog(const BurstPlan &plan, std::span<const int16_t> recording, const RecordingClock &clock,
                           const FrameLogData &log, LogReading reading)
{
    Alignment result;
    for (int64_t onset = FirstSound(recording, BurstThreshold(plan)); onset >= 0;
         onset = FirstSound(recording, BurstThreshold(plan), onset + plan.burstFrames)) {
        if (!WholeBurstAt(plan, recording, onset))
            continue;
        const double planFrame = PlanFrameAt(log, clock.NsAt(static_cast<double>(onset)), reading);
        if (planFrame < 0.0 || plan.starts.empty())
            continue;
        const auto nearest = std::min_element(plan.starts.begin(), plan.starts.end(), [&](int64_t x, int64_t y) {
            return std::fabs(static_cast<double>(x) - planFrame) < std::fabs(static_cast<double>(y) - planFrame);
        });
        result.found = true;
        result.offset = onset - *nearest;
        return result;
    }
    return result;
}

std::vector<int16_t> ReadRawPcm(const std::string &path)
{
    std::vector<int16_t> pcm;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return pcm;
    int16_t buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, sizeof(int16_t), 8192, file)) > 0)
        pcm.insert(pcm.end(), buffer, buffer + got);
    std::fclose(file);
    pcm.resize(pcm.size() / 2 * 2);
    return pcm;
}
