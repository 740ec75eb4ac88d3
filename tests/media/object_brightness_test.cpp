// The meshes seen lit from behind, drawn by their scenes with the generated
// set: from the metaball scene on, the light stays 100 units in front of the
// eye, so nearer meshes show only the ambient share of their maps. The maps
// must be light enough for those meshes to read as shaped objects, not holes.
#include "media_pictures.h"

#include "demo/demo.h"
#include "demo/render_state.h"
#include "demo/resources.h"
#include "effects/metaballs.h"
#include "platform/timer.h"
#include "presentation/fixed_step.h"
#include "presentation/timeline.h"
#include "scene_fixture.h"
#include "scenes/common.h"
#include "scenes/scenes.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace {

class LitFromBehind : public OffscreenGLTest {
  protected:
    static void SetUpTestSuite()
    {
        OffscreenGLTest::SetUpTestSuite();
        messages = new MessageRecorder;
        // The set opens "data/..." from the working directory.
        WorkingDirectory inBuild(std::filesystem::path(QUILLANE_DATA_DIR).parent_path());
        resources = new Resources;
        ResetMetaballs(); // as the presentation starts them
    }
    static void TearDownTestSuite()
    {
        delete resources;
        resources = nullptr;
        delete messages;
        messages = nullptr;
        OffscreenGLTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        ASSERT_TRUE(messages->messages.empty()) << messages->messages.front().text;
        SetGlobalRenderState();
        FullWindowView();
        window->SetFrameSink(&grab);
    }
    void TearDown() override { window->SetFrameSink(nullptr); }

    // The scene's frame at `tenths`, after the titles' last frame and a frame
    // of the metaball scene have left the light and colour state the run has
    // from then on (the light goes through the camera the titles leave). The
    // scene is drawn twice, so it finds the state its own previous frame leaves.
    void DrawAt(SceneRoutine scene, double tenths)
    {
        FixedStepClock clock(100, 1);
        Timer timer(clock);
        Demo demo{*window, timer};
        demo.resources = resources;
        clock.SetPass(std::llround(599.0 * 10));
        TitleQuadScene(demo);
        clock.SetPass(std::llround(700.0 * 10));
        MetaballScene(demo);
        clock.SetPass(std::llround(tenths * 10));
        scene(demo);
        scene(demo);
    }

    // Mean of (R + G + B) / 3 over a disc of the last frame, y up from the bottom.
    double MeanOver(double cx, double cy, double radius) const
    {
        double sum = 0;
        long count = 0;
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) {
                    const Rgb c = grab.At(x, y);
                    sum += (c.r + c.g + c.b) / 3.0;
                    ++count;
                }
        return count ? sum / static_cast<double>(count) : 0.0;
    }

    static MessageRecorder *messages;
    static Resources *resources;
    FrameGrab grab;
};
MessageRecorder *LitFromBehind::messages = nullptr;
Resources *LitFromBehind::resources = nullptr;

// 140.5 s: the spike ball, sphere-mapped with the blue map, 25 units away at
// the centre. Its core (radius 4, about 116 pixels) holds an 80-pixel disc.
TEST_F(LitFromBehind, SpikeBallReadsInAmbientLight)
{
    DrawAt(SpikeScene, 1405);
    const double mean = MeanOver(400, 300, 80);
    std::printf("spike ball at 140.5 s: mean %.1f / 255\n", mean);
    EXPECT_GE(mean, 50.0);
}

// 184.5 s: the swinging mesh, sphere-mapped with the pattern, seen through
// its three-times larger copy (blended as source + destination x source with
// the studio map). It orbits the centre: turned by w x -20 degrees about
// (0, 1, 1) from (10, 0, 0), w = t x 0.09, seen from z = 50.
TEST_F(LitFromBehind, SwingingMeshReadsInAmbientLight)
{
    const double tenths = 1845;
    const double angle = static_cast<float>(tenths * 0.09) * -20.0 * std::numbers::pi / 180.0;
    // (10, 0, 0) turned about the unit axis k = (0, 1, 1) / sqrt 2, which is
    // square to it: 10 cos a along x plus 10 sin a along k x (1, 0, 0) = (0, 1, -1) / sqrt 2.
    const double x = 10 * std::cos(angle), y = 10 * std::sin(angle) / std::sqrt(2.0),
                 z = -10 * std::sin(angle) / std::sqrt(2.0);
    const ScreenPoint centre = OnScreen(50, x, y, z);
    // The bumpy sphere's core (radius about 5) spans about 80 pixels there; take 50.
    DrawAt(TwinBumpScene, tenths);
    const double mean = MeanOver(centre.x, centre.y, 50);
    std::printf("swinging mesh at 184.5 s, centred at (%.0f, %.0f): mean %.1f / 255\n", centre.x, centre.y,
                mean);
    EXPECT_GE(mean, 50.0);
}

} // namespace
