#pragma once

#include <functional>
#include <memory>
#include <span>

#include "demo/media_files.h"
#include "presentation/timeline.h"

#include "platform/glwindow.h"

class FixedStepClock;
class FrameSink;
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

struct PresentationConfig {
    bool fullScreen = true;
    // Fixed-step runs: no device, no display; frames go to the sink.
    FixedStepClock *fixedStep = nullptr;
    FrameSink *frameSink = nullptr;
    // The drawable; the 800x600 picture is scaled into it.
    WindowSize windowSize;
    // Called with the carried state after every pass of the main loop.
    std::function<void(const Demo &)> afterPass;
};

struct Resources;
class Soundtrack;
class MonotonicClock;
class SoundFollowingClock;
class Timer;

// The presentation in its three stages, for a caller that runs the main loop
// itself: made (the window, the media and, when asked, the soundtrack decoded),
// started (the sound plays and time 0 is set), then one turn at a time.
class Presentation {
  public:
    explicit Presentation(const PresentationConfig &config);
    ~Presentation();
    Presentation(const Presentation &) = delete;
    Presentation &operator=(const Presentation &) = delete;

    // The window and its context were made.
    bool WindowReady() const;
    // Loads and decodes the soundtrack now rather than when Start plays it
    // (a page decodes while its start screen waits for the viewer). Its
    // messages come now; Start's own come then.
    void LoadSoundtrackAhead();
    // Starts the sound and the clock; the first turn may follow.
    void Start();
    // One turn of the main loop (MainLoopTurn); false once it has ended.
    bool Turn(const std::function<bool()> &escapeHeld);
    Demo &State() { return *demo; }

  private:
    PresentationConfig config;
    std::unique_ptr<GLWindow> window;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Soundtrack> soundtrack;
    std::unique_ptr<MonotonicClock> monotonic;
    std::unique_ptr<SoundFollowingClock> soundClock;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<Demo> demo;
    bool soundtrackLoaded = false;
};

// The whole life of the presentation: start-up, the main loop, shutdown.
int RunPresentation(const PresentationConfig &config);

constexpr const char *kWindowTitle = "velmora - quillane";
constexpr const char *kSoundtrackPath = MediaPath(MediaFile::Soundtrack);
