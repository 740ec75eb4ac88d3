/*
 * Reaches an instant by replaying passes. ResetCarriedState returns the demo's frame-to-frame
 * state to how start-up leaves it. StepToPass runs the timeline pass by pass on a fixed-step
 * clock, drawing only the frames that later ones depend on. Each pass's timeline window is found
 * by setting the clock and reading the demo's timer, so that timer must read this clock.
 */
#include "presentation/reach.h"

#include <algorithm>
#include <iterator>

#include "demo/demo.h"
#include "demo/render_state.h"
#include "demo/resources.h"
#include "effects/metaballs.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "scenes/common.h"

void ResetCarriedState(Demo &demo)
{
    std::fill(std::begin(demo.spectrum), std::end(demo.spectrum), 0.0f);
    demo.heldTime = 0.0f;
    demo.stepAngle = 0.0f;
    demo.quitFlag = false;
    demo.drawing = true;
    demo.timer.previous = 0.0f; // the next GetDelta is the run's first
    ResetMetaballs();
    if (demo.resources)
        demo.resources->RestoreRestShapes();

    RestoreStartUpRenderState();
    LoadScenePerspective(); // selected, as the first frame finds it
}

namespace {
// The window that pass n of the clock's run draws.
int WindowOfPass(Demo &demo, FixedStepClock &clock, int64_t n, std::span<const TimelineWindow> windows)
{
    clock.SetPass(n);
    return WindowAt(demo.timer.GetTime(), windows);
}

bool FirstFrameLasts(int window, std::span<const TimelineWindow> windows)
{
    return window >= 0 && windows[static_cast<size_t>(window)].firstFrameLasts;
}
} // namespace

void StepToPass(Demo &demo, FixedStepClock &clock, int64_t target, std::span<const TimelineWindow> windows)
{
    if (target < clock.Pass()) {
        ResetCarriedState(demo);
        clock.SetPass(0);
    }
    const int64_t from = clock.Pass();
    // -2 means no previous window. It differs from every window index and from -1, so the first
    // pass always counts as a change of window.
    int previous = from > 0 ? WindowOfPass(demo, clock, from - 1, windows) : -2;
    int current = WindowOfPass(demo, clock, from, windows);
    demo.window.SetPresenting(false);
    for (int64_t n = from; n < target; ++n) {
        // A pass is drawn when it is the last before the target, the first pass of a window whose
        // first frame lasts, or the pass just before such a window. Stepping from 0 to target 10
        // therefore draws pass 9, plus any of those window-boundary passes.
        const int next = WindowOfPass(demo, clock, n + 1, windows);
        const bool firstOfLasting = current != previous && FirstFrameLasts(current, windows);
        const bool beforeLasting = next != current && FirstFrameLasts(next, windows);
        const bool unseen = n + 1 == target || firstOfLasting || beforeLasting;
        // Looking ahead left the clock at n + 1; it is put back to n before that pass runs.
        clock.SetPass(n);
        demo.drawing = unseen;
        RunTimelinePass(demo, windows);
        previous = current;
        current = next;
    }
    demo.drawing = true;
    demo.window.SetPresenting(true);
    // Left at the target, so the next turn draws that pass.
    clock.SetPass(target);
}
