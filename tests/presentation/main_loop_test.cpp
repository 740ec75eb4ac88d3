/*
 * Runs RunMainLoop and MainLoopTurn against a fake timeline whose scenes only record their window
 * index and present. Frames are drawn on an offscreen GL window and counted by a sink. The tests
 * vary what ends the run: Escape, a window close event, the quit flag, or the clock reaching the
 * end, read from a scripted or a fixed-step clock. Each test starts with no pending SDL events, no
 * recorded windows and quitRequested cleared.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "fake_timeline.h"
#include "platform/timer.h"
#include "presentation/main_loop.h"
#include "presentation/presentation.h"
#include "support/counting_sink.h"
#include "support/offscreen_gl.h"
#include "support/scripted_clock.h"

namespace {
class MainLoopTest : public OffscreenGLTest {
  protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        DrawnWindows().clear();
        // Pending events left by an earlier test, such as a close, would otherwise end this test's
        // run early.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        window->quitRequested = false;
        window->SetFrameSink(&sink);
    }
    void TearDown() override { window->SetFrameSink(nullptr); }

    long Run(const std::function<bool()> &escape)
    {
        return RunMainLoop(demo, escape, nullptr, FakeTimeline());
    }

    // The order matters because members are built in declaration order: timer reads clock, and
    // demo holds timer.
    ScriptedClock clock;
    Timer timer{clock};
    Demo demo{*window, timer};
    CountingSink sink;
};
} // namespace

TEST_F(MainLoopTest, EscapeHeldAtTheStartDrawsNothing)
{
    EXPECT_EQ(Run([] { return true; }), 0);
    EXPECT_EQ(sink.frames, 0);
}

TEST_F(MainLoopTest, EscapeDuringTheRunEndsAfterThatFrameIsPresented)
{
    int tests = 0;
    // Tested before the first pass and after every pass: the fourth test is after pass 3.
    EXPECT_EQ(Run([&] { return ++tests == 4; }), 3);
    EXPECT_EQ(sink.frames, 3);
}

TEST_F(MainLoopTest, AClosedWindowEndsThePresentation)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window->window);
    SDL_PushEvent(&close);
    int passes = 0;
    // The Escape callback also serves as a guard, stopping the run after 100 passes if the close
    // is never seen.
    Run([&] { return ++passes > 100; });
    EXPECT_TRUE(window->quitRequested);
    EXPECT_LT(passes, 100) << "the loop ended on the quit, not on the guard";
}

TEST_F(MainLoopTest, TheRunEndsAtTheTopOfThePassAfterTheEnd)
{
    // The first pass reads the clock once per timeline window, every time at 2249.9, so only the
    // last window draws. The next reading, 2250.0, ends the run.
    for (int reading = 0; reading < kTimelineWindows; ++reading)
        clock.Push(2249.9); // every bound test of the first pass
    clock.Push(2250.0);
    int tests = 0;
    EXPECT_EQ(Run([&] { return ++tests > 10; }), 2);
    EXPECT_EQ(sink.frames, 1) << "the last presented frame is the closing window's";
    EXPECT_EQ(DrawnWindows(), std::vector<int>{20});
    EXPECT_EQ(tests, 3) << "Escape is still tested before the pass that finds the end, and after it";
}

TEST_F(MainLoopTest, AFixedStepRunDrawsEveryPassUntilTheEnd)
{
    FixedStepClock fixed(10, 1); // one pass per tenth of a second
    Timer fixedTimer(fixed);
    Demo fixedDemo{*window, fixedTimer};
    const long passes = RunMainLoop(
        fixedDemo, [] { return false; }, &fixed, FakeTimeline());
    // Pass 2250 finds the end and draws nothing, but it still counts as a pass.
    EXPECT_EQ(passes, 2251);
    EXPECT_EQ(sink.frames, 2250) << "passes 0 to 2249 draw, pass 2250 ends the run";
    EXPECT_EQ(DrawnWindows().front(), 0);
    EXPECT_EQ(std::count(DrawnWindows().begin(), DrawnWindows().end(), 1), 70) << "14.0 s to 21.0 s";
}

// A page runs the loop one turn an animation frame: each turn ends, drawing
// nothing, where the loop would end, and otherwise draws one pass and moves
// the fixed-step clock on.
TEST_F(MainLoopTest, ATurnRunsOnePassUnlessTheLoopWouldEndThere)
{
    struct Case {
        const char *what;
        bool escape;
        bool quitFlag;
        bool closed;
        bool turns;
    };
    const Case cases[] = {
        {"nothing ends it", false, false, false, true},
        {"Escape held", true, false, false, false},
        {"the quit flag set", false, true, false, false},
        {"the window closed", false, false, true, false},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh clock, timer and demo and a zeroed sink, so no pass or frame
        // carries over from the previous case.
        FixedStepClock fixed(10, 1);
        Timer fixedTimer(fixed);
        Demo fixedDemo{*window, fixedTimer};
        fixedDemo.quitFlag = c.quitFlag;
        window->quitRequested = c.closed;
        sink.frames = 0;
        DrawnWindows().clear();
        const bool escape = c.escape;
        EXPECT_EQ(MainLoopTurn(fixedDemo, [escape] { return escape; }, &fixed, FakeTimeline()), c.turns) << c.what;
        EXPECT_EQ(sink.frames, c.turns ? 1 : 0) << c.what;
        // A turn that draws also moves the fixed-step clock on to pass 1; a turn that stops leaves
        // it at 0.
        EXPECT_EQ(fixed.Pass(), c.turns ? 1 : 0) << c.what;
        EXPECT_EQ(DrawnWindows().size(), c.turns ? 1u : 0u) << c.what;
    }
    // The last case leaves the window marked as closed.
    window->quitRequested = false;
}
