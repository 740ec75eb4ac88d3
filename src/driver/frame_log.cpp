#include "driver/frame_log.h"

#include "platform/host.h"

#include <cinttypes>
#include <utility>

#include "demo/demo.h"
#include "platform/clock.h"
#include "sound/soundtrack.h"

FrameLog::FrameLog(const std::string &path) : file(OpenFileUtf8(path, "w"))
{
    // Lines pile up in memory and reach the disk in large writes, so that the
    // log costs the frame next to nothing.
    if (file)
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
}

FrameLog::FrameLog(LineSink lines) : sink(std::move(lines)) {}

FrameLog::~FrameLog()
{
    if (file)
        std::fclose(file);
}

void FrameLog::Note(const Demo &demo)
{
    if (!IsOpen())
        return;
    MonotonicClock monotonic;
    const int64_t now = monotonic.Counter();
    const Timer &timer = demo.timer;
    // A zero line and a pass line at most.
    char text[512];
    int used = 0;
    if (!zeroWritten) {
        // The timer keeps its zero in tenths of its own (float-scaled) ticks.
        const double zero = timer.start / static_cast<double>(timer.scale);
        used = std::snprintf(text, sizeof text, "zero %.0f\n", zero);
        zeroWritten = true;
    }
    // The last clock reading of the pass is the scene's own, but for one
    // window that reads once more after presenting, a hair later.
    const double t = static_cast<double>(timer.counter) * static_cast<double>(timer.scale) - timer.start;
    int64_t heard = -1;
    int64_t missed = 0;
    if (!demo.soundtrack || !demo.soundtrack->HeardFrame(heard))
        heard = -1;
    int64_t reported = -1;
    int64_t unsupplied = 0;
    if (demo.soundtrack) {
        missed = demo.soundtrack->UnderrunFrames();
        unsupplied = demo.soundtrack->UnsuppliedFrames();
        if (!demo.soundtrack->DeviceHeardFrame(reported))
            reported = -1;
    }
    // The clock follows the sound, so its reading at `now` is noted apart
    // from the monotonic time: together they place every instant of the picture.
    const double clockNow = static_cast<double>(timer.Source().Counter()) * static_cast<double>(timer.scale) - timer.start;
    std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%" PRId64 " %.4f %" PRId64 " %.5f %.5f %.5f %.5f %.4f %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", now,
                 t, heard, demo.spectrum[4], demo.spectrum[7], demo.spectrum[25], demo.spectrum[30], clockNow,
                 demo.soundtrack ? demo.soundtrack->Underruns() : 0, missed, reported, unsupplied);
    if (sink)
        sink(text);
    else
        std::fputs(text, file);
}
