#include "presentation/main_loop.h"

#include "demo/demo.h"
#include "demo/render_state.h"
#include "demo/resources.h"
#include "effects/metaballs.h"
#include "platform/clock.h"
#include "platform/glwindow.h"
#include "platform/timer.h"
#include "presentation/sound_clock.h"
#include "presentation/timeline.h"
#include "scenes/common.h"
#include "sound/pcm_decoder.h"
#include "sound/soundtrack.h"

long RunMainLoop(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                 std::span<const TimelineWindow> windows, const std::function<void(const Demo &)> &afterPass)
{
    long passes = 0;
    while (!escapeHeld() && !demo.quitFlag && !demo.window.quitRequested) {
        RunTimelinePass(demo, windows);
        ++passes;
        if (afterPass)
            afterPass(demo);
        if (fixedStep)
            fixedStep->SetPass(fixedStep->Pass() + 1);
    }
    return passes;
}

int RunPresentation(const PresentationConfig &config)
{
    GLWindow window(800, 600, 32, config.fullScreen, kWindowTitle, config.windowSize);
    // Live play runs its course behind a failed window, as it always has (the
    // music still plays); a fixed-step run has nothing to give without a picture.
    if (config.fixedStep && !window.IsWindowReady())
        return 1;

    // Every later GL call needs the window's context, texture creation included.
    Resources resources;
    SetGlobalRenderState();
    ResetMetaballs();

    // A fixed-step run hears the soundtrack at its clock's time, aloud nowhere.
    Soundtrack soundtrack(config.fixedStep);
    window.SetSoundtrack(&soundtrack);
    window.PlayMusic(kSoundtrackPath, 0.0f);
    // The sound reaches the ear a device latency after playback starts: the
    // clock's zero waits for it, so that the picture starts with the sound.
    soundtrack.WaitUntilHeard();

    // Time 0 is the start of playback: all loading happened before this.
    // Live play keeps time with the sound heard.
    MonotonicClock monotonic;
    SoundFollowingClock soundClock(
        monotonic, [&soundtrack](int64_t &frame) { return soundtrack.DeviceHeardFrame(frame); },
        soundtrack.StartFrame(), kPcmRate);
    ClockSource &clock = config.fixedStep ? static_cast<ClockSource &>(*config.fixedStep) : soundClock;
    // What the scenes hear is then read from that clock: smooth, where the
    // device's own reading moves in the server's steps.
    if (!config.fixedStep)
        soundtrack.HearFrom([&soundClock] { return soundClock.SoundFrame(); });
    Timer timer(clock);
    // The sound may be a report's interval past its start by now: time 0 lies that far back.
    if (!config.fixedStep)
        timer.StartAt(soundClock.Zero());

    Demo demo{window, timer};
    demo.soundtrack = &soundtrack;
    demo.resources = &resources;
    demo.heldTime = 0.0f;
    demo.stepAngle = 0.0f;

    LoadScenePerspective(); // replaces the window's far plane of 10000; mode stays GL_PROJECTION

    demo.quitFlag = false;
    window.SetFrameSink(config.frameSink);
    RunMainLoop(demo, config.fixedStep ? std::function<bool()>([] { return false; }) : EscapeHeld,
                config.fixedStep, kTimeline, config.afterPass);

    window.SetFrameSink(nullptr);
    window.SetSoundtrack(nullptr);
    return 0;
}
