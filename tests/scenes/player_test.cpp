// Live play steered as a player: a start later than 0, the viewer's keys and
// the loop, on the build's own media. No sound device opens (SDL's dummy
// driver would take sound faster than it is heard, and the clock follows
// what is heard): the clock is the system's. After a jump the carried state
// is the one a run at 60 frames a second has there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "demo/demo.h"
#include "platform/clock.h"
#include "platform/player_keys.h"
#include "platform/timer.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"
#include "support/offscreen_gl.h"
#include "test_media.h"

namespace {

const std::function<bool()> kNoEscape = [] { return false; };

PresentationConfig LiveInAWindow()
{
    PresentationConfig config;
    config.fullScreen = false;
    return config;
}

// The presentation's clock now, in seconds.
double Now(Presentation &presentation)
{
    return static_cast<double>(presentation.State().timer.GetTime()) / 10.0;
}

// The stepped spin's state a fixed-step run at 60 frames a second carries
// into its pass at `seconds`.
struct SpinState {
    float stepAngle;
    float heldTime;
};
SpinState StateOfARunAt(double seconds)
{
    FixedStepClock clock(kLiveStepRate, 1);
    PresentationConfig config;
    config.fullScreen = false;
    config.fixedStep = &clock;
    config.windowSize.offscreen = true;
    config.startSeconds = seconds;
    Presentation run(config);
    run.Start();
    return {run.State().stepAngle, run.State().heldTime};
}

class Player : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ForgetPlayerKeys();
        setenv("SDL_AUDIODRIVER", "none-here", 1);
    }
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    WorkingDirectory inBuild{QUILLANE_BUILD_DIR};
    MessageRecorder messages; // "BASS error": no sound device
};

} // namespace

TEST_F(Player, StartsLaterWithTheStateOfARunThere)
{
    PresentationConfig config = LiveInAWindow();
    config.startSeconds = 30.0; // in the stepped spin's second window
    Presentation presentation(config);
    presentation.Start();
    const SpinState expected = StateOfARunAt(30.0);
    EXPECT_EQ(presentation.State().stepAngle, expected.stepAngle);
    EXPECT_EQ(presentation.State().heldTime, expected.heldTime);
    EXPECT_NEAR(Now(presentation), 30.0, 0.5);
    EXPECT_TRUE(presentation.Turn(kNoEscape));
    EXPECT_NEAR(Now(presentation), 30.0, 0.5);
}

TEST_F(Player, KeysPauseJumpAndGoHome)
{
    Presentation presentation(LiveInAWindow());
    presentation.Start();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(presentation.Turn(kNoEscape));

    struct Step {
        PlayerKey key;
        const char *what;
        std::function<void(double before, double after)> expect;
    };
    const Step steps[] = {
        {PlayerKey::Forward, "Right: 5 s on", [](double b, double a) { EXPECT_NEAR(a, b + 5.0, 0.3); }},
        {PlayerKey::Back, "Left: 5 s back", [](double b, double a) { EXPECT_NEAR(a, b - 5.0, 0.3); }},
        {PlayerKey::Back, "Left near the start: to 0", [](double, double a) { EXPECT_LT(a, 0.3); }},
        {PlayerKey::Forward, "Right", [](double b, double a) { EXPECT_NEAR(a, b + 5.0, 0.3); }},
        {PlayerKey::Home, "Home: to 0", [](double, double a) { EXPECT_LT(a, 0.3); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const double before = Now(presentation);
        NotePlayerKey(step.key);
        ASSERT_TRUE(presentation.Turn(kNoEscape));
        step.expect(before, Now(presentation));
    }

    // A jump brings the state a 60 frames a second run has there.
    NotePlayerKey(PlayerKey::Forward);
    NotePlayerKey(PlayerKey::Forward);
    NotePlayerKey(PlayerKey::Forward);
    NotePlayerKey(PlayerKey::Forward);
    ASSERT_TRUE(presentation.Turn(kNoEscape)); // 0 to 20 s: in the stepped spin
    EXPECT_NEAR(Now(presentation), 20.0, 0.5);
    EXPECT_NE(presentation.State().stepAngle, 0.0f) << "the stepped spin has turned";

    // Paused: no pass runs and the clock stands; Space again goes on from there.
    NotePlayerKey(PlayerKey::Pause);
    ASSERT_TRUE(presentation.Turn(kNoEscape));
    ASSERT_TRUE(presentation.Paused());
    const float angle = presentation.State().stepAngle;
    const double paused = Now(presentation);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(presentation.Turn(kNoEscape)); // each waits a little for a message
    EXPECT_EQ(presentation.State().stepAngle, angle);
    NotePlayerKey(PlayerKey::Pause);
    ASSERT_TRUE(presentation.Turn(kNoEscape));
    EXPECT_FALSE(presentation.Paused());
    EXPECT_NEAR(Now(presentation), paused, 0.2) << "goes on where it stood, not 0.4 s later";
}

TEST_F(Player, ALoopBeginsAgainAtTheEndAndAPlayWithoutOneEnds)
{
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "--loop" : "no loop");
        PresentationConfig config = LiveInAWindow();
        config.startSeconds = 224.8;
        config.loop = loop;
        Presentation presentation(config);
        presentation.Start();
        double latest = 0.0;
        bool wrapped = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (!presentation.Turn(kNoEscape))
                break;
            const double now = Now(presentation);
            wrapped = wrapped || now < latest - 100.0;
            latest = now;
            if (wrapped && now > 0.5)
                break;
        }
        EXPECT_EQ(wrapped, loop);
        if (loop) {
            EXPECT_GT(latest, 0.5) << "the second play goes on";
            EXPECT_EQ(presentation.State().stepAngle, 0.0f) << "the carried state starts afresh";
        } else {
            EXPECT_FALSE(presentation.Turn(kNoEscape)) << "ended at 225 s";
        }
    }
}
