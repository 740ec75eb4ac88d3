// The live rig's measuring tool: makes the timing soundtrack, records the
// sink monitor on the monotonic clock, plays a soundtrack through quillane's
// own sound module without any picture, and checks recordings against what
// was played. Each check prints its figures and exits 1 when a goal is missed.
#include <SDL.h>

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <span>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "check_parts.h"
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
                         "  live_probe check-parts REFERENCE.mp3 RECORDING.raw STAMPS.txt FRAME_LOG [--parts N] "
                         "[--pauses-silent]\n"
                         "  live_probe check-still SECONDS\n"
                         "  live_probe now\n"
                         "  live_probe watch-stalls OUT.txt MINIMUM_MS\n"
                         "  live_probe stall-machine MS\n"
                         "  live_probe check-restart RECORDING.raw STAMPS.txt FRAME_LOG KILL_NS RETURN_NS [--whole]\n"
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
    // Each burst judged out of a frame, with the moment it was heard (ns on
    // the recorder's clock), so that the rig can set it beside the machine's stalls.
    std::vector<std::string> outOfStep;
    const auto noteOutOfStep = [&](double heardNs, double ms, const char *what, double tau) {
        if (std::fabs(ms) <= kFrameMs)
            return;
        char line[160];
        std::snprintf(line, sizeof line, "sync: out of a frame at %.0f ns: %s %+.1f ms (burst at %.2f s)",
                      heardNs, what, ms, tau);
        outOfStep.emplace_back(line);
    };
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
            noteOutOfStep(heardNs, clockOffsets.back(), "picture clock vs sound", tau);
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
                noteOutOfStep(heardNs, jumps.back(), "logo jump", tau);
                break;
            }
        }
    }

    // What the scenes read is what is heard: the frame the program took as
    // heard against the frame the sink was playing at that moment, placed by
    // the nearest burst so that a lost stretch cannot skew the comparison.
    std::vector<double> heardErrors;
    struct WrongRun {
        double firstNs, lastNs;
        size_t frames;
    };
    std::vector<WrongRun> wrongRuns;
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
        // Frames taken as heard out of a frame, in runs half a second apart at most.
        if (std::fabs(heardErrors.back()) > kFrameMs) {
            const auto shown = static_cast<double>(f.shownNs);
            if (wrongRuns.empty() || shown - wrongRuns.back().lastNs > 0.5e9)
                wrongRuns.push_back({shown, shown, 0});
            wrongRuns.back().lastNs = shown;
            ++wrongRuns.back().frames;
        }
        if (std::getenv("QUILLANE_LIVE_DUMP") && heardErrors.size() % 50 == 0)
            std::printf("dump: %.2f s heard error %+.1f ms\n", f.tenths / 10.0, heardErrors.back());
    }

    const Spread offsets = SpreadOf(clockOffsets);
    double drift = 0.0;
    // Whether a burst the drift is taken from is itself out of a frame (and
    // so placed in time already).
    bool driftFromAWrongBurst = false;
    if (clockOffsets.size() >= 10) {
        // Mean of the last five against the first five.
        double first = 0, last = 0;
        for (size_t i = 0; i < 5; ++i) {
            const double early = clockOffsets[i], late = clockOffsets[clockOffsets.size() - 1 - i];
            first += early / 5.0;
            last += late / 5.0;
            driftFromAWrongBurst = driftFromAWrongBurst || std::fabs(early) > kFrameMs || std::fabs(late) > kFrameMs;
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
    for (const std::string &line : outOfStep)
        std::printf("%s\n", line.c_str());
    // What fails the play but belongs to no one moment.
    if (!enough)
        std::printf("sync: not placed in time: too few bursts judged\n");
    if (std::fabs(drift) > kFrameMs && !driftFromAWrongBurst)
        std::printf("sync: not placed in time: the drift\n");
    if (heard.p95abs > kFrameMs)
        for (const WrongRun &run : wrongRuns)
            std::printf("sync: out of a frame at %.0f ns: frames taken as heard, %zu over %.2f s\n", run.firstNs,
                        run.frames, (run.lastNs - run.firstNs) / 1e9);
    std::printf("sync: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
// The clock the recorder stamps with (see RecordSource): the rig notes its
// own moments on it.
int Now()
{
    const char *name = std::getenv("LIVE_PROBE_CLOCK");
    const clockid_t id = name && std::string(name) == "raw" ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC;
    timespec now{};
    clock_gettime(id, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return 0;
}

std::atomic<bool> stopWatching{false};

// The machine's own stalls, measured beside a play: a thread at a real-time
// priority above the program's sleeps 1 ms at a time, and every wake-up
// late by minimumMs or more is written as "start_ns late_ms" (on Now's
// clock), until SIGINT or SIGTERM. Such a stall can starve a sound server or a
// recorder as much as the program, so a loss within one is the machine's.
int WatchStalls(const std::string &path, double minimumMs)
{
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "watch-stalls: cannot write %s\n", path.c_str());
        return 1;
    }
    struct sigaction stopping{};
    stopping.sa_handler = [](int) { stopWatching.store(true); };
    sigaction(SIGINT, &stopping, nullptr);
    sigaction(SIGTERM, &stopping, nullptr);
    const char *name = std::getenv("LIVE_PROBE_CLOCK");
    const clockid_t id = name && std::string(name) == "raw" ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC;
    const auto ns = [id] {
        timespec now{};
        clock_gettime(id, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    };
    const auto minimumNs = static_cast<int64_t>(minimumMs * 1e6);
    std::mutex writing;
    std::atomic<int> unraised{0};
    // One watcher per processor: a stall of one processor alone (the host
    // taking one virtual CPU) is missed by a watcher that runs on the other.
    std::vector<std::thread> watchers;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned cpu = 0; cpu < processors; ++cpu)
        watchers.emplace_back([&, cpu] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            sched_setaffinity(0, sizeof only, &only);
            sched_param priority{};
            priority.sched_priority = 50;
            if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) != 0)
                unraised.store(errno);
            const timespec oneMs{0, 1000000};
            while (!stopWatching.load()) {
                const int64_t before = ns();
                nanosleep(&oneMs, nullptr);
                const int64_t late = ns() - before - 1000000;
                if (late >= minimumNs) {
                    std::lock_guard<std::mutex> held(writing);
                    std::fprintf(out, "%lld %.1f %u\n", static_cast<long long>(before), static_cast<double>(late) / 1e6,
                                 cpu);
                    std::fflush(out);
                }
            }
        });
    for (std::thread &watcher : watchers)
        watcher.join();
    if (unraised.load() != 0)
        std::fprintf(out, "# not at real-time priority: %s\n", std::strerror(unraised.load()));
    std::fclose(out);
    return 0;
}

// Stalls the whole machine for `ms`, as a hypervisor or a storm of
// interrupts does: a thread on each processor spins at a real-time priority
// above every other of the rig's. Each ends on its own clock, so nothing
// else needs to run for the stall to end (the kernel leaves others 5% of
// every second in any case).
int StallMachine(double ms)
{
    if (ms <= 0 || ms > 500) {
        std::fprintf(stderr, "stall-machine: 0 to 500 ms\n");
        return 2;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    std::vector<std::thread> spinners;
    std::atomic<int> unraised{0};
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned cpu = 0; cpu < processors; ++cpu)
        spinners.emplace_back([cpu, until, &unraised] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            sched_setaffinity(0, sizeof only, &only);
            sched_param priority{};
            priority.sched_priority = 90;
            if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
                unraised.fetch_add(1);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
    for (std::thread &spinner : spinners)
        spinner.join();
    if (unraised.load() > 0) {
        std::fprintf(stderr, "stall-machine: not at real-time priority: only a load, not a stall\n");
        return 1;
    }
    return 0;
}

// The sound server was killed at killNs and answered again at returnNs; the
// recording began after that. Judges the run's end, the clock's pace through
// the gap, how soon the sound was heard again and how close to the picture.
int CheckRestart(const std::string &recordingPath, const std::string &stampsPath, const std::string &frameLogPath,
                 int64_t killNs, int64_t returnNs, bool whole)
{
    constexpr double kPresentationSeconds = 225.0;
    constexpr double kEndSeconds = 1.0;
    constexpr double kPaceTolerance = 0.01;
    constexpr double kHeardWithinSeconds = 3.0;
    constexpr double kSyncMs = 50.0;
    // The clock is steered to the sound it hears again: the bursts of the
    // first seconds after the return are listed apart.
    constexpr double kSettleSeconds = 2.0;
    constexpr int kHeard = 64; // about -54 dB of full scale; the sink's silence is 0

    const BurstPlan plan = PresentationBursts();
    const std::vector<int16_t> recording = ReadRawPcm(recordingPath);
    const RecordingClock clock = ReadRecordingClock(stampsPath);
    const FrameLogData log = ReadFrameLog(frameLogPath);
    if (!log.valid) {
        std::printf("restart: FAIL: the frame log is empty\n");
        return 1;
    }
    std::vector<std::string> failures;
    auto secondsAfter = [](double ns, int64_t from) { return (ns - static_cast<double>(from)) / 1e9; };

    // 1. Where the run ended, on the monotonic clock and on its own.
    const LoggedFrame &last = log.frames.back();
    const double elapsed = static_cast<double>(last.shownNs - log.zeroNs) / 1e9;
    const double lastClock = last.clockTenths / 10.0;
    std::printf("restart: the last frame %.3f s after the clock's zero, the clock reading %.3f s there\n", elapsed,
                lastClock);
    if (whole && (std::fabs(elapsed - kPresentationSeconds) > kEndSeconds ||
                  std::fabs(lastClock - kPresentationSeconds) > kEndSeconds))
        failures.push_back("the run did not end at 225 s +- 1 s");
    if (std::fabs(lastClock - elapsed) > kEndSeconds)
        failures.push_back("the clock's reading at the end is more than 1 s off the time since its zero");
    if (last.underruns >= 0)
        std::printf("restart: the frame log counts %lld underruns, %.0f ms of silence\n",
                    static_cast<long long>(last.underruns), Ms(static_cast<double>(last.underrunFrames)));

    // 2. The clock's pace through the gap.
    const ClockPace pace = PaceBetween(log, killNs - 1'000'000'000, returnNs + 3'000'000'000, 500'000'000);
    std::printf("restart: the clock read %.3f s at the kill and %.3f s at the return (%.3f s apart)\n",
                ClockTenthsAt(log, static_cast<double>(killNs)) / 10.0,
                ClockTenthsAt(log, static_cast<double>(returnNs)) / 10.0, secondsAfter(static_cast<double>(returnNs), killNs));
    std::printf("restart: the clock's pace from 1 s before the kill to 3 s after the return, %zu windows of 0.5 s: "
                "min %.4f (%+.1f s from the kill), max %.4f (%+.1f s)\n",
                pace.windows, pace.min, secondsAfter(static_cast<double>(pace.minAtNs), killNs), pace.max,
                secondsAfter(static_cast<double>(pace.maxAtNs), killNs));
    const double gapSeconds = secondsAfter(static_cast<double>(returnNs), killNs) + 4.0;
    if (static_cast<double>(pace.windows) < gapSeconds)
        failures.push_back("too few frames logged through the gap to tell the clock's pace");
    else if (std::fabs(pace.min - 1.0) > kPaceTolerance || std::fabs(pace.max - 1.0) > kPaceTolerance)
        failures.push_back("the clock's pace through the gap strayed more than 1% from the system clock's");

    // 3. The sound heard again.
    const int64_t first = clock.valid ? FirstSound(recording, kHeard) : -1;
    if (first < 0) {
        std::printf("restart: %.1f s recorded after the return, none of it sound\n", Ms(recording.size() / 2.0) / 1000.0);
        failures.push_back(clock.valid ? "the sound was not heard again" : "the recorder noted no times");
        for (const std::string &f : failures)
            std::printf("restart: FAIL: %s\n", f.c_str());
        return 1;
    }
    const double recordingStartNs = clock.NsAt(0.0);
    const double firstNs = clock.NsAt(static_cast<double>(first));
    // The bursts are named by the picture's clock; the frame the program took
    // as heard must name the same ones, or a sound 1.5 s off could pass.
    const Alignment byClock = AlignBurstsByLog(plan, recording, clock, log, LogReading::PictureClock);
    const Alignment byHeard = AlignBurstsByLog(plan, recording, clock, log, LogReading::HeardFrame);
    const bool disagree = byClock.found && byHeard.found && byClock.offset != byHeard.offset;
    if (disagree)
        std::printf("restart: the picture's clock and the frame the program took as heard place the first whole "
                    "burst %+.1f s apart in the soundtrack; the figures below name the bursts as the latter\n",
                    static_cast<double>(byClock.offset - byHeard.offset) / kLiveRate);
    const Alignment &alignment = disagree ? byHeard : byClock;
    const std::vector<int64_t> onsets =
        alignment.found ? FindBurstOnsets(plan, recording, alignment.offset) : std::vector<int64_t>{};
    // Where the track's silence is all there was, only the bursts tell: the
    // last burst that would have ended before the first sound was not heard.
    double notYetNs = recordingStartNs;
    for (size_t i = 0; i < onsets.size(); ++i) {
        const int64_t end = plan.starts[i] + alignment.offset + plan.burstFrames;
        if (plan.starts[i] + alignment.offset >= 0 && end < first)
            notYetNs = std::max(notYetNs, clock.NsAt(static_cast<double>(end)));
    }
    std::printf("restart: recording from %.2f s after the return (clock spread %.2f ms, the sink %+.1f ppm, %zu "
                "steps); the sound heard again %.2f s after the return, not yet %.2f s after it\n",
                secondsAfter(recordingStartNs, returnNs), clock.spreadMs, clock.SinkPpm(), clock.steps.size(),
                secondsAfter(firstNs, returnNs), secondsAfter(notYetNs, returnNs));
    if (secondsAfter(firstNs, returnNs) > kHeardWithinSeconds)
        failures.push_back(secondsAfter(notYetNs, returnNs) > kHeardWithinSeconds
                               ? "the sound was not heard again within 3 s of the server's return"
                               : "the sound is not shown to be heard again within 3 s of the server's return "
                                 "(the recording began, or the last burst not heard ended, before then)");

    // 4. The sound against the picture from then on.
    if (disagree)
        failures.push_back("the picture's clock and the frame the program took as heard name different bursts: "
                           "the sound is 0.75 s or more off one of them");
    if (!alignment.found) {
        failures.push_back("no whole burst heard after the return");
    } else {
        std::vector<double> settling, offsets, times;
        size_t missing = 0, cut = 0;
        const double lastTenths = last.tenths;
        const int64_t recorded = static_cast<int64_t>(recording.size() / 2);
        for (size_t i = 0; i < plan.starts.size(); ++i) {
            const double tau = static_cast<double>(plan.starts[i]) / kLiveRate;
            const int64_t expected = plan.starts[i] + alignment.offset;
            // Bursts before the sound came back, or past the recording or the play's end.
            if (expected + plan.burstFrames < first || expected + plan.burstFrames + kLiveRate / 4 > recorded ||
                tau * 10.0 > lastTenths - 2.0)
                continue;
            if (onsets[i] < 0) {
                ++missing;
                std::printf("restart: the burst at %.2f s was not heard\n", tau);
                continue;
            }
            if (!WholeBurstAt(plan, recording, onsets[i])) {
                // Only the one the sound came back in may be cut short.
                if (onsets[i] > first + plan.burstFrames) {
                    ++cut;
                    std::printf("restart: the burst at %.2f s was cut short\n", tau);
                }
                continue;
            }
            const double heardNs = clock.NsAt(static_cast<double>(onsets[i]));
            const double pictureNs = PictureNsAt(log, tau * 10.0);
            if (pictureNs < 0.0)
                continue;
            const double offsetMs = (pictureNs - heardNs) / 1e6;
            if (std::getenv("QUILLANE_LIVE_DUMP"))
                std::printf("dump: burst %.2f s clock offset %+.1f ms\n", tau, offsetMs);
            if (heardNs - firstNs < kSettleSeconds * 1e9) {
                settling.push_back(offsetMs);
            } else {
                offsets.push_back(offsetMs);
                times.push_back(tau);
            }
        }
        std::printf("restart: within %.0f s of the sound's return, picture clock vs sound (not judged):", kSettleSeconds);
        for (const double o : settling)
            std::printf(" %+.1f ms", o);
        std::printf("%s\n", settling.empty() ? " no whole burst" : "");
        const Spread spread = SpreadOf(offsets);
        std::printf("restart: then picture clock vs sound, %zu bursts over %.0f s (%.1f s to %.1f s): min %+.1f ms, "
                    "median %+.1f ms, max %+.1f ms; %zu bursts not heard, %zu cut short\n",
                    offsets.size(), times.empty() ? 0.0 : times.back() - times.front(),
                    times.empty() ? 0.0 : times.front(), times.empty() ? 0.0 : times.back(), spread.min,
                    spread.median, spread.max, missing, cut);
        if (offsets.size() < 5)
            failures.push_back("fewer than 5 bursts heard after the sound settled");
        else if (std::fabs(spread.min) > kSyncMs || std::fabs(spread.max) > kSyncMs)
            failures.push_back("the sound was heard more than 50 ms off the picture's time");
        if (missing + cut > 0)
            failures.push_back("bursts went unheard after the sound came back");
    }
    for (const std::string &f : failures)
        std::printf("restart: FAIL: %s\n", f.c_str());
    if (failures.empty())
        std::printf("restart: PASS\n");
    return failures.empty() ? 0 : 1;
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
    if (command == "check-parts" && args.size() >= 5) {
        const auto count = std::find(args.begin(), args.end(), "--parts");
        const int parts = count != args.end() && count + 1 != args.end() ? std::atoi(count[1].c_str()) : 0;
        const bool silent = std::find(args.begin(), args.end(), "--pauses-silent") != args.end();
        return CheckParts(args[1], args[2], args[3], args[4], parts, silent);
    }
    if (command == "check-still" && args.size() == 2)
        return CheckStill(std::atof(args[1].c_str()));
    if (command == "now" && args.size() == 1)
        return Now();
    if (command == "stall-machine" && args.size() == 2)
        return StallMachine(std::atof(args[1].c_str()));
    if (command == "watch-stalls" && args.size() == 3)
        return WatchStalls(args[1], std::atof(args[2].c_str()));
    if (command == "check-restart" && args.size() >= 6)
        return CheckRestart(args[1], args[2], args[3], std::atoll(args[4].c_str()), std::atoll(args[5].c_str()),
                            whole);
    if (command == "close-window" && args.size() == 2)
        return CloseWindow(args[1]);
    if (command == "check-bars" && args.size() <= 2)
        return CheckBars(args.size() == 2 ? args[1] : std::string());
    return Usage();
}
