#pragma once

#include <functional>
#include <span>

#include "presentation/timeline.h"

class FixedStepClock;
struct Demo;

// Runs passes of the timeline until Escape is held (tested before the first
// pass and after every pass), the quit flag is set, or the window was closed.
// A fixed-step clock, when given, moves to the next pass after each one.
// Returns the number of passes run. afterPass, when set, sees the carried
// state after every pass (tests watch what the scenes left there).
long RunMainLoop(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                 std::span<const TimelineWindow> windows = kTimeline,
                 const std::function<void(const Demo &)> &afterPass = {});

// One turn of that loop: false, running no pass, once Escape is held, the
// quit flag is set or the window was closed; otherwise runs one pass (and
// afterPass, and moves the fixed-step clock on) and returns true. A page,
// which may not wait, runs one turn an animation frame.
bool MainLoopTurn(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                  std::span<const TimelineWindow> windows = kTimeline,
                  const std::function<void(const Demo &)> &afterPass = {});
