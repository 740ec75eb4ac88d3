#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "demo/demo.h"
#include "demo/resources.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "support/frame_grab.h"
#include "support/offscreen_gl.h"
#include "test_media.h"

// Calls scene routines one at a time on the test media, with the start-up
// render state, a fixed-step clock whose time the test sets, and every frame
// grabbed instead of presented.
class SceneTest : public OffscreenGLTest {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The clock at `tenths` tenths of a second for every reading until set again.
    void SetTime(double tenths);

    static TestMedia *media;
    static Resources *resources;
    static FixedStepClock *clock;
    static Timer *timer;
    static Demo *demo;
    static FrameGrab *grab;
};

// Where a point of the scene lands on the 800x600 screen, with the standard
// projection and a camera on the z axis at `eye` looking at the origin.
struct ScreenPoint {
    double x, y;
};
ScreenPoint OnScreen(double eye, double x, double y, double z);
