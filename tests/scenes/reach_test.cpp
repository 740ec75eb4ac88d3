// Any instant reached directly draws the frame a run from 0 at the same rate
// draws there, byte for byte, on the build's own media (the soundtrack's
// spectrum included), and the frames after it follow as that run's do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "demo/demo.h"
#include "platform/clock.h"
#include "presentation/fixed_step.h"
#include "presentation/presentation.h"
#include "support/offscreen_gl.h"
#include "test_media.h"

namespace {

constexpr int kFps = 10;

// The first frame of every window after the first, one within each window,
// the very first frame and the last before the end.
constexpr double kInstants[] = {
    0.0,   7.0,   14.0,  17.5,  21.0,  29.3,  36.0,  37.0,  38.0,  39.0,  40.0,  41.0,  42.0,  43.0,
    44.0,  50.0,  57.0,  58.5,  60.0,  67.0,  74.0,  80.0,  89.0,  95.0,  103.0, 118.0, 131.0, 133.0,
    135.0, 142.0, 149.0, 156.0, 163.0, 170.0, 177.0, 178.2, 179.5, 185.0, 189.5, 200.0, 208.0, 224.8,
};

// The frames of the chosen passes, whole.
class KeptFrames final : public PixelSink {
  public:
    KeptFrames(const FixedStepClock &runClock, std::set<int64_t> passes)
        : clock(runClock), wanted(std::move(passes))
    {
    }

    bool TakePixels(const uint8_t *pixels, int width, int height) override
    {
        if (wanted.count(clock.Pass()) > 0)
            frames[clock.Pass()].assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
        return true;
    }

    std::map<int64_t, std::vector<uint8_t>> frames;

  private:
    const FixedStepClock &clock;
    std::set<int64_t> wanted;
};

// Each instant's pass and the one after it.
std::set<int64_t> WantedPasses(const FixedStepClock &clock)
{
    std::set<int64_t> passes;
    for (double seconds : kInstants) {
        passes.insert(PassAt(clock, seconds));
        passes.insert(PassAt(clock, seconds) + 1);
    }
    return passes;
}

PresentationConfig SmallOffscreenRun(FixedStepClock &clock, FrameSink &sink)
{
    PresentationConfig config;
    config.fullScreen = false;
    config.fixedStep = &clock;
    config.frameSink = &sink;
    // Small frames keep a whole run from 0 quick; every pixel still counts.
    config.windowSize.width = 200;
    config.windowSize.height = 150;
    config.windowSize.offscreen = true;
    return config;
}

// Reaches each instant of `order` directly in one run and draws it and the
// frame after it.
std::map<int64_t, std::vector<uint8_t>> ReachEach(const std::vector<double> &order)
{
    FixedStepClock clock(kFps, 1);
    KeptFrames kept(clock, WantedPasses(clock));
    Presentation presentation(SmallOffscreenRun(clock, kept));
    presentation.Start();
    for (double seconds : order) {
        presentation.StepTo(PassAt(clock, seconds));
        EXPECT_TRUE(presentation.Turn([] { return false; }));
        EXPECT_TRUE(presentation.Turn([] { return false; }));
    }
    return kept.frames;
}

class ReachedInstants : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        inBuild = new WorkingDirectory(QUILLANE_BUILD_DIR);
        FixedStepClock clock(kFps, 1);
        KeptFrames kept(clock, WantedPasses(clock));
        RunPresentation(SmallOffscreenRun(clock, kept));
        fromZero = new std::map<int64_t, std::vector<uint8_t>>(std::move(kept.frames));
    }
    static void TearDownTestSuite()
    {
        delete fromZero;
        delete inBuild;
    }

    static void ExpectSameFrames(const std::map<int64_t, std::vector<uint8_t>> &reached)
    {
        ASSERT_EQ(fromZero->size(), 2 * std::size(kInstants)) << "the run from 0 drew every instant";
        for (const auto &[pass, frame] : *fromZero) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " (" + std::to_string(pass / double{kFps}) + " s)");
            const auto found = reached.find(pass);
            ASSERT_NE(found, reached.end()) << "not drawn";
            const auto [mine, theirs] = std::mismatch(found->second.begin(), found->second.end(), frame.begin());
            EXPECT_TRUE(found->second.size() == frame.size() && mine == found->second.end())
                << "differs from the run from 0 at pixel " << (mine - found->second.begin()) / 3;
        }
    }

    static WorkingDirectory *inBuild;
    static std::map<int64_t, std::vector<uint8_t>> *fromZero;
};

WorkingDirectory *ReachedInstants::inBuild = nullptr;
std::map<int64_t, std::vector<uint8_t>> *ReachedInstants::fromZero = nullptr;

} // namespace

TEST_F(ReachedInstants, OneAfterAnotherMatchARunFromZeroByteForByte)
{
    ExpectSameFrames(ReachEach(std::vector<double>(std::begin(kInstants), std::end(kInstants))));
}

// Each instant reached from a later one: the whole carried state, GL state
// included, goes back to the start before stepping on.
TEST_F(ReachedInstants, BackwardsFromLaterOnesMatchARunFromZeroByteForByte)
{
    std::vector<double> backwards(std::rbegin(kInstants), std::rend(kInstants));
    ExpectSameFrames(ReachEach(backwards));
}

TEST_F(ReachedInstants, AStartLaterThanZeroDrawsThatInstantFirst)
{
    FixedStepClock clock(kFps, 1);
    KeptFrames kept(clock, WantedPasses(clock));
    PresentationConfig config = SmallOffscreenRun(clock, kept);
    config.startSeconds = 189.5;
    Presentation presentation(config);
    presentation.Start();
    EXPECT_EQ(clock.Pass(), PassAt(clock, 189.5));
    EXPECT_TRUE(presentation.Turn([] { return false; }));
    EXPECT_TRUE(presentation.Turn([] { return false; }));
    ASSERT_EQ(kept.frames.size(), 2u);
    for (const auto &[pass, frame] : kept.frames)
        EXPECT_EQ(frame, fromZero->at(pass)) << "pass " << pass;
}
