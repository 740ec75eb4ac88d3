#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "sound/audio_device.h"

namespace {
// An output driven by the test: it pulls and reports when told to.
class ScriptedOutput final : public AudioOutput {
  public:
    explicit ScriptedOutput(Listener &to) : listener(to) {}
    void SetRunning(bool run) override { running = run; }
    void Lock() override {}
    void Unlock() override {}
    int64_t ReportFrames() const override { return 512; }

    // Pulls frames the way an output's thread does, counting its position.
    std::vector<int16_t> Pull(int64_t frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames * 2), 1);
        listener.Pull(out.data(), frames, position);
        position += frames;
        return out;
    }
    void Report(int64_t at, uint64_t ticks) { listener.Playing(at, ticks); }

    Listener &listener;
    bool running = false;
    int64_t position = 0;
};

struct ScriptedDevice {
    ScriptedDevice()
    {
        EXPECT_TRUE(device.Open([this](AudioOutput::Listener &listener, std::string &) {
            auto made = std::make_unique<ScriptedOutput>(listener);
            output = made.get();
            return made;
        }));
    }
    AudioDevice device;
    ScriptedOutput *output = nullptr;
};
} // namespace

// The output's reports of its own position become stream frames through where
// Start put the stream; reports of what played before the first pull since
// Start say nothing.
TEST(AudioDeviceTest, ReportsOfTheOutputsPositionBecomeStreamFrames)
{
    ScriptedDevice scripted;
    AudioDevice &device = scripted.device;
    ScriptedOutput &output = *scripted.output;
    device.SetStream(nullptr);
    EXPECT_FALSE(output.running);
    output.Pull(3000); // silence queued before playing: positions 0..2999

    device.Start(44100);
    EXPECT_TRUE(output.running);
    int64_t heard = 0;
    const uint64_t now = SDL_GetPerformanceCounter();
    output.Report(2500, now);
    EXPECT_FALSE(device.HeardFrame(heard)) << "nothing of the stream was pulled yet";

    EXPECT_EQ(output.Pull(1024)[0], 0) << "no stream: silence";
    output.Report(2500, now); // still the silence before it
    ASSERT_TRUE(device.HeardFrame(heard));
    EXPECT_GE(heard, 44100 - 500);
    EXPECT_LT(heard, 44100 - 500 + 512);
    output.Report(3000 + 200, now);
    ASSERT_TRUE(device.HeardFrame(heard));
    EXPECT_GE(heard, 44100 + 200);
    EXPECT_LE(heard, 44100 + 200 + 512);

    // A new stream forgets the old reports until it is started and pulled.
    device.SetStream(nullptr);
    EXPECT_FALSE(device.HeardFrame(heard));
    device.Start(0);
    output.Pull(256);
    output.Report(4024 + 100, now);
    ASSERT_TRUE(device.HeardFrame(heard));
    EXPECT_GE(heard, 100);
    EXPECT_LE(heard, 100 + 512);
}

// Between reports the frame heard moves on with the time, but no further than
// the output's report interval: a late report must not run it ahead.
TEST(AudioDeviceTest, TheFrameHeardMovesOnWithTimeUpToOneReportsWorth)
{
    ScriptedDevice scripted;
    scripted.device.SetStream(nullptr);
    scripted.device.Start(0);
    scripted.output->Pull(1024);
    const uint64_t second = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    const struct {
        uint64_t ticks;
        int64_t low, high;
    } cases[] = {
        {now - second / 100, 441, 441 + 300}, // 10 ms ago: 441 frames on, and a little time for the test
        {now - 10 * second, 512, 512},        // long ago: one report's worth at most
        {now + second, 0, 0},                 // a stamp ahead of the clock moves nothing back
    };
    for (const auto &c : cases) {
        scripted.output->Report(0, c.ticks);
        int64_t heard = -1;
        ASSERT_TRUE(scripted.device.HeardFrame(heard));
        EXPECT_GE(heard, c.low);
        EXPECT_LE(heard, c.high);
    }
}
