#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sound/pcm_decoder.h"
#include "sound/sdl_backend.h"
#include "support/temp_dir.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Renders silence and keeps what the backend said of a loss.
class LossRecordingFeed final : public AudioBackend::Feed {
  public:
    void Render(int16_t *out, int64_t frames) override
    {
        std::memset(out, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
        rendered.fetch_add(frames);
    }
    int64_t Rendered() const override { return rendered.load(); }
    void Heard(int64_t, uint64_t) override {}
    void Underrun(int64_t) override {}
    void Lost(const char *what) override
    {
        std::lock_guard<std::mutex> held(mutex);
        losses.emplace_back(what);
    }
    std::vector<std::string> Losses()
    {
        std::lock_guard<std::mutex> held(mutex);
        return losses;
    }

    std::atomic<int64_t> rendered{0};

  private:
    std::mutex mutex;
    std::vector<std::string> losses;
};

// SDL's disk driver writing into a pipe this test reads: a reader that stops
// reading makes the driver stop asking, as a dead server's does; a reader that
// goes makes the device go.
class SdlBackendTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0) << std::strerror(errno);
        reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", pipePath.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        std::string failure;
        backend = OpenSdlBackend(feed, failure);
        ASSERT_TRUE(backend) << failure;
    }
    void TearDown() override
    {
        // A writer blocked on the full pipe is freed by the reader going.
        CloseReader();
        backend.reset();
        std::signal(SIGPIPE, previousPipeAction);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // Reads what the driver wrote for that long, looking for a loss as the
    // core does.
    void Drain(std::chrono::milliseconds span)
    {
        std::vector<char> bytes(1 << 16);
        for (const auto end = Clock::now() + span; Clock::now() < end;) {
            while (read(reader, bytes.data(), bytes.size()) > 0) {
            }
            backend->Look();
            std::this_thread::sleep_for(5ms);
        }
    }
    void CloseReader()
    {
        if (reader >= 0)
            close(reader);
        reader = -1;
    }
    // Looks every 50 ms, as the core does, until a loss is told; how long it took.
    Clock::duration LookUntilLost(std::chrono::milliseconds limit)
    {
        const auto from = Clock::now();
        while (feed.Losses().empty() && Clock::now() - from < limit) {
            backend->Look();
            std::this_thread::sleep_for(50ms);
        }
        return Clock::now() - from;
    }

    TempDir dir;
    std::string pipePath = dir.File("device");
    int reader = -1;
    void (*previousPipeAction)(int) = SIG_DFL;
    LossRecordingFeed feed;
    std::unique_ptr<AudioBackend> backend;
};

TEST_F(SdlBackendTest, ADriverThatStopsAskingIsToldLostOnceAfterHalfASecond)
{
    backend->Start();
    Drain(1s);
    EXPECT_GT(feed.rendered.load(), 44100 / 2) << "the driver asked for sound while it was read";
    EXPECT_THAT(feed.Losses(), ::testing::IsEmpty()) << "nothing was lost while the driver asked";

    // Nobody reads: the pipe fills at once and the driver waits on it.
    const Clock::duration took = LookUntilLost(3s);
    EXPECT_THAT(feed.Losses(),
                ::testing::ElementsAre(::testing::HasSubstr("SDL's disk sound driver stopped asking for sound")));
    EXPECT_GE(took, 400ms) << "a driver is given half a second before it is taken as lost";
    LookUntilLost(200ms);
    EXPECT_EQ(feed.Losses().size(), 1u) << "a loss is told once";
}

TEST_F(SdlBackendTest, ADeviceThatGoesIsToldLostOnceAndRendersNothingMore)
{
    backend->Start();
    Drain(300ms);
    // The driver's next write fails: SDL takes the device as gone and goes on
    // calling, into a buffer nobody hears.
    CloseReader();
    for (const auto end = Clock::now() + 2s; feed.Losses().empty() && Clock::now() < end;)
        std::this_thread::sleep_for(5ms);
    EXPECT_THAT(feed.Losses(), ::testing::ElementsAre(::testing::HasSubstr("SDL's disk sound device went away")));
    const int64_t renderedAtLoss = feed.rendered.load();
    for (int look = 0; look < 10; ++look) {
        backend->Look();
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(feed.Losses().size(), 1u) << "a loss is told once";
    EXPECT_EQ(feed.rendered.load(), renderedAtLoss) << "a device that went is given nothing more";
}

TEST_F(SdlBackendTest, ADriverSlowToGetGoingIsNotTakenAsLost)
{
    // The pipe already full of the paused device's silence: the driver's
    // first calls wait, as SDL's PulseAudio driver's do while the server sets
    // a new stream going.
    backend->Start();
    LookUntilLost(1500ms);
    EXPECT_THAT(feed.Losses(), ::testing::IsEmpty());
    Drain(500ms);
    EXPECT_GT(feed.rendered.load(), 0) << "the driver got going once read";
    EXPECT_THAT(feed.Losses(), ::testing::IsEmpty());
}

TEST_F(SdlBackendTest, AStoppedBackendIsNotTakenAsLost)
{
    backend->Start();
    Drain(200ms);
    backend->Stop();
    // Paused, SDL's driver goes on writing silence of its own; nobody reads it.
    LookUntilLost(1s);
    EXPECT_THAT(feed.Losses(), ::testing::IsEmpty());
}
} // namespace
