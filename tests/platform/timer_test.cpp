/*
 * Checks that Timer reports tenths of a second since its construction, or since a StartAt reading,
 * from any ClockSource. It also checks GetDelta: after a priming call that returns zero, each call
 * takes two readings, and a stored previous reading of zero counts as no reading yet.
 * ManualClock's counter moves only by hand, while ScriptedClock and FixedStepClock give exact
 * scripted readings and per-pass instants.
 */
#include <gtest/gtest.h>

#include "platform/timer.h"
#include "support/scripted_clock.h"

namespace {
// A counter that only moves when told, at a given frequency.
class ManualClock final : public ClockSource {
  public:
    // Both fields are public so a test can jump the counter between calls; since nothing else
    // moves it, two readings within one call are equal.
    explicit ManualClock(int64_t ticksPerSecond, int64_t start = 0)
        : frequency(ticksPerSecond), counter(start)
    {
    }
    int64_t Counter() override { return counter; }
    int64_t Frequency() override { return frequency; }
    int64_t frequency;
    int64_t counter;
};
} // namespace

TEST(Timer, OneSecondReadsTenTenths)
{
    ManualClock clock(1000000000);
    Timer timer(clock);
    clock.counter += 1000000000;
    EXPECT_NEAR(timer.GetTime(), 10.0f, 1e-6f);
}

TEST(Timer, FirstDeltaIsZeroAndTheSecondIsTheTimeSince)
{
    ManualClock clock(1000);
    Timer timer(clock);
    clock.counter = 2500; // 25 tenths
    EXPECT_EQ(timer.GetDelta(), 0.0f);
    // 1200 ticks since the stored 2500 is 1.2 s, or 12 tenths; the call then stores 3700, so the
    // next 100 ticks read as 1 tenth.
    clock.counter = 3700;
    EXPECT_NEAR(timer.GetDelta(), 12.0f, 1e-4f);
    clock.counter = 3800;
    EXPECT_NEAR(timer.GetDelta(), 1.0f, 1e-4f);
}

TEST(Timer, DeltaRunsFromThePreviousCallsSecondReadingToThisCallsFirst)
{
    ScriptedClock clock;
    clock.Push(0);  // construction
    clock.Push(10); // the first call primes previous
    clock.Push(15); // second call: its reading for d ...
    clock.Push(17); // ... and the one it keeps
    clock.Push(20);
    clock.Push(21);
    Timer timer(clock);
    EXPECT_EQ(timer.GetDelta(), 0.0f);
    EXPECT_EQ(timer.GetDelta(), 5.0f);
    EXPECT_EQ(timer.GetDelta(), 3.0f) << "20 less the 17 stored by the call before";
    // Six readings: one at construction, one on the priming call, and two on each of the other
    // calls.
    EXPECT_EQ(clock.readings, 6);
}

TEST(Timer, PreviousOfExactlyZeroActsAsAFirstCall)
{
    ManualClock clock(1000);
    Timer timer(clock);
    EXPECT_EQ(timer.GetDelta(), 0.0f); // stores a reading of exactly 0
    clock.counter = 500;
    EXPECT_EQ(timer.GetDelta(), 0.0f) << "a stored 0 means no value yet";
    clock.counter = 800;
    // The second call stored 500, so 300 ticks at 1000 a second is 0.3 s, or 3 tenths.
    EXPECT_NEAR(timer.GetDelta(), 3.0f, 1e-4f);
}

TEST(Timer, TimeZeroIsTheStartOfPlaybackAfterAMonthOfUptime)
{
    // Thirty days in nanoseconds is about 2.6e15 ticks, far beyond the 2^24 integers a float holds
    // exactly.
    const int64_t month = int64_t{30} * 24 * 3600 * 1000000000;
    ManualClock clock(1000000000, month + 123456789);
    Timer timer(clock);
    // Rounded to float, the start would be off by up to 0.8 s at this uptime.
    EXPECT_NEAR(timer.GetTime(), 0.0f, 1e-5f); // a microsecond is 1e-5 tenths
    clock.counter += 1000000;                  // one millisecond later
    EXPECT_NEAR(timer.GetTime(), 0.01f, 1e-5f);
}

TEST(Timer, StartedAtAnEarlierReadingReadsTheTimeSinceThen)
{
    ManualClock clock(1000000000, int64_t{5} * 24 * 3600 * 1000000000);
    Timer timer(clock);
    // 21 million ticks at this frequency is 21 ms, so the timer reads 0.21 tenths at once.
    timer.StartAt(clock.counter - 21000000); // 21 ms ago
    EXPECT_NEAR(timer.GetTime(), 0.21f, 1e-5f);
    clock.counter += 1000000000;
    EXPECT_NEAR(timer.GetTime(), 10.21f, 1e-5f);
}

TEST(Timer, FixedStepClockReadsThePassTime)
{
    FixedStepClock clock(60000, 1001);
    Timer timer(clock);
    struct Case {
        int64_t pass;
        double tenths;
    };
    // At 60000/1001 passes a second, pass n falls at n*1001/60000 s, which is ten times that in
    // tenths; pass 13487 reads about 2250.08.
    for (const Case c :
         {Case{0, 0.0}, Case{1, 10 * 1001.0 / 60000}, Case{13487, 13487 * 10 * 1001.0 / 60000}}) {
        clock.SetPass(c.pass);
        EXPECT_NEAR(timer.GetTime(), c.tenths, 3e-4) << "pass " << c.pass; // a float ulp at 2250
        EXPECT_EQ(timer.GetTime(), timer.GetTime()) << "the clock does not move within a pass";
    }
    FixedStepClock sixty(60, 1);
    Timer exact(sixty);
    // At 60 passes a second, pass 13500 is at 225 s, or 2250 tenths, which a float holds exactly.
    sixty.SetPass(13500);
    EXPECT_EQ(exact.GetTime(), 2250.0f) << "a pass on a whole tenth reads exactly that tenth";
}

TEST(Timer, ScriptedClockGivesExactTenths)
{
    ScriptedClock clock;
    clock.Push(0);
    clock.Push(140);
    Timer timer(clock);
    // Construction takes the reading 0 and GetTime takes 140, which reads as exactly 140 tenths.
    EXPECT_EQ(timer.GetTime(), 140.0f);
}
