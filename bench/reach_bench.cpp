// An instant of the presentation reached directly against a run from 0 to it,
// side by side in one run: both draw the frame a run at 60 frames a second
// draws there (at 800x600, offscreen, on whatever GL the machine has, the
// soundtrack's spectrum included); the run from 0 draws every frame before
// it too. "ratio" is the run from 0's time over the direct reach's, "ms"
// the direct reach's time (stepping from 0, the frames drawn unseen on the
// way, and the frame itself; the mean of the rounds). A live play that starts at or jumps to an
// instant reaches it the same way, before its sound starts.
//
// Needs the media: run it where data/ is, or set QUILLANE_DATA_DIR.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"
#include "platform/frame_sink.h"

namespace {

constexpr int kFps = 60;

// Takes the frames it is given without reading them.
class DroppedFrames final : public FrameSink {
  public:
    bool TakeFrame(int, int) override
    {
        glFinish(); // the frame is drawn whole before the next is timed
        return true;
    }
};

struct Run {
    FixedStepClock clock{kFps, 1};
    DroppedFrames frames;
    std::unique_ptr<Presentation> presentation;

    Run()
    {
        PresentationConfig config;
        config.fullScreen = false;
        config.fixedStep = &clock;
        config.frameSink = &frames;
        config.windowSize.offscreen = true;
        presentation = std::make_unique<Presentation>(config);
        if (presentation->WindowReady())
            presentation->Start();
    }
    bool Ready() const { return presentation->WindowReady() && std::filesystem::exists("data/morvane.mp3"); }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_ReachInstant(benchmark::State &state)
{
    Run run;
    if (!run.Ready()) {
        state.SkipWithError("no GL context or no data/ here (set QUILLANE_DATA_DIR)");
        return;
    }
    const double seconds = static_cast<double>(state.range(0)) / 10.0;
    const int64_t target = PassAt(run.clock, seconds);
    // The soundtrack decoded up to the instant first: a run from 0 waits for it too.
    run.presentation->StepTo(target);
    run.presentation->Turn([] { return false; });

    double direct = 0.0;
    int reached = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        run.presentation->StepTo(0); // from a later pass: back to the start, every state reset
        run.presentation->StepTo(target);
        run.presentation->Turn([] { return false; });
        glFinish();
        const double took = Seconds(Clock::now() - started);
        state.SetIterationTime(took);
        direct += took;
        ++reached;
    }
    direct /= std::max(reached, 1);

    // The anchor, once: every frame from 0 to the instant drawn.
    run.presentation->StepTo(0);
    const auto started = Clock::now();
    for (int64_t pass = 0; pass <= target; ++pass)
        run.presentation->Turn([] { return false; });
    glFinish();
    const double fromZero = Seconds(Clock::now() - started);
    state.counters["ms"] = direct * 1e3;
    state.counters["from_zero_s"] = fromZero;
    state.counters["ratio"] = fromZero / direct;
}
// Tenths of a second: the first frame of the ripple, the spike ball and the
// slime, and the last instant before the end.
BENCHMARK(BM_ReachInstant)->Arg(890)->Arg(1350)->Arg(1950)->Arg(2249)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

} // namespace
