#include "scene_fixture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "demo/render_state.h"
#include "effects/metaballs.h"
#include "scenes/common.h"

TestMedia *SceneTest::media = nullptr;
Resources *SceneTest::resources = nullptr;
FixedStepClock *SceneTest::clock = nullptr;
Timer *SceneTest::timer = nullptr;
Demo *SceneTest::demo = nullptr;
FrameGrab *SceneTest::grab = nullptr;

void SceneTest::SetUpTestSuite()
{
    OffscreenGLTest::SetUpTestSuite();
    media = new TestMedia;
    {
        WorkingDirectory inMedia(media->Directory());
        resources = new Resources;
    }
    SetGlobalRenderState();
    LoadScenePerspective();
    // As the presentation starts them; from here on the scenes carry them along.
    ResetMetaballs();
    // Ten passes per tenth of a second: the test sets the pass, so the time.
    clock = new FixedStepClock(100, 1);
    timer = new Timer(*clock);
    demo = new Demo{*window, *timer};
    demo->resources = resources;
    grab = new FrameGrab;
    window->SetFrameSink(grab);
}

void SceneTest::TearDownTestSuite()
{
    if (window)
        window->SetFrameSink(nullptr);
    delete grab;
    delete demo;
    delete timer;
    delete clock;
    delete resources;
    delete media;
    grab = nullptr;
    demo = nullptr;
    timer = nullptr;
    clock = nullptr;
    resources = nullptr;
    media = nullptr;
    OffscreenGLTest::TearDownTestSuite();
}

void SceneTest::SetUp()
{
    OffscreenGLTest::SetUp();
    ASSERT_NE(resources, nullptr);
}

void SceneTest::SetTime(double tenths)
{
    clock->SetPass(std::llround(tenths * 10.0));
}

ScreenPoint OnScreen(double eye, double x, double y, double z)
{
    // Half the picture height, in scene units, at the point's distance: 300 pixels.
    const double halfHeight = (eye - z) * std::tan(22.5 * std::acos(-1.0) / 180.0);
    return {400.0 + x / halfHeight * 300.0, 300.0 + y / halfHeight * 300.0};
}
