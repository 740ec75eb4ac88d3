/*
 * Turns a capture request into an offscreen run of the presentation at a fixed step. RunCapture
 * maps the start time to a pass of the fixed-step clock and counts the frames to take from there.
 * It opens a VideoWriter and gives RunPresentation a CaptureSink as its frame sink. The sink is
 * handed two callbacks: one loads the soundtrack trimmed to the first frame, the other updates
 * progress. After the run, Finish settles the file. The exit status then comes from whether Finish
 * succeeded and the sink's stop reason.
 */
#include "capture/capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "capture/progress.h"
#include "capture/signals.h"
#include "capture/sink.h"
#include "capture/writer.h"
#include "platform/host.h"
#include "platform/clock.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"
#include "presentation/timeline.h"
#include "sound/pcm_decoder.h"

int64_t CaptureFrameCount(double durationSeconds, int64_t fpsNumerator, int64_t fpsDenominator)
{
    const double end = static_cast<double>(kPresentationEnd) / 10.0;
    // A duration of 0 or less means the whole presentation, and a longer one is cut at the end.
    const double seconds = durationSeconds > 0.0 ? std::min(durationSeconds, end) : end;
    // The first pass at or past the end is not drawn. A hair of tolerance keeps
    // 0.3 s at 10 fps three frames, although 0.3 * 10 is a little above 3.
    const double passes = seconds * static_cast<double>(fpsNumerator) / static_cast<double>(fpsDenominator);
    // At 0.3 s and 10 fps, passes is a little above 3. Less the tolerance it is just under 3, so
    // ceil gives 3 and not 4. At 0.25 s, passes is 2.5, which gives 3 frames: those at 0, 0.1 and
    // 0.2 s.
    return static_cast<int64_t>(std::ceil(passes - 1e-9 * std::max(1.0, passes)));
}

int64_t CaptureFrameCountFrom(int64_t firstPass, double durationSeconds, int64_t fpsNumerator,
                              int64_t fpsDenominator)
{
    // This is the first pass's time in seconds: pass 90 at 30/1 fps is 3 s.
    const double first = static_cast<double>(firstPass) * static_cast<double>(fpsDenominator) /
                         static_cast<double>(fpsNumerator);
    const double end = static_cast<double>(kPresentationEnd) / 10.0;
    const double until = durationSeconds > 0.0 ? std::min(first + durationSeconds, end) : end;
    // With a 2 s duration, until is 5 s, and 150 passes lie before it, so 150 - 90 = 60 frames. A
    // first pass past the end gives 0, not a negative count.
    return std::max<int64_t>(CaptureFrameCount(until, fpsNumerator, fpsDenominator) - firstPass, 0);
}

std::vector<int16_t> LoadCaptureSound(const char *path)
{
    std::vector<int16_t> pcm;
    if (DecodeMp3File(path, pcm))
        return pcm;
    std::fprintf(stderr, "quillane: cannot read the soundtrack %s; the video's sound is silent\n", path);
    // Cleared so that a failed decode gives a silent track rather than a partial one.
    pcm.clear();
    return pcm;
}

int RunCapture(const CaptureRequest &request)
{
    VideoSettings settings = request.video;
    settings.layout = PixelLayout::Bgra; // as the capture sink reads the frames back
    FixedStepClock clock(settings.fpsNumerator, settings.fpsDenominator);
    const int64_t firstPass = PassAt(clock, request.startSeconds);
    const int64_t frames =
        CaptureFrameCountFrom(firstPass, request.durationSeconds, settings.fpsNumerator, settings.fpsDenominator);
    // The video's sound begins with its first frame: the frame of the
    // soundtrack a fixed-step run hears at that pass.
    const int64_t soundFrom = firstPass * settings.fpsDenominator * kPcmRate / settings.fpsNumerator;
    // Zero frames means the start lies at or past the end. This is checked before a writer is
    // created, so no file is begun.
    if (frames <= 0) {
        std::fprintf(stderr, "quillane: --start %g s: no frame of the presentation is left at %g frames a second\n",
                     request.startSeconds,
                     static_cast<double>(settings.fpsNumerator) / static_cast<double>(settings.fpsDenominator));
        return 1;
    }

    VideoWriter writer(settings);
    if (!writer.Ok()) {
        std::fprintf(stderr, "quillane: %s\n", writer.Error().c_str());
        return 1;
    }

    InterruptGuard interruptGuard;
    CaptureProgress progress(frames, stderr, IsTerminal(stderr));
    CaptureSink sink(
        writer, frames,
        [soundFrom] {
            std::vector<int16_t> pcm = LoadCaptureSound(kSoundtrackPath);
            // Interleaved stereo holds two samples per frame, so 2 * soundFrom samples are
            // dropped. The min keeps the erase within a track shorter than the start, which leaves
            // it empty.
            pcm.erase(pcm.begin(), pcm.begin() + std::min<size_t>(pcm.size(), 2 * static_cast<size_t>(soundFrom)));
            return pcm;
        },
        [&progress](int64_t taken) { progress.Update(taken); });

    PresentationConfig config;
    // The start is the clock's time for firstPass, the same pass soundFrom is derived from. This
    // keeps the picture and the sound on one starting point.
    config.startSeconds = clock.PassSeconds(firstPass);
    config.fullScreen = false;
    config.fixedStep = &clock;
    config.frameSink = &sink;
    config.windowSize.offscreen = true;
    config.windowSize.width = settings.width;
    config.windowSize.height = settings.height;
    config.windowSize.alphaChannel = true; // the sink reads 32-bit words: see WindowSize
    config.windowSize.renderWidth = request.renderWidth;
    config.windowSize.renderHeight = request.renderHeight;

    const auto started = std::chrono::steady_clock::now();
    RunPresentation(config);
    // No frames without an interrupt means nothing was drawn, so the writer is abandoned with a
    // reason before Finish. An interrupt before the first frame is instead reported below as an
    // interruption.
    if (sink.FramesTaken() == 0 && sink.StopReason() != CaptureSink::Stop::Interrupted)
        writer.Abandon("nothing was rendered (no GL context?)");
    const bool ok = sink.Finish();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.Done(sink.FramesTaken());
    if (!ok) {
        // A kept video's place is in the message already; only a lost one needs saying.
        std::fprintf(stderr, "quillane: %s%s\n", writer.Error().c_str(),
                     writer.KeptPath().empty() ? "; no video was written" : "");
        return 1;
    }

    const int64_t written = writer.FramesWritten();
    // The length comes from the frames actually written, so an interrupted run reports what the
    // file holds. 60 frames at 30/1 fps is 2.000 s, and 4 s elapsed gives 2.00 x real time.
    const double seconds = static_cast<double>(written) * static_cast<double>(settings.fpsDenominator) /
                           static_cast<double>(settings.fpsNumerator);
    std::fprintf(stderr,
                 "quillane: %lld frames (%.3f s of video) in %.1f s, %.2f x real time; rendering %.1f s, "
                 "waiting for the encoder %.1f s, encoding %.1f s on its own thread\n",
                 static_cast<long long>(written), seconds, elapsed, seconds > 0.0 ? elapsed / seconds : 0.0,
                 sink.renderSeconds, sink.waitSeconds, sink.encodeSeconds);
    int status = 0;
    if (sink.StopReason() == CaptureSink::Stop::Interrupted) {
        const int signal = InterruptSignal();
        std::fprintf(stderr,
                     "quillane: interrupted by %s; the video holds the %lld frames rendered until then\n",
                     InterruptSignalName(signal), static_cast<long long>(written));
        // This follows the shell's convention for a process ended by a signal: SIGINT (2) gives
        // 130.
        status = 128 + signal;
    }
    // The path is printed only when a video exists, including after an interrupt. It is flushed so
    // that a program reading standard output gets it before exit.
    std::printf("%s\n", settings.path.c_str());
    std::fflush(stdout);
    return status;
}
