#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "demo/media_files.h"
#include "platform/glwindow.h"

class FixedStepClock;
class FrameSink;
class MonotonicClock;
class SoundFollowingClock;
class Soundtrack;
class Timer;
struct Demo;
struct Resources;

struct PresentationConfig {
    bool fullScreen = true;
    // Fixed-step runs: no device, no display; frames go to the sink.
    FixedStepClock *fixedStep = nullptr;
    FrameSink *frameSink = nullptr;
    // The drawable; the 800x600 picture is scaled into it.
    WindowSize windowSize;
    // Called with the carried state after every pass of the main loop.
    std::function<void(const Demo &)> afterPass;
    // Where the play begins, in seconds from 0 to the end (exclusive).
    double startSeconds = 0.0;
    // Live play: at the end a new play begins at 0, until Escape or a close.
    bool loop = false;
};

// Live play has no rate of its own: an instant it starts at or jumps to is
// reached as a run at this many frames a second has it there.
constexpr int kLiveStepRate = 60;
// How far the arrow keys jump, in seconds.
constexpr double kJumpSeconds = 5.0;

// The presentation in its three stages, for a caller that runs the main loop
// itself: made (the window, the media and, when asked, the soundtrack decoded),
// started (the sound plays and the clock runs from the start instant), then
// one turn at a time. Live play also takes the viewer's keys between turns:
// Space pauses and goes on, Left and Right jump 5 s back or on, Home goes
// back to 0.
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
    // Starts the sound and the clock at the configured instant, with the
    // carried state a run from 0 has there; the first turn may follow.
    void Start();
    // One turn of the main loop, after the keys taken since the last one;
    // false once the presentation has ended. A paused play draws nothing and
    // waits a little for the window's messages instead.
    bool Turn(const std::function<bool()> &escapeHeld);
    Demo &State() { return *demo; }
    // Whether the end begins the presentation again (a page's start screen
    // may change its mind before a play).
    void SetLoop(bool loop) { config.loop = loop; }

    // Fixed-step runs: the next turn draws `pass` (frame shots), reached
    // from the pass the run is at, or from 0 when it lies before.
    void StepTo(int64_t pass);

    // Live play, the viewer's keys.
    void TogglePause();
    bool Paused() const { return paused; }
    // Goes to the instant (kept within the presentation), with the state a
    // run from 0 has there; a paused play stays paused there.
    void JumpTo(double seconds);

  private:
    // Live play: the state brought to `seconds` as a run at kLiveStepRate has
    // it there, from 0. Returns the instant reached: that run's pass time.
    double Reach(double seconds);
    // Live play: the sound plays from `seconds` and the clock reads that
    // instant when it is heard; the carried state is left as it is.
    void PlayFrom(double seconds);
    void TakeKeys();

    PresentationConfig config;
    std::unique_ptr<GLWindow> window;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Soundtrack> soundtrack;
    std::unique_ptr<MonotonicClock> monotonic;
    std::unique_ptr<SoundFollowingClock> soundClock;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<Demo> demo;
    bool soundtrackLoaded = false;
    bool paused = false;
    double pausedSeconds = 0.0; // where a paused play stands
};

// The whole life of the presentation: start-up, the main loop, shutdown.
int RunPresentation(const PresentationConfig &config);

constexpr const char *kWindowTitle = "velmora - quillane";
constexpr const char *kSoundtrackPath = MediaPath(MediaFile::Soundtrack);
