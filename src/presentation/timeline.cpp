/*
 * Fixes the presentation's ordered time windows and finds the one holding a given time. Each
 * window runs from the previous end up to its own exclusive end, so ends must rise through the
 * table. RunTimelinePass tests against the live clock, while WindowAt tests one fixed time.
 */
#include "presentation/timeline.h"

#include "demo/demo.h"
#include "scenes/scenes.h"
#include "sound/soundtrack.h"

// 2250 tenths is 225 s, so the sound and the picture end together.
static_assert(kSoundtrackSeconds * 10.0 == static_cast<double>(kPresentationEnd),
              "the soundtrack is expected to last as long as the presentation");

const TimelineWindow kTimeline[kTimelineWindows] = {
    {kOpeningEnd, OpeningScene},
    {kOpeningSpinEnd, OpeningSpinScene},
    {360, DoubleSpinScene},
    {kTitleWordCues[0], TitleWordScene<TitleWord::None>},
    {kTitleWordCues[1], TitleWordScene<TitleWord::Title1>},
    {kTitleWordCues[2], TitleWordScene<TitleWord::Title2>},
    {kTitleWordCues[3], TitleWordScene<TitleWord::Title3>},
    {570, TitleWordScene<TitleWord::Title4>},
    {600, TitleQuadScene},
    {740, MetaballScene, true},
    {890, BumpTrioScene},
    {1030, RippleScene},
    {1310, GreetingsScene},
    {1350, GreetingsQuadScene},
    {1490, SpikeScene},
    {1630, BumpSpikeScene},
    {1770, CreditsScene},
    {1795, CreditsQuadScene},
    {1895, TwinBumpScene},
    {2080, SlimeScene},
    {kPresentationEnd, ClosingScene},
};

int RunTimelinePass(Demo &demo, std::span<const TimelineWindow> windows)
{
    for (size_t k = 0; k < windows.size(); ++k) {
        // A fresh reading for every bound tested, as the clock moves on.
        if (demo.timer.GetTime() < windows[k].end) {
            windows[k].scene(demo);
            return static_cast<int>(k);
        }
    }
    // Only a time at or past kPresentationEnd gets here.
    demo.quitFlag = true;
    return -1;
}

int WindowAt(float t, std::span<const TimelineWindow> windows)
{
    for (size_t k = 0; k < windows.size(); ++k)
        if (t < windows[k].end)
            return static_cast<int>(k);
    return -1;
}
