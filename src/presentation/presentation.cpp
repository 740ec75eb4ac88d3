#include "presentation/presentation.h"

#include <algorithm>

#include "demo/demo.h"
#include "demo/render_state.h"
#include "demo/resources.h"
#include "effects/metaballs.h"
#include "platform/clock.h"
#include "platform/player_keys.h"
#include "platform/timer.h"
#include "presentation/main_loop.h"
#include "presentation/reach.h"
#include "presentation/sound_clock.h"
#include "presentation/timeline.h"
#include "scenes/common.h"
#include "sound/pcm_decoder.h"
#include "sound/soundtrack.h"

namespace {
constexpr double kEndSeconds = static_cast<double>(kPresentationEnd) / 10.0;
// How long a paused play waits for a message before it looks at Escape again.
constexpr int kPausedWaitMs = 20;
} // namespace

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
    // What the window's PlayMusic does, with the instant reached between
    // loading and playing: a later start decodes the spectrum on the way.
    soundtrack->SoundInit(window->window);
    if (!soundtrackLoaded)
        soundtrack->SoundLoad(kSoundtrackPath);
    soundtrackLoaded = true;
    ForgetPlayerKeys(); // a key pressed while loading is not the viewer's word on this play

    monotonic = std::make_unique<MonotonicClock>();
    ClockSource &clock = config.fixedStep ? static_cast<ClockSource &>(*config.fixedStep) : *monotonic;
    timer = std::make_unique<Timer>(clock);
    demo = std::make_unique<Demo>(Demo{*window, *timer});
    demo->soundtrack = soundtrack.get();
    demo->resources = resources.get();

    LoadScenePerspective(); // replaces the window's far plane of 10000; mode stays GL_PROJECTION
    KeepStartUpRenderState();

    window->SetFrameSink(config.frameSink);

    const double start = std::clamp(config.startSeconds, 0.0, kEndSeconds);
    if (config.fixedStep) {
        // A fixed-step run hears the soundtrack from 0 at its clock's pass.
        soundtrack->SoundPlay(0.0);
        StepTo(PassAt(*config.fixedStep, start));
        return;
    }
    PlayFrom(Reach(start));
}

void Presentation::StepTo(int64_t pass)
{
    if (demo && config.fixedStep)
        StepToPass(*demo, *config.fixedStep, pass);
}

double Presentation::Reach(double seconds)
{
    FixedStepClock stepping(kLiveStepRate, 1);
    timer->Follow(stepping, 0, 0.0);
    soundtrack->HearAt(&stepping);
    ResetCarriedState(*demo);
    StepToPass(*demo, stepping, PassAt(stepping, seconds));
    soundtrack->HearAt(nullptr);
    const double reached = stepping.PassSeconds(stepping.Pass());
    // The stepping clock ends here: until the sound plays, the timer reads
    // the system's from the instant reached.
    timer->Follow(*monotonic, monotonic->Counter(), reached * 10.0);
    return reached;
}

void Presentation::PlayFrom(double seconds)
{
    soundtrack->SoundPlay(seconds);
    // The sound reaches the ear a device latency after playback starts: the
    // clock waits for it, so that the picture goes on with the sound.
    soundtrack->WaitUntilHeard();

    // Live play keeps time with the sound heard; what the scenes hear is then
    // read from that clock: smooth, where the device's own reading moves in
    // the server's steps.
    soundtrack->HearFrom({});
    Soundtrack &sound = *soundtrack;
    soundClock = std::make_unique<SoundFollowingClock>(
        *monotonic, [&sound](int64_t &frame) { return sound.DeviceHeardFrame(frame); }, sound.StartFrame(),
        kPcmRate);
    SoundFollowingClock &following = *soundClock;
    soundtrack->HearFrom([&following] { return following.SoundFrame(); });
    // The sound may be a report's interval past its start by now: the start lies that far back.
    timer->Follow(following, following.Zero(), seconds * 10.0);
}

bool Presentation::Turn(const std::function<bool()> &escapeHeld)
{
    if (!demo)
        return false;
    if (config.fixedStep)
        return MainLoopTurn(*demo, [] { return false; }, config.fixedStep, kTimeline, config.afterPass);

    TakeKeys();
    if (paused) {
        if (escapeHeld() || window->quitRequested)
            return false;
        window->Wait(kPausedWaitMs);
        return !window->quitRequested;
    }
    if (MainLoopTurn(*demo, escapeHeld, nullptr, kTimeline, config.afterPass))
        return true;
    // The end of the presentation: a loop begins it again, from 0.
    if (config.loop && demo->quitFlag && !window->quitRequested && !escapeHeld()) {
        JumpTo(0.0);
        return true;
    }
    return false;
}

void Presentation::TakeKeys()
{
    for (PlayerKey key = TakePlayerKey(); key != PlayerKey::None; key = TakePlayerKey()) {
        const double now = paused ? pausedSeconds : static_cast<double>(timer->GetTime()) / 10.0;
        switch (key) {
        case PlayerKey::Pause:
            TogglePause();
            break;
        case PlayerKey::Back:
            JumpTo(now - kJumpSeconds);
            break;
        case PlayerKey::Forward:
            JumpTo(now + kJumpSeconds);
            break;
        case PlayerKey::Home:
            JumpTo(0.0);
            break;
        case PlayerKey::None:
            break;
        }
    }
}

void Presentation::TogglePause()
{
    if (!demo || config.fixedStep)
        return;
    if (!paused) {
        pausedSeconds = static_cast<double>(timer->GetTime()) / 10.0;
        paused = true;
        soundtrack->SoundPause();
        window->SetHolding(true);
        return;
    }
    paused = false;
    window->SetHolding(false);
    PlayFrom(pausedSeconds);
}

void Presentation::JumpTo(double seconds)
{
    if (!demo || config.fixedStep)
        return;
    // Past the end is the end: the presentation ends there, or a loop begins again.
    if (seconds >= kEndSeconds) {
        if (!config.loop) {
            demo->quitFlag = true;
            return;
        }
        seconds = 0.0;
    }
    soundtrack->SoundPause(); // nothing of the old instant is heard on the way
    const double reached = Reach(std::max(seconds, 0.0));
    if (!paused) {
        PlayFrom(reached);
        return;
    }
    // A paused play shows the instant it went to, and stays paused there.
    pausedSeconds = reached;
    RunTimelinePass(*demo);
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
