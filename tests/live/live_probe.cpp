// The live rig's measuring tool: makes the timing soundtrack, records the
// sink monitor on the monotonic clock, plays a soundtrack through quillane's
// own sound module without any picture, and checks recordings against what
// was played. Each check prints its figures and exits 1 when a goal is missed.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "close_window.h"
#include "pulse_recorder.h"
#include "recording_analysis.h"
#include "screen_grab.h"
#include "sound/mp3_fixture.h"
#include "sound/pcm_decoder.h"
#include "sound/soundtrack.h"

namespace {
constexpr double kFrameMs = 1000.0 / 60.0; // one frame at 60 fps: the timing goal
constexpr double kWindowSeconds = 5.0;
constexpr double kMinimumCorrelation = 0.95;

double Ms(double frames)
{
    return frames * 1000.0 / kLiveRate;
}

int Usage()
{
    std::fprintf(stderr, "usage:\n"
                         "  live_probe burst-track OUT.mp3\n"
                         "  live_probe record DEVICE OUT.raw STAMPS.txt MAX_SECONDS\n"
                         "  live_probe play FILE.mp3 SECONDS\n"
                         "  live_probe check-sound REFERENCE.mp3 RECORDING.raw [--whole] [--edges SECONDS]\n"
                         "  live_probe check-sync RECORDING.raw STAMPS.txt FRAME_LOG [--whole]\n"
                         "  live_probe close-window TITLE\n"
                         "  live_probe check-bars [GRAB.ppm]\n");
    return 2;
}

int BurstTrack(const std::string &path)
{
    const std::vector<int16_t> pcm = RenderBursts(PresentationBursts());
    if (!WriteMp3(path, pcm, kLiveRate, 2)) {
        std::fprintf(stderr, "burst-track: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

// The sound module alone, as the presentation starts it, with nothing drawn:
// tells the sound path's own behaviour apart from the renderer's load.
int Play(const std::string &path, double seconds)
{
    Soundtrack sound;
    sound.SoundInit(nullptr);
    sound.SoundLoad(path.c_str());
    sound.SoundPlay(0.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 0;
}

// edgeSeconds > 0: the sound's first and last stretch of that length are not
// judged (the start and the closing of a sound path that gives its thread no
// priority, as Wine's). Dropouts there are listed apart; the offset is the one
// the sound is heard at after the start, as a loss there delays all the rest;
// the correlation windows lie between the two stretches.
int CheckSound(const std::string &referencePath, const std::string &recordingPath, bool whole, double edgeSeconds)
{
    std::vector<int16_t> reference;
    if (!DecodeMp3File(referencePath.c_str(), reference)) {
        std::fprintf(stderr, "check-sound: cannot decode %s\n", referencePath.c_str());
        return 1;
    }
    const std::vector<int16_t> recording = ReadRawPcm(recordingPath);
    const int64_t edgeFrames = static_cast<int64_t>(std::max(edgeSeconds, 0.0) * kLiveRate);
    Alignment alignment = AlignRecording(reference, recording);
    if (!alignment.found) {
        std::printf("sound: FAIL: no sound recorded\n");
        return 1;
    }
    if (edgeFrames > 0) {
        const Alignment afterStart = AlignRecording(reference, recording, 2205, edgeFrames);
        if (afterStart.found)
            alignment = afterStart;
    }
    const int64_t referenceFrames = static_cast<int64_t>(reference.size() / 2);
    // Where sound ends, in the recording and in the soundtrack (whose fade
    // falls to the last bits before its end): a run ended early stops there,
    // and the silence recorded after it is no loss.
    const auto lastSound = [](const std::vector<int16_t> &pcm, int64_t first) {
        int64_t last = static_cast<int64_t>(pcm.size() / 2) - 1;
        while (last > first && std::abs(pcm[static_cast<size_t>(2 * last)]) <= 2 &&
               std::abs(pcm[static_cast<size_t>(2 * last + 1)]) <= 2)
            --last;
        return last;
    };
    const int64_t heardFrames =
        std::min(referenceFrames, lastSound(recording, alignment.offset) + 1 - alignment.offset);
    const int64_t soundFrames = lastSound(reference, 0) + 1;
    // A run that ended early is judged on what it played; the whole run must
    // have played nearly to the soundtrack's end (the picture ends at 225 s).
    const int64_t checkedFrames = whole ? referenceFrames : heardFrames;
    std::vector<int16_t> played(reference.begin(),
                                reference.begin() + 2 * std::max<int64_t>(checkedFrames, 0));

    std::vector<Dropout> dropouts = FindDropouts(played, recording, alignment.offset);
    const auto joining = [&](const Dropout &d) { return MissedAsTheStreamJoined(d, alignment.offset); };
    for (const Dropout &d : dropouts)
        if (joining(d))
            std::printf("sound: the recording missed the sound's first %.1f ms (the monitor had sent the sink's "
                        "silence before the stream joined it; not judged)\n",
                        Ms(d.frames));
    std::erase_if(dropouts, joining);
    const auto atEdge = [&](const Dropout &d) {
        const int64_t at = d.recordingFrame - alignment.offset;
        return at < edgeFrames || at + d.frames > heardFrames - edgeFrames;
    };
    for (const Dropout &d : dropouts)
        if (edgeFrames > 0 && atEdge(d))
            std::printf("sound: not judged, within %.1f s of the sound's start or end: %.2f s:%.0f ms\n",
                        edgeSeconds, Ms(d.recordingFrame - alignment.offset) / 1000.0, Ms(d.frames));
    if (edgeFrames > 0)
        std::erase_if(dropouts, atEdge);
    int64_t lostFrames = 0;
    for (const Dropout &d : dropouts)
        lostFrames += d.frames;
    const std::span<const int16_t> beforeEnd =
        std::span<const int16_t>(played).first(2 * static_cast<size_t>(std::max<int64_t>(checkedFrames - edgeFrames, 0)));
    const auto windowFrames = static_cast<int64_t>(kWindowSeconds * kLiveRate);
    // Sound that comes earlier from some place on was not lost on its way
    // out: a server plays every frame it is given, so the recorder lost
    // those. The rest is judged at the offset it is heard at. Sound that
    // comes later is a loss the server filled, which the windows show.
    const std::vector<OffsetStep> steps =
        FindOffsetSteps(beforeEnd, recording, alignment.offset, windowFrames, edgeFrames);
    std::vector<OffsetStep> recorderLosses;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(recorderLosses),
                 [](const OffsetStep &step) { return step.frames < 0; });
    const std::vector<double> windows = WindowCorrelationsFollowing(beforeEnd, recording, alignment.offset,
                                                                    windowFrames, edgeFrames, recorderLosses);
    int64_t recorderLostFrames = 0;
    for (const OffsetStep &step : recorderLosses)
        recorderLostFrames -= step.frames;
    double worst = 1.0;
    size_t worstIndex = 0;
    size_t judged = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (std::isnan(windows[i]))
            continue;
        ++judged;
        if (windows[i] < worst) {
            worst = windows[i];
            worstIndex = i;
        }
    }
    std::printf("sound: %.1f s heard of %.1f s, first sound %.1f ms into the recording\n",
                Ms(heardFrames + recorderLostFrames) / 1000.0, Ms(referenceFrames) / 1000.0, Ms(alignment.offset));
    std::printf("sound: dropouts %zu (%.0f ms lost)", dropouts.size(), Ms(lostFrames));
    for (size_t i = 0; i < dropouts.size() && i < 12; ++i)
        std::printf("%s%.2f s:%.0f ms", i == 0 ? ": " : ", ",
                    Ms(dropouts[i].recordingFrame - alignment.offset) / 1000.0, Ms(dropouts[i].frames));
    std::printf("\nsound: worst correlation at the offset heard %.4f (window %zu of %zu, %.0f s each)\n",
                worst, worstIndex, judged, kWindowSeconds);
    for (const OffsetStep &step : steps)
        if (step.frames < 0)
            std::printf("sound: the recording lost %.1f ms at %.2f s (the recorder's loss; judged at the new "
                        "offset from there)\n",
                        Ms(-step.frames), Ms(step.referenceFrame) / 1000.0);
        else
            std::printf("sound: heard %.1f ms later from %.2f s on\n", Ms(step.frames),
                        Ms(step.referenceFrame) / 1000.0);
    // The presentation ends at 225 s, where the soundtrack's sound has ended.
    const bool complete = !whole || heardFrames + recorderLostFrames >= soundFrames - kLiveRate / 10;
    const bool pass = complete && dropouts.empty() && judged > 0 && worst >= kMinimumCorrelation;
    if (!complete)
        std::printf("sound: FAIL: the recording stops %.1f s before the soundtrack's sound ends\n",
                    Ms(soundFrames - heardFrames - recorderLostFrames) / 1000.0);
    std::printf("sound: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

struct Spread {
    double min = 0, median = 0, max = 0, p95abs = 0;
};
Spread SpreadOf(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    s.median = v[v.size() / 2];
    std::vector<double> a(v.size());
    std::transform(v.begin(), v.end(), a.begin(), [](double x) { return std::fabs(x); });
    std::sort(a.begin(), a.end());
    s.p95abs = a[static_cast<size_t>(0.95 * static_cast<double>(a.size() - 1))];
    return s;
}

int CheckSync(const std::string &recordingPath, const std::string &stampsPath,
              const std::string &frameLogPath, bool whole)
{
    const BurstPlan plan = PresentationBursts();
    const std::vector<int16_t> reference = RenderBursts(plan);
    const std::vector<int16_t> recording = ReadRawPcm(recordingPath);
    const RecordingClock clock = ReadRecordingClock(stampsPath);
    const FrameLogData log = ReadFrameLog(frameLogPath);
    const Alignment alignment = AlignRecording(reference, recording);
    if (!alignment.found || !clock.valid || !log.valid) {
        std::printf("sync: FAIL: %s\n", !alignment.found ? "no burst recorded"
                                        : !clock.valid   ? "the recorder noted no times"
                                                         : "the frame log is empty");
        return 1;
    }
    const std::vector<int64_t> onsets = FindBurstOnsets(plan, recording, alignment.offset);
    const double lastTenths = log.frames.back().tenths;

    // The clock: the picture shows the soundtrack's instant tau when the clock
    // reads tau; the sound of tau is heard when the burst starting there
    // reaches the sink.
    std::vector<double> clockOffsets;
    std::vector<double> clockTimes;
    // The logo's jump: the first frame after a burst is heard in which the
    // logo (spectrum entry 30) has risen by half the burst, while the logo reads it.
    std::vector<double> jumps;
    size_t missing = 0;
    // Where the sink lost time (its server stalled), the sound moved on at
    // once and the clock can only follow: offsets up to the loss are expected
    // until it has caught up, which it does within a frame in four seconds.
    // The logo's jump is judged all the same.
    constexpr double kCatchUpSeconds = 5.0;
    std::vector<double> catchingUp;
    for (size_t i = 0; i < plan.starts.size(); ++i) {
        const double tau = static_cast<double>(plan.starts[i]) / kLiveRate;
        if (tau * 10.0 > lastTenths - 2.0)
            break;
        if (onsets[i] < 0) {
            ++missing;
            continue;
        }
        const double heardNs = clock.NsAt(static_cast<double>(onsets[i]));
        const double pictureNs = PictureNsAt(log, tau * 10.0);
        if (pictureNs < 0.0)
            continue;
        if (clock.AfterStep(static_cast<double>(onsets[i]), kCatchUpSeconds)) {
            catchingUp.push_back((pictureNs - heardNs) / 1e6);
        } else {
            clockOffsets.push_back((pictureNs - heardNs) / 1e6);
            clockTimes.push_back(tau);
        }
        if (std::getenv("QUILLANE_LIVE_DUMP"))
            std::printf("dump: burst %.2f s clock offset %+.1f ms\n", tau, (pictureNs - heardNs) / 1e6);
        if (tau >= 13.8)
            continue; // the logo reads entry 30 until 14 s
        for (const LoggedFrame &f : log.frames) {
            if (static_cast<double>(f.shownNs) < heardNs - 0.3e9)
                continue;
            if (static_cast<double>(f.shownNs) > heardNs + 0.3e9)
                break;
            if (f.spectrum30 >= 0.5f * static_cast<float>(plan.amplitude)) {
                jumps.push_back((static_cast<double>(f.shownNs) - heardNs) / 1e6);
                break;
            }
        }
    }

    // What the scenes read is what is heard: the frame the program took as
    // heard against the frame the sink was playing at that moment, placed by
    // the nearest burst so that a lost stretch cannot skew the comparison.
    std::vector<double> heardErrors;
    for (const LoggedFrame &f : log.frames) {
        if (f.heardFrame < 0)
            continue;
        const double recordingFrame = clock.FrameAt(static_cast<double>(f.shownNs));
        if (clock.AfterStep(recordingFrame, kCatchUpSeconds))
            continue;
        size_t nearest = 0;
        double distance = 1e300;
        for (size_t i = 0; i < onsets.size(); ++i)
            if (onsets[i] >= 0 && std::fabs(static_cast<double>(onsets[i]) - recordingFrame) < distance) {
                distance = std::fabs(static_cast<double>(onsets[i]) - recordingFrame);
                nearest = i;
            }
        const double truth = recordingFrame - static_cast<double>(onsets[nearest] - plan.starts[nearest]);
        heardErrors.push_back(Ms(static_cast<double>(f.heardFrame) - truth));
        if (std::getenv("QUILLANE_LIVE_DUMP") && heardErrors.size() % 50 == 0)
            std::printf("dump: %.2f s heard error %+.1f ms\n", f.tenths / 10.0, heardErrors.back());
    }

    const Spread offsets = SpreadOf(clockOffsets);
    double drift = 0.0;
    if (clockOffsets.size() >= 10) {
        // Mean of the last five against the first five.
        double first = 0, last = 0;
        for (size_t i = 0; i < 5; ++i) {
            first += clockOffsets[i] / 5.0;
            last += clockOffsets[clockOffsets.size() - 1 - i] / 5.0;
        }
        drift = last - first;
    }
    const Spread jump = SpreadOf(jumps);
    const Spread heard = SpreadOf(heardErrors);
    std::printf("sync: recording clock spread %.2f ms, the sink %+.1f ppm against the monotonic clock; "
                "%zu frames logged over %.1f s\n",
                clock.spreadMs, clock.SinkPpm(), log.frames.size(), lastTenths / 10.0);
    if (!clock.steps.empty()) {
        double lost = 0.0;
        std::printf("sync: the sink lost time in %zu steps:", clock.steps.size());
        for (size_t i = 0; i < clock.steps.size(); ++i) {
            lost += clock.steps[i].ms;
            if (i < 12)
                std::printf("%s %.0f s %+.1f ms", i == 0 ? "" : ",", clock.steps[i].seconds, clock.steps[i].ms);
        }
        const Spread late = SpreadOf(catchingUp);
        std::printf("; %+.1f ms in all. %zu bursts within %.0f s after a step are not judged: clock offset "
                    "min %+.1f ms, max %+.1f ms\n",
                    lost, catchingUp.size(), kCatchUpSeconds, late.min, late.max);
    }
    std::printf(
        "sync: picture clock vs sound, %zu bursts over %.0f s: min %+.1f ms, median %+.1f ms, max %+.1f ms; "
        "drift %+.1f ms; %zu bursts not found\n",
        clockOffsets.size(), clockTimes.empty() ? 0.0 : clockTimes.back() - clockTimes.front(), offsets.min,
        offsets.median, offsets.max, drift, missing);
    std::printf(
        "sync: logo jump after its burst is heard, %zu bursts: min %+.1f ms, median %+.1f ms, max %+.1f ms\n",
        jumps.size(), jump.min, jump.median, jump.max);
    std::printf(
        "sync: frame taken as heard vs frame heard, %zu frames: median %+.1f ms, 95%% within %.1f ms, "
        "extremes %+.1f / %+.1f ms\n",
        heardErrors.size(), heard.median, heard.p95abs, heard.min, heard.max);

    const bool enough = !jumps.empty() && (!whole || (clockTimes.size() > 100 && missing == 0));
    const bool pass = enough && std::fabs(offsets.min) <= kFrameMs && std::fabs(offsets.max) <= kFrameMs &&
                      std::fabs(drift) <= kFrameMs && std::fabs(jump.min) <= kFrameMs &&
                      std::fabs(jump.max) <= kFrameMs && heard.p95abs <= kFrameMs;
    std::printf("sync: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
// The screen as it shows now against a 4:3 picture kept at its full height:
// exit 0 with black bars and a picture that reaches its sides, 1 when the
// bars are lit, 3 when the bars are black but the picture does not fill its
// place (yet: a dark moment of a scene, or no picture at all).
int CheckBars(const std::string &grabPath)
{
    ScreenGrab grab;
    if (!GrabScreen(grab)) {
        std::printf("bars: FAIL: no screen to grab\n");
        return 1;
    }
    if (!grabPath.empty() && !WritePpm(grab, grabPath))
        std::fprintf(stderr, "check-bars: cannot write %s\n", grabPath.c_str());
    const BarsVerdict v = JudgeBars(grab);
    std::printf("bars: screen %dx%d, picture columns %d-%d; %lld lit pixels in the bars; "
                "lit picture columns %d-%d\n",
                grab.width, grab.height, v.pictureLeft, v.pictureLeft + v.pictureWidth - 1,
                static_cast<long long>(v.litInBars), v.firstLitColumn, v.lastLitColumn);
    if (!v.barsBlack)
        return 1;
    return v.pictureFills ? 0 : 3;
}
} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string &command = args[0];
    const bool whole = std::find(args.begin(), args.end(), "--whole") != args.end();
    if (command == "burst-track" && args.size() == 2)
        return BurstTrack(args[1]);
    if (command == "record" && args.size() == 5)
        return RecordSource(args[1], args[2], args[3], std::atof(args[4].c_str()));
    if (command == "play" && args.size() == 3)
        return Play(args[1], std::atof(args[2].c_str()));
    if (command == "check-sound" && args.size() >= 3)
    {
        const auto edges = std::find(args.begin(), args.end(), "--edges");
        const bool edgesGiven = edges != args.end() && edges + 1 != args.end();
        return CheckSound(args[1], args[2], whole, edgesGiven ? std::atof(edges[1].c_str()) : 0.0);
    }
    if (command == "check-sync" && args.size() >= 4)
        return CheckSync(args[1], args[2], args[3], whole);
    if (command == "close-window" && args.size() == 2)
        return CloseWindow(args[1]);
    if (command == "check-bars" && args.size() <= 2)
        return CheckBars(args.size() == 2 ? args[1] : std::string());
    return Usage();
}
