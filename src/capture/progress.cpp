/*
 * Turns a count of rendered frames and the time since the first one into a percentage, a frame
 * rate and an estimate of the time left. It prints them either as a bar redrawn in place or as
 * plain lines. Measure works out the figures that both formatters share. CaptureProgress keeps the
 * start time and its throttling state between calls to Update, and Done closes the bar. The clock
 * restarts at frame 1, so the rate counts only the frames rendered after it.
 */
#include "capture/progress.h"

#include <algorithm>
#include <cmath>

namespace {
struct Figures {
    int percent;
    double fps;
    std::string left; // time left, "m:ss" or "h:mm:ss"; "--:--" before there is a rate
};

// Percent is integer division capped at 100, and a total of 0 or less counts as done. Time left is
// the remaining frames over the rate, rounded up. For example, 1350 of 13500 frames at 58.2 fps
// gives 10% and 12150 / 58.2 = 208.8, so 209 s, shown as "3:29".
Figures Measure(int64_t frames, int64_t total, double elapsed)
{
    Figures figures;
    figures.percent = total > 0 ? static_cast<int>(std::min<int64_t>(100, frames * 100 / total)) : 100;
    figures.fps = elapsed > 0.0 ? static_cast<double>(frames) / elapsed : 0.0;
    if (figures.fps <= 0.0) {
        figures.left = "--:--";
        return figures;
    }
    // The max with 0 keeps the estimate at "0:00" once frames run past the total.
    const auto seconds = static_cast<int64_t>(
        std::ceil(static_cast<double>(std::max<int64_t>(0, total - frames)) / figures.fps));
    char text[32];
    // From an hour on, the hours field appears and the minutes wrap at 60, so 3725 s is "1:02:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    figures.left = text;
    return figures;
}
} // namespace

std::string FormatProgressBar(int64_t frames, int64_t total, double elapsedSeconds)
{
    constexpr int kBarWidth = 30;
    const Figures figures = Measure(frames, total, elapsedSeconds);
    // With 30 columns, 10% fills 3 of them and 100% fills all 30.
    const int filled = figures.percent * kBarWidth / 100;
    // Room for '[', the 30 columns, ']' and the terminator.
    char bar[kBarWidth + 3];
    bar[0] = '[';
    for (int i = 0; i < kBarWidth; ++i)
        bar[1 + i] = i < filled ? '#' : '-';
    bar[kBarWidth + 1] = ']';
    bar[kBarWidth + 2] = '\0';
    char text[192];
    std::snprintf(text, sizeof text, "%s %6lld/%lld frames %3d%% %6.1f fps  %s left", bar,
                  static_cast<long long>(frames), static_cast<long long>(total), figures.percent, figures.fps,
                  figures.left.c_str());
    return text;
}

std::string FormatProgressLine(int64_t frames, int64_t total, double elapsedSeconds, const char *task)
{
    const Figures figures = Measure(frames, total, elapsedSeconds);
    char text[192];
    std::snprintf(text, sizeof text, "quillane: %s %d%% (%lld/%lld frames, %.1f fps, %s left)", task,
                  figures.percent, static_cast<long long>(frames), static_cast<long long>(total), figures.fps,
                  figures.left.c_str());
    return text;
}

CaptureProgress::CaptureProgress(int64_t totalFrames, std::FILE *stream, bool isTerminal,
                                 const char *taskName)
    : total(totalFrames), out(stream), terminal(isTerminal), task(taskName),
      start(std::chrono::steady_clock::now())
{
}

double CaptureProgress::Elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CaptureProgress::Update(int64_t frames)
{
    // Calls for frames 0 and 1 only reset the clock and print nothing.
    if (frames <= 1) {
        // Count from the first frame: loading the media is no part of the rate.
        start = std::chrono::steady_clock::now();
        return;
    }
    const double elapsed = Elapsed();
    if (terminal) {
        // A few redraws a second are plenty; more would cost the capture time.
        if (elapsed - lastDraw < 0.2)
            return;
        lastDraw = elapsed;
        // The carriage return puts each bar over the last; no newline comes until Done.
        std::fprintf(out, "\r%s", FormatProgressBar(frames, total, elapsed).c_str());
        std::fflush(out);
        return;
    }
    // Each tenth is printed at most once, and a jump from 0 to 3 prints a single line rather than
    // three. For example, 1350 of 13500 is tenth 1. A total of 0 or less reports tenth 10 at once.
    const int64_t tenths = total > 0 ? std::min<int64_t>(10, frames * 10 / total) : 10;
    if (tenths > tenthsReported) {
        tenthsReported = tenths;
        std::fprintf(out, "%s\n", FormatProgressLine(frames, total, elapsed, task).c_str());
        std::fflush(out);
    }
}

void CaptureProgress::Done(int64_t frames)
{
    // On plain output nothing more is printed; the last line is whichever tenth was reached.
    if (terminal) {
        std::fprintf(out, "\r%s\n", FormatProgressBar(frames, total, Elapsed()).c_str());
        std::fflush(out);
    }
}
