#pragma once

#include <cstdint>
#include <span>

#include "presentation/timeline.h"

class FixedStepClock;
struct Demo;

// Reaching any instant of the presentation directly: the state it carries
// from frame to frame (Demo's fields, the balls, the deformed meshes, the GL
// state) brought there by stepping the timeline's passes without drawing.

// Everything carried from frame to frame, GL state included, back to how
// start-up leaves it before the first frame: a new run from 0 begins.
void ResetCarriedState(Demo &demo);

// Brings a fixed-step run to the start of pass `target`, where the frame a
// run from 0 at the clock's rate draws next is drawn: from the clock's pass,
// or from 0 when the target lies before it (the carried state is reset then).
// The passes between run without drawing, each scene moving on what it
// carries as its frame would. The frames whose GL state later frames draw
// with are drawn unseen on the way: the one just before the target, and the
// first of a window whose first frame lasts with the one before it. The
// demo's timer must read the clock; the clock is left at the target.
void StepToPass(Demo &demo, FixedStepClock &clock, int64_t target,
                std::span<const TimelineWindow> windows = kTimeline);
