#pragma once

#include <span>

struct Demo;

// The end of the presentation, in tenths of a second.
constexpr float kPresentationEnd = 2250.0f;

// Bounds the soundtrack is written to meet, in tenths of a second. The media
// generator reads them here too, so that the music follows the timeline.
// The opening's logo leaps on the beat to one note until the first bound and
// to another until the second.
constexpr float kOpeningEnd = 140.0f;
constexpr float kOpeningSpinEnd = 210.0f;
// Each title word appears at one of these bounds, on a hit in the music.
constexpr float kTitleWordCues[4] = {380.0f, 400.0f, 420.0f, 440.0f};

using SceneRoutine = void (*)(Demo &);

// A time window: it starts where the previous one ends (0 for the first).
struct TimelineWindow {
    float end; // tenths of a second, exclusive
    SceneRoutine scene;
    // Its first frame leaves GL state that every later window draws with
    // (the metaballs' lighting): an instant reached without drawing the
    // frames before it has that frame drawn, unseen, on the way.
    bool firstFrameLasts = false;
};

constexpr int kTimelineWindows = 21;
extern const TimelineWindow kTimeline[kTimelineWindows];

// One pass: read the clock once per bound until a window holds the time, and
// run that window's scene. Past the last bound nothing is drawn and the quit
// flag is set. Returns the index of the window drawn, or -1 at the end.
int RunTimelinePass(Demo &demo, std::span<const TimelineWindow> windows = kTimeline);

// The window that holds time t (tenths of a second), or -1 past the last bound.
int WindowAt(float t, std::span<const TimelineWindow> windows = kTimeline);
