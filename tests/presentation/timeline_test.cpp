/*
 * Tests the table of timed windows that drives the presentation, and the pass that picks a window
 * from the clock. The fixture runs on an offscreen GL window and sends finished frames to a
 * counting sink. Before each pass it holds a scripted clock at one reading, and the pass returns
 * the window index it ran, or -1 once past the last bound. The tests check that each bound opens
 * the next window, that the final bound draws nothing and raises the quit flag, that a long gap
 * skips a window, and that each row pairs its end with its scene routine.
 */
#include <gtest/gtest.h>

#include "fake_timeline.h"
#include "platform/timer.h"
#include "presentation/timeline.h"
#include "scenes/scenes.h"
#include "support/counting_sink.h"
#include "support/offscreen_gl.h"
#include "support/scripted_clock.h"

namespace {
class TimelineTest : public OffscreenGLTest {
  protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        // Cleared so that each test sees only the windows drawn by its own passes.
        DrawnWindows().clear();
        window->SetFrameSink(&sink);
    }
    // Detaches the sink, a fixture member destroyed with the fixture, so the window keeps no
    // pointer to it.
    void TearDown() override { window->SetFrameSink(nullptr); }

    // One pass with every clock reading at the given time.
    int PassAt(double tenths)
    {
        clock.Hold(tenths);
        // Zeroed before the pass so that a test can count how many readings that one pass took.
        clock.readings = 0;
        return RunTimelinePass(demo, FakeTimeline());
    }

    ScriptedClock clock;
    Timer timer{clock};
    Demo demo{*window, timer};
    CountingSink sink;
};
} // namespace

TEST_F(TimelineTest, EachBoundBelongsToTheWindowItStarts)
{
    for (int k = 0; k < kTimelineWindows; ++k) {
        const float bound = kTimeline[k].end;
        // Example: for k = 0 the bound is 140, so 139.99 must run window 0 and exactly 140 must
        // run window 1. The last bound gives -1 instead of a next window.
        EXPECT_EQ(PassAt(bound - 0.01), k) << "just below " << bound;
        // After the reset in PassAt, the pass below bound k must have taken exactly k + 1
        // readings.
        EXPECT_EQ(clock.readings, k + 1) << "one fresh reading per bound tested";
        const int next = k + 1 < kTimelineWindows ? k + 1 : -1;
        EXPECT_EQ(PassAt(bound), next) << "exactly " << bound;
    }
}

TEST_F(TimelineTest, TheEndDrawsNothingAndRaisesTheQuitFlag)
{
    // 2249.99 is below the last bound, 2250, so window 20 still draws and sends one frame to the
    // sink.
    EXPECT_EQ(PassAt(2249.99), 20);
    EXPECT_FALSE(demo.quitFlag);
    EXPECT_EQ(sink.frames, 1);
    // At exactly 2250 the pass returns -1 and sets quitFlag, and the frame count stays at 1.
    EXPECT_EQ(PassAt(2250), -1);
    EXPECT_TRUE(demo.quitFlag);
    EXPECT_EQ(sink.frames, 1) << "no GLWindow::Update at the end";
    EXPECT_EQ(DrawnWindows(), std::vector<int>{20});
}

TEST_F(TimelineTest, ALongPassSkipsAWholeWindow)
{
    // 1790 falls in window 17, which ends at 1795, and 1900 falls in window 19, which covers 1895
    // to 2080. Window 18 lies between them and gets no pass.
    PassAt(1790);
    PassAt(1900);
    EXPECT_EQ(DrawnWindows(), (std::vector<int>{17, 19})) << "the window 1795-1895 is never drawn";
}

TEST(TimelineTable, EveryWindowHasItsBoundAndItsRoutine)
{
    struct Expected {
        float end;
        SceneRoutine scene;
        const char *name;
    };
    // Row k must match kTimeline[k], with ends in increasing order; TitleWordScene appears once
    // for each TitleWord value.
    const Expected expected[kTimelineWindows] = {
        {140, OpeningScene, "OpeningScene"},
        {210, OpeningSpinScene, "OpeningSpinScene"},
        {360, DoubleSpinScene, "DoubleSpinScene"},
        {380, TitleWordScene<TitleWord::None>, "TitleScene(none)"},
        {400, TitleWordScene<TitleWord::Title1>, "TitleScene(title1)"},
        {420, TitleWordScene<TitleWord::Title2>, "TitleScene(title2)"},
        {440, TitleWordScene<TitleWord::Title3>, "TitleScene(title3)"},
        {570, TitleWordScene<TitleWord::Title4>, "TitleScene(title4)"},
        {600, TitleQuadScene, "TitleQuadScene"},
        {740, MetaballScene, "MetaballScene"},
        {890, BumpTrioScene, "BumpTrioScene"},
        {1030, RippleScene, "RippleScene"},
        {1310, GreetingsScene, "GreetingsScene"},
        {1350, GreetingsQuadScene, "GreetingsQuadScene"},
        {1490, SpikeScene, "SpikeScene"},
        {1630, BumpSpikeScene, "BumpSpikeScene"},
        {1770, CreditsScene, "CreditsScene"},
        {1795, CreditsQuadScene, "CreditsQuadScene"},
        {1895, TwinBumpScene, "TwinBumpScene"},
        {2080, SlimeScene, "SlimeScene"},
        {2250, ClosingScene, "ClosingScene"},
    };
    for (int k = 0; k < kTimelineWindows; ++k) {
        EXPECT_EQ(kTimeline[k].end, expected[k].end) << "window " << k;
        EXPECT_EQ(kTimeline[k].scene, expected[k].scene)
            << "window " << k << " should run " << expected[k].name;
    }
    // The end of the presentation is the last window's bound.
    EXPECT_EQ(kPresentationEnd, 2250.0f);
}
