#pragma once

#include "platform/glwindow.h"
#include "platform/timer.h"

struct Resources; // the media set: textures, meshes, the warp image, the slime arrays
class Soundtrack; // what plays, and what is heard when

// Everything the presentation carries from frame to frame, in one place.
// Scene routines take it and reach into it. Beside it only the metaball
// effect's `balls` and `metaballs` (set up by ResetMetaballs at the start)
// change during play; the platform keeps its own (the picture area, the
// message channel) behind its functions.
struct Demo {
    GLWindow &window;
    Timer &timer;
    Resources *resources = nullptr;
    Soundtrack *soundtrack = nullptr;
    // The soundtrack's magnitude spectrum; the scenes read entries 4, 7, 25, 30.
    // Never cleared: a scene that reads without fetching sees the last fetch.
    float spectrum[1024] = {};
    // Frame time gathered for the stepped spin (140-360), then the clock stamp
    // that the slime scene counts from (1795-1895).
    float heldTime = 0.0f;
    float stepAngle = 0.0f; // degrees
    bool quitFlag = false;
    // False while passes are only stepped through to reach a later instant:
    // a scene then moves what it carries on, as its frame would, and draws nothing.
    bool drawing = true;
};
