#include <gtest/gtest.h>

#include <SDL.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/pcm_decoder.h"
#include "sound/playback.h"

namespace {
// A backend driven by the test: it renders and reports when told to.
class ScriptedBackend final : public AudioBackend {
  public:
    explicit ScriptedBackend(Feed &to) : feed(to) {}
    const char *Kind() const override { return "scripted"; }
    void Start() override { running = true; }
    void Stop() override { running = false; }

    std::vector<int16_t> Render(int64_t frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames * kPcmChannels), 1);
        feed.Render(out.data(), frames);
        return out;
    }
    void Report(int64_t position, uint64_t ticks) { feed.Heard(position, ticks); }

    Feed &feed;
    std::atomic<bool> running{false};
};

// Opens scripted backends, failing while told to, and keeps the last one.
struct ScriptedOpener {
    std::mutex mutex;
    ScriptedBackend *last = nullptr;
    int opened = 0;
    int failuresToCome = 0;
    std::vector<std::string> kinds;
    // The frame heard when the last backend opened.
    const Playback *playback = nullptr;
    int64_t heardAtOpen = -1;

    Playback::BackendOpener Opener()
    {
        return [this](AudioBackend::Feed &feed, std::string &failure, std::string_view kind) {
            std::lock_guard<std::mutex> held(mutex);
            kinds.emplace_back(kind);
            std::unique_ptr<AudioBackend> made;
            if (failuresToCome > 0) {
                --failuresToCome;
                failure = "no server";
                return made;
            }
            auto backend = std::make_unique<ScriptedBackend>(feed);
            if (playback)
                playback->HeardFrame(heardAtOpen);
            last = backend.get();
            ++opened;
            made = std::move(backend);
            return made;
        };
    }
    ScriptedBackend *Last()
    {
        std::lock_guard<std::mutex> held(mutex);
        return last;
    }
    int Opened()
    {
        std::lock_guard<std::mutex> held(mutex);
        return opened;
    }
};

int64_t Ticks(double seconds)
{
    return static_cast<int64_t>(seconds * static_cast<double>(SDL_GetPerformanceFrequency()));
}
} // namespace

// The backend's reports of its rendered position become stream frames through
// where Start put the stream; reports of what went out before the first frame
// since Start say nothing.
TEST(PlaybackTest, ReportsOfRenderedPositionsBecomeStreamFrames)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    ScriptedBackend &backend = *opener.Last();
    playback.SetStream(nullptr);
    EXPECT_FALSE(backend.running);
    backend.Render(3000); // silence queued before playing: positions 0..2999

    playback.Start(44100);
    EXPECT_TRUE(backend.running);
    int64_t heard = 0;
    const uint64_t now = SDL_GetPerformanceCounter();
    backend.Report(2500, now);
    EXPECT_FALSE(playback.HeardFrame(heard)) << "nothing of the stream was rendered yet";

    EXPECT_EQ(backend.Render(1024)[0], 0) << "no stream: silence";
    backend.Report(2500, now); // still the silence before it
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_GE(heard, 44100 - 500);
    EXPECT_LT(heard, 44100 - 500 + 1024);
    backend.Report(3000 + 200, now);
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_GE(heard, 44100 + 200);
    EXPECT_LE(heard, 44100 + 200 + 1024);

    // A new stream forgets the old reports until it is started and rendered.
    playback.SetStream(nullptr);
    EXPECT_FALSE(backend.running);
    EXPECT_FALSE(playback.HeardFrame(heard));
    playback.Start(0);
    backend.Render(256);
    backend.Report(4024 + 100, now);
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_GE(heard, 100);
    EXPECT_LE(heard, 100 + 1024);
}

// Between reports the frame heard moves on with the time, but no further than
// the most the backend rendered between two reports (its fill before starting
// left out): a late report must not run it ahead.
TEST(PlaybackTest, TheFrameHeardMovesOnWithTimeUpToOneStepBetweenReports)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    playback.SetStream(nullptr);
    playback.Start(0);
    ScriptedBackend &backend = *opener.Last();
    const uint64_t now = SDL_GetPerformanceCounter();
    backend.Render(1000);
    backend.Render(500); // two renders between reports make one step
    backend.Report(0, now);
    backend.Render(200);
    const struct {
        int64_t ago;
        int64_t low, high;
    } cases[] = {
        {Ticks(0.01), 441, 441 + 300}, // 10 ms ago: 441 frames on, and a little time for the test
        {Ticks(10.0), 1500, 1500},     // long ago: one step's worth at most
        {-Ticks(1.0), 0, 0},           // a stamp ahead of the clock moves nothing back
    };
    for (const auto &c : cases) {
        backend.Report(0, now - static_cast<uint64_t>(c.ago));
        int64_t heard = -1;
        ASSERT_TRUE(playback.HeardFrame(heard));
        EXPECT_GE(heard, c.low);
        EXPECT_LE(heard, c.high);
    }
}

// Silence the backend's server reports playing is counted, and said once at
// the close; silence rendered before playing is no underrun.
TEST(PlaybackTest, UnderrunsAreCountedAndSaidAtTheClose)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    playback.SetStream(nullptr);
    opener.Last()->Render(4096);
    EXPECT_EQ(playback.Underruns(), 0);
    playback.Start(0);
    opener.Last()->feed.Underrun(441);
    opener.Last()->feed.Underrun(0); // a server that does not say how much
    EXPECT_EQ(playback.Underruns(), 2);
    EXPECT_EQ(playback.UnderrunFrames(), 441);
    EXPECT_EQ(playback.UnsuppliedFrames(), 0); // the server's silence, not the program's
    testing::internal::CaptureStderr();
    playback.Close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("10 ms of silence in 2 underruns\n"), std::string::npos) << said;
}

// A lost backend: the frame heard carries on at the system clock's pace from
// the last report, the loss is said once, a backend of the same kind is
// opened again (at a bounded rate while none opens) and started where the
// sound should be by then, its queue ahead of the frame heard.
TEST(PlaybackTest, ALostBackendIsOpenedAgainAndResumesInStep)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    playback.SetStream(nullptr);
    playback.Start(1000);
    ScriptedBackend *first = opener.Last();
    first->Render(2048);
    first->Render(512);
    const int64_t queue = 2048; // rendered but not heard at the report
    const uint64_t reported = SDL_GetPerformanceCounter();
    first->Report(512, reported);

    testing::internal::CaptureStderr();
    opener.mutex.lock();
    opener.failuresToCome = 2;
    opener.playback = &playback;
    opener.mutex.unlock();
    // The backend is closed on the supervisor's thread from now on: the core
    // is reached without it.
    AudioBackend::Feed &feed = first->feed;
    feed.Lost("Scripted: the server went away");
    feed.Lost("Scripted: and once more"); // said once

    // Carried on past one render's worth, at the system clock's pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int64_t heard = 0;
    ASSERT_TRUE(playback.HeardFrame(heard));
    const double since = static_cast<double>(SDL_GetPerformanceCounter() - reported) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
    EXPECT_NEAR(static_cast<double>(heard), 1000 + 512 + since * kPcmRate, 0.01 * kPcmRate);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (opener.Opened() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(opener.Opened(), 2) << "no backend opened again";
    ScriptedBackend *second = opener.Last();
    // The core places the stream just after the opener returns, then starts it.
    while (!second->running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(second->running);
    int64_t heardWhenStarted = 0;
    ASSERT_TRUE(playback.HeardFrame(heardWhenStarted));
    {
        std::lock_guard<std::mutex> held(opener.mutex);
        ASSERT_EQ(opener.kinds.size(), 4u) << "the first open, two failures and the one that opened";
        EXPECT_EQ(opener.kinds[3], "scripted");
    }
    // Its first frame is the one due when its queue is heard: heard then, the
    // report is taken at once. The core reads the frame heard between the
    // opener's reading and the test's after the start.
    int64_t resumeFrame = 0;
    {
        std::lock_guard<std::mutex> held(opener.mutex);
        resumeFrame = opener.heardAtOpen + queue;
    }
    const int64_t latestResumeFrame = heardWhenStarted + queue;
    ASSERT_LE(resumeFrame, latestResumeFrame);
    const auto ticksOfFrame = [&](int64_t frame) {
        return reported + static_cast<uint64_t>(Ticks(static_cast<double>(frame - 1000 - 512) / kPcmRate));
    };
    // Heard in step, the new backend's reports steer the picture only once it
    // has been heard so for a while: until then the system clock carries on.
    const int64_t settled = (Playback::kSettleFrames + 1023) / 1024 * 1024; // the first report that may be taken
    for (int64_t position = 0; position <= settled; position += 1024) {
        second->Render(1024);
        second->Report(position, ticksOfFrame(resumeFrame + position));
        if (position == 8 * 1024) {
            ASSERT_TRUE(playback.HeardFrame(heard));
            const double carriedOn = static_cast<double>(SDL_GetPerformanceCounter() - reported) /
                                     static_cast<double>(SDL_GetPerformanceFrequency()) * kPcmRate;
            EXPECT_NEAR(static_cast<double>(heard), 1000 + 512 + carriedOn, 0.01 * kPcmRate);
        }
    }
    // The last report was taken: it lies ahead of now, so no more is added.
    int64_t resumed = 0;
    ASSERT_TRUE(playback.HeardFrame(resumed));
    EXPECT_GE(resumed, resumeFrame + settled);
    EXPECT_LE(resumed, latestResumeFrame + settled);
    // Reporting again, the frame heard is capped by the renders once more.
    second->Render(1);
    second->Report(settled + 1, ticksOfFrame(resumeFrame) - static_cast<uint64_t>(Ticks(10.0)));
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_LE(heard, latestResumeFrame + settled + 1 + 2048 + 512); // the first backend's step between reports

    playback.Close();
    const std::string said = testing::internal::GetCapturedStderr();
    const auto lostAt = said.find("the sound was lost (Scripted: the server went away)");
    EXPECT_NE(lostAt, std::string::npos) << said;
    EXPECT_EQ(said.find("the sound was lost", lostAt + 1), std::string::npos) << "said once: " << said;
    EXPECT_NE(said.find("the sound is back"), std::string::npos) << said;
}

// A backend's thread rendering and reporting all the while the main thread
// starts the stream anew: a report is never taken for a Start it did not
// follow (the frames of one are 10 million from the other's).
TEST(PlaybackTest, ReportsNeverOutliveTheStartTheyFollow)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    ScriptedBackend &backend = *opener.Last();
    std::atomic<bool> stop{false};
    std::thread renderer([&] {
        std::vector<int16_t> out(256 * kPcmChannels);
        while (!stop.load()) {
            backend.feed.Render(out.data(), 256);
            backend.feed.Heard(backend.feed.Rendered() - 512, SDL_GetPerformanceCounter());
        }
    });
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
        const int64_t start = (i % 2) * 10000000;
        playback.SetStream(nullptr);
        playback.Start(start);
        int64_t heard = 0;
        if (playback.HeardFrame(heard) && (heard < start - 1024 || heard > start + 1000000))
            ++wrong;
    }
    stop = true;
    renderer.join();
    EXPECT_EQ(wrong, 0);
}

// The thread that renders while playing is raised to real-time scheduling
// where the system grants it (as root it does); the thread that fills the
// queue before the start is not.
TEST(PlaybackTest, TheThreadThatRendersIsRaised)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "real-time scheduling is granted here only to root";
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener()));
    playback.SetStream(nullptr);
    playback.Start(0);
    ScriptedBackend &backend = *opener.Last();
    std::atomic<pid_t> renderer{0};
    std::atomic<bool> stop{false};
    std::thread rendering([&] {
        renderer = static_cast<pid_t>(syscall(SYS_gettid));
        std::vector<int16_t> out(256 * kPcmChannels);
        // Sleeps between renders as a backend's thread does, or the
        // real-time time limit would stop it.
        while (!stop.load()) {
            backend.feed.Render(out.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The policy without its reset-on-fork flag.
    const auto policy = [](pid_t thread) { return sched_getscheduler(thread) & ~SCHED_RESET_ON_FORK; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (policy(renderer.load()) != SCHED_FIFO && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(policy(renderer.load()), SCHED_FIFO);
    EXPECT_EQ(policy(0), SCHED_OTHER) << "the test's own thread, which started playback";
    stop = true;
    rendering.join();
}

// A server that came back may start playing late, and hear later still once
// its stream is linked: the music is then moved to where the picture is (the
// frame heard carried on), not the picture to the music, and the frame heard
// follows the backend again once they have agreed for a while.
TEST(PlaybackTest, MusicThatComesBackLateIsMovedToThePicture)
{
    ScriptedOpener opener;
    Playback playback;
    ASSERT_TRUE(playback.Open(opener.Opener(), false));
    playback.SetStream(nullptr);
    playback.Start(0);
    opener.Last()->Render(1024);
    const uint64_t reported = SDL_GetPerformanceCounter();
    opener.Last()->Report(0, reported); // frame 0 heard, nothing queued after the render
    AudioBackend::Feed &feed = opener.Last()->feed;
    feed.Lost("Scripted: gone");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (opener.Opened() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(opener.Opened(), 2);
    ScriptedBackend &second = *opener.Last();

    // Its first 4096 frames are heard a second late.
    second.Render(4096);
    const uint64_t second_ = SDL_GetPerformanceFrequency();
    const auto dueAt = [&](uint64_t ticks) {
        return static_cast<double>(ticks - reported) / static_cast<double>(second_) * kPcmRate;
    };
    const uint64_t late = reported + static_cast<uint64_t>(Ticks(1.5));
    second.Report(0, late);
    int64_t heard = 0;
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_NEAR(static_cast<double>(heard), dueAt(SDL_GetPerformanceCounter()), 0.01 * kPcmRate)
        << "still carried on at the system clock's pace";
    // What renders next is where the picture will be: a report is in step
    // when its frame is heard at the time the system clock says.
    const auto inStepAt = [&](int64_t position, double later) {
        return reported + static_cast<uint64_t>(Ticks((1.5 * kPcmRate + static_cast<double>(position)) / kPcmRate + later));
    };
    second.Render(1024);
    second.Report(4096 + 10, inStepAt(4096 + 10, 0.0));
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_NEAR(static_cast<double>(heard), dueAt(SDL_GetPerformanceCounter()), 0.01 * kPcmRate)
        << "in step once, still carried on";
    // The stream is then heard 30 ms later: moved again, the picture untouched.
    second.Render(4096);
    second.Report(8192, inStepAt(8192, 0.030));
    const int64_t movedAt = 4096 + 1024 + 4096;
    int64_t position = movedAt;
    for (; position <= movedAt + (Playback::kSettleFrames + 1023) / 1024 * 1024; position += 1024) {
        second.Render(1024);
        second.Report(position, inStepAt(position, 0.030));
        if (position == movedAt + 8 * 1024) {
            ASSERT_TRUE(playback.HeardFrame(heard));
            EXPECT_NEAR(static_cast<double>(heard), dueAt(SDL_GetPerformanceCounter()), 0.01 * kPcmRate)
                << "the later sound did not slow the picture";
        }
    }
    // Agreeing long enough, the last report was taken: ahead of now, as is.
    const int64_t lastFrame = static_cast<int64_t>(1.5 * kPcmRate) + 1323 + (position - 1024);
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(lastFrame), 2);
    second.Render(1);
    second.Report(position - 1024 + 1, SDL_GetPerformanceCounter() - static_cast<uint64_t>(Ticks(10.0)));
    ASSERT_TRUE(playback.HeardFrame(heard));
    EXPECT_GT(heard, lastFrame);
    EXPECT_LE(heard, lastFrame + 1 + 4096) << "capped by the steps again";
}
