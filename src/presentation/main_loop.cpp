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

bool MainLoopTurn(Demo &demo, const std::function<bool()> &escapeHeld, FixedStepClock *fixedStep,
                  std::span<const TimelineWindow> windows, const std::function<void(const Demo &)> &afterPass)
{
    if (escapeHeld() || demo.quitFlag || demo.window.quitRequested)
        return false;
    RunTimelinePass(demo, windows);
    if (afterPass)
        afterPass(demo);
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

Presentation::Presentation(const PresentationConfig &presentationConfig) : config(presentationConfig)
{
    window = std::make_unique<GLWindow>(800, 600, 32, config.fullScreen, kWindowTitle, config.windowSize);
    // Live play runs its course behind a failed window, as it always has (the
    // music still plays); a fixed-step run has nothing to give without a picture.
    if (config.fixedStep && !window->IsWindowReady())
        return;

    // Every later GL call needs the window's context, texture creation included.
    resources = std::make_unique<Resources>();
    SetGlobalRenderState();
    ResetMetaballs();

    // A fixed-step run hears the soundtrack at its clock's time, aloud nowhere.
    soundtrack = std::make_unique<Soundtrack>(config.fixedStep);
    window->SetSoundtrack(soundtrack.get());
}

Presentation::~Presentation()
{
    if (window) {
        window->SetFrameSink(nullptr);
        window->SetSoundtrack(nullptr);
    }
}

bool Presentation::WindowReady() const
{
    return window->IsWindowReady();
}

void Presentation::LoadSoundtrackAhead()
{
    if (!soundtrack || soundtrackLoaded)
        return;
    soundtrack->SoundLoad(kSoundtrackPath);
    soundtrackLoaded = true;
}

void Presentation::Start()
{
    if (!soundtrack)
        return;
    if (soundtrackLoaded) {
        soundtrack->SoundInit(window->window);
        soundtrack->SoundPlay(0.0);
    } else {
        window->PlayMusic(kSoundtrackPath, 0.0f);
    }
    // The sound reaches the ear a device latency after playback starts: the
    // clock's zero waits for it, so that the picture starts with the sound.
    soundtrack->WaitUntilHeard();

    // Time 0 is the start of playback: all loading happened before this.
    // Live play keeps time with the sound heard.
    monotonic = std::make_unique<MonotonicClock>();
    Soundtrack &sound = *soundtrack;
    soundClock = std::make_unique<SoundFollowingClock>(
        *monotonic, [&sound](int64_t &frame) { return sound.DeviceHeardFrame(frame); }, sound.StartFrame(),
        kPcmRate);
    ClockSource &clock = config.fixedStep ? static_cast<ClockSource &>(*config.fixedStep) : *soundClock;
    // What the scenes hear is then read from that clock: smooth, where the
    // device's own reading moves in the server's steps.
    if (!config.fixedStep) {
        SoundFollowingClock &following = *soundClock;
        soundtrack->HearFrom([&following] { return following.SoundFrame(); });
    }
    timer = std::make_unique<Timer>(clock);
    // The sound may be a report's interval past its start by now: time 0 lies that far back.
    if (!config.fixedStep)
        timer->StartAt(soundClock->Zero());

    demo = std::make_unique<Demo>(Demo{*window, *timer});
    demo->soundtrack = soundtrack.get();
    demo->resources = resources.get();
    demo->heldTime = 0.0f;
    demo->stepAngle = 0.0f;

    LoadScenePerspective(); // replaces the window's far plane of 10000; mode stays GL_PROJECTION

    demo->quitFlag = false;
    window->SetFrameSink(config.frameSink);
}

bool Presentation::Turn(const std::function<bool()> &escapeHeld)
{
    if (!demo)
        return false;
    return MainLoopTurn(*demo, config.fixedStep ? std::function<bool()>([] { return false; }) : escapeHeld,
                        config.fixedStep, kTimeline, config.afterPass);
}

int RunPresentation(const PresentationConfig &config)
{
    Presentation presentation(config);
    if (config.fixedStep && !presentation.WindowReady())
        return 1;
    presentation.Start();
    while (presentation.Turn(EscapeHeld)) {
    }
    return 0;
}
