/*
 * Runs the main loop one pass at a time. Each turn checks Escape, the demo's quit flag and the
 * window's close request before running a timeline pass, then calls afterPass and advances the
 * fixed-step clock.
 */
#include "presentation/main_loop.h"

#include "demo/demo.h"
#include "platform/clock.h"
#include "platform/glwindow.h"
#include "presentation/timeline.h"

bool MainLoopTurn(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                  std::span<const TimelineWindow> windows, const std::function<void(const Demo &)> &afterPass)
{
    if (escapeHeld() || demo.quitFlag || demo.window.quitRequested)
        return false;
    RunTimelinePass(demo, windows);
    if (afterPass)
        afterPass(demo);
    // The clock moves on only after afterPass, so afterPass sees the state of the pass just run.
    if (fixedStep)
        fixedStep->SetPass(fixedStep->Pass() + 1);
    return true;
}

long RunMainLoop(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                 std::span<const TimelineWindow> windows, const std::function<void(const Demo &)> &afterPass)
{
    long passes = 0;
    while (MainLoopTurn(demo, escapeHeld, fixedStep, windows, afterPass))
        ++passes;
    return passes;
}
