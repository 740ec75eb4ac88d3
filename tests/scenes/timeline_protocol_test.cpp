/*
 * Runs single timeline passes at chosen times against the real scenes and checks what the windows
 * leave behind: the held time stamp, the quit flag with nothing presented at the end, and which
 * windows fetch a fresh spectrum. ScriptedSpectrum installs itself as the window's soundtrack for
 * its own lifetime and fills each request with values that change on every call, so a fresh fetch
 * can be told apart from a buffer left by an earlier pass. PassAt sets the clock and returns the
 * window index that RunTimelinePass reports, or -1 once the timeline has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "presentation/timeline.h"
#include "scene_fixture.h"

namespace {
// The window's soundtrack while it lives: answers every spectrum request with
// values of its own, different each call, and counts the requests.
class ScriptedSpectrum final : public SoundtrackPlayer {
  public:
    // The destructor detaches it again, so the window is never left pointing at a destroyed
    // player.
    explicit ScriptedSpectrum(GLWindow &played) : window(played) { window.SetSoundtrack(this); }
    ~ScriptedSpectrum() override { window.SetSoundtrack(nullptr); }
    void PlayMusic(SDL_Window *, const char *, float) override {}
    uint32_t GetSpectrum(float *out) override
    {
        ++calls;
        for (int k = 0; k < 512; ++k)
            out[k] = Value(calls, k);
        return 4096;
    }
    // Call 3, entry 511 gives 0.03 + 0.00511 = 0.03511. The call term changes on every fetch, so
    // an exact match proves the buffer holds the latest fetch and not an earlier one.
    static float Value(int call, int entry) { return static_cast<float>(call) * 0.01f + entry * 1e-5f; }
    int calls = 0;

  private:
    GLWindow &window;
};
} // namespace

// What the timeline's windows carry from pass to pass, with the real scenes.
class TimelineProtocolTest : public SceneTest {
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // These fields are reset so that each test starts from a known held time, spin angle and
        // quit flag.
        demo->heldTime = 0.0f;
        demo->stepAngle = 0.0f;
        demo->quitFlag = false;
    }
    int PassAt(double tenths)
    {
        SetTime(tenths);
        return RunTimelinePass(*demo);
    }
};

TEST_F(TimelineProtocolTest, TheHeldTimeStampIsTakenInTheTwinBumpWindowOnly)
{
    demo->heldTime = 3.5f; // what the stepped spin left
    EXPECT_EQ(PassAt(1790), 17);
    EXPECT_EQ(demo->heldTime, 3.5f);
    EXPECT_EQ(PassAt(1800), 18);
    EXPECT_NEAR(demo->heldTime, 1800.0f, 1e-3f) << "stamped after the frame";
    EXPECT_EQ(PassAt(1900), 19);
    EXPECT_NEAR(demo->heldTime, 1800.0f, 1e-3f) << "the slime scene only reads it";
}

TEST_F(TimelineProtocolTest, SkippingTheTwinBumpWindowLeavesTheSpinsHeldTime)
{
    demo->heldTime = 3.5f;
    const long before = grab->frames;
    EXPECT_EQ(PassAt(1790), 17);
    // Going straight from window 17 to window 19 means window 18 never runs, so its stamp is never
    // taken.
    EXPECT_EQ(PassAt(1900), 19) << "one long pass skips 1795-1895";
    EXPECT_EQ(demo->heldTime, 3.5f);
    // Two passes give two grabbed frames, one per pass, and none for the window that was skipped.
    EXPECT_EQ(grab->frames, before + 2);
}

TEST_F(TimelineProtocolTest, ThePassAtTheEndPresentsNothing)
{
    EXPECT_EQ(PassAt(2249.9), 20);
    const long frames = grab->frames;
    EXPECT_EQ(PassAt(2250), -1);
    EXPECT_TRUE(demo->quitFlag);
    EXPECT_EQ(grab->frames, frames);
}

TEST_F(TimelineProtocolTest, OnlyTheOpeningGreetingsAndSpikeWindowsFetchTheSpectrum)
{
    ScriptedSpectrum source(demo->window);
    // OpeningScene, OpeningSpinScene, GreetingsScene, SpikeScene. The greetings
    // quadrants read entry 7 as the last fetch left it.
    const std::set<int> fetching = {0, 1, 12, 14};
    // Every entry is filled with -1 as an "unwritten" marker, so entry 512 still holding -1 at the
    // end shows that no fetch wrote past entry 511.
    std::fill(std::begin(demo->spectrum), std::end(demo->spectrum), -1.0f);
    float start = 0.0f;
    for (int k = 0; k < kTimelineWindows; ++k) {
        SCOPED_TRACE(k);
        // The snapshot covers the whole spectrum, so a window that does not fetch can be shown to
        // leave every entry unchanged.
        float before[1024];
        std::copy(std::begin(demo->spectrum), std::end(demo->spectrum), before);
        const int callsBefore = source.calls;
        // The pass lands midway through each window. Window 0 runs from 0 to its end, and each
        // later window starts where the previous one ended.
        ASSERT_EQ(PassAt((start + kTimeline[k].end) / 2.0), k);
        if (fetching.count(k)) {
            EXPECT_EQ(source.calls, callsBefore + 1);
            EXPECT_EQ(demo->spectrum[0], ScriptedSpectrum::Value(source.calls, 0));
            EXPECT_EQ(demo->spectrum[511], ScriptedSpectrum::Value(source.calls, 511));
        } else {
            EXPECT_EQ(source.calls, callsBefore);
            EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(demo->spectrum)));
        }
        EXPECT_EQ(demo->spectrum[512], -1.0f) << "entries from 512 on are never written";
        start = kTimeline[k].end;
    }
}
