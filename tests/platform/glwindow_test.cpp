/*
 * Tests GLWindow against an offscreen SDL/GL fixture. Construction must leave an 800x600 viewport,
 * depth test, normalize, cull face and a 45-degree perspective. Each Update takes at most one
 * queued SDL event and hands every presented frame to the attached sink: a quit is taken without
 * presenting, while Escape or a window close presents and then posts a quit. Other tests force SDL
 * start-up or pixel-format failures and check the single recorded message and which window owns
 * message boxes. The rest compare read-back frames with and without alpha and check that a resized
 * window gets its picture refitted 4:3 between bars.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "platform/message.h"
#include "support/counting_sink.h"
#include "support/frame_grab.h"
#include "support/offscreen_gl.h"

namespace {
// A failed push ends only this helper, since ASSERT returns from the function it sits in; the
// calling test carries on with the fatal failure recorded.
void Post(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Zero-initialised, so scancode, modifiers and window ID all read as zero and only the key code is
// set.
SDL_Event KeyDown(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

// The window ID is taken from the live window so that the close event is addressed to it.
SDL_Event WindowClose(SDL_Window *window)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window);
    return event;
}

class GLWindowTest : public OffscreenGLTest {
  protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        // SDL's queue is global, so an event left by an earlier test, such as a posted quit, would
        // otherwise be taken by this test's first Update.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        window->quitRequested = false;
        // The sink counts presented frames and keeps the size of the last one, which the Update
        // tests assert on.
        window->SetFrameSink(&sink);
    }
    // The sink dies with the fixture, so it is detached to leave the window holding no pointer to
    // it after the test.
    void TearDown() override { window->SetFrameSink(nullptr); }
    CountingSink sink;
};
} // namespace

TEST_F(GLWindowTest, ConstructionLeavesTheDescribedStateAndProjection)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // gluPerspective(45, 4/3, 1, 10000): f = 1 / tan(22.5 degrees).
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // M_PI / 8 is 22.5 degrees, half the 45-degree field of view, so f is about 2.4142.
    const double f = 1.0 / std::tan(M_PI / 8.0);
    EXPECT_NEAR(m[5], f, 1e-5);
    // m[0] is f / aspect, so this ratio is the aspect itself, 800 / 600.
    EXPECT_NEAR(m[5] / m[0], 800.0 / 600.0, 1e-5);
    // m[10] + 1 = 2n / (n - f), so the quotient is f; with n = 1 and f = 10000 the sum is about
    // -0.0002, which is why the tolerance is a whole unit.
    const double zFar = m[14] / (m[10] + 1.0); // from (far+near)/(near-far) and 2*far*near/(near-far)
    EXPECT_NEAR(zFar, 10000.0, 1.0);
}

TEST_F(GLWindowTest, CompatibilityContextDrawsInImmediateMode)
{
    // Identity matrices are pushed so the quad's vertices are clip coordinates; they are popped at
    // the end to give later tests the window's own projection back.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The depth buffer is never cleared here, so depth testing is turned off to keep it from
    // rejecting the quad.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    // The quad spans -0.5..0.5, which is pixels 200..600 by 150..450, so the centre is red and
    // (10, 10) stays black.
    const auto centre = ReadPixel(400, 300);
    const auto corner = ReadPixel(10, 10);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(corner[0], 0);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(GLWindowTest, UpdatePresentsAndReturnsTrue)
{
    EXPECT_TRUE(window->Update());
    EXPECT_TRUE(window->Update());
    EXPECT_EQ(sink.frames, 2);
    EXPECT_EQ(sink.width, 800);
    EXPECT_EQ(sink.height, 600);
}

// An SDL_QUIT at the head of the queue makes Update return false before anything is presented.
TEST_F(GLWindowTest, QuitIsTakenWithoutPresenting)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Post(quit);
    EXPECT_FALSE(window->Update());
    EXPECT_EQ(sink.frames, 0);
    EXPECT_TRUE(window->quitRequested);
}

TEST_F(GLWindowTest, EscapeAndCloseStillPresentThenPostTheQuit)
{
    // Each event runs on its own, with the frame count and quit flag reset first.
    for (const SDL_Event event : {KeyDown(SDLK_ESCAPE), WindowClose(window->window)}) {
        sink.frames = 0;
        window->quitRequested = false;
        Post(event);
        EXPECT_TRUE(window->Update()) << "the frame that takes the key is still presented";
        EXPECT_EQ(sink.frames, 1);
        SDL_Event queued;
        // SDL_PEEKEVENT leaves the quit in the queue for the loop below to take.
        EXPECT_EQ(SDL_PeepEvents(&queued, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1) << "the quit is posted";
        int presented = 0;
        // Update is called until it takes the quit; the cap of 100 stops a quit that never arrives
        // from hanging the test.
        while (window->Update() && presented < 100)
            ++presented;
        EXPECT_TRUE(window->quitRequested);
        EXPECT_EQ(sink.frames, 1 + presented) << "the call that takes the quit presents nothing";
        // Emptying the queue keeps leftovers from this event away from the next one's run.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(GLWindowTest, OneEventPerUpdate)
{
    Post(KeyDown(SDLK_a));
    Post(KeyDown(SDLK_b));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Post(quit);
    EXPECT_TRUE(window->Update());
    EXPECT_TRUE(window->Update());
    // Each Update takes one event, so two keys are handled with a present each before the third
    // call meets the quit.
    EXPECT_FALSE(window->Update()) << "the quit waits behind two key events";
    EXPECT_EQ(sink.frames, 2);
}

TEST(GLWindowFailures, HandlesNeverObtainedAreCopedWith)
{
    // Without a video driver SDL cannot start: the first step fails with its message,
    // and Update and Destroy still work on the empty handles.
    MessageRecorder recorder;
    // With an unknown driver SDL video cannot start, which the window reports as its first failing
    // step.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    {
        GLWindow window(800, 600, 32, true, "quillane test");
        EXPECT_FALSE(window.IsWindowReady());
        EXPECT_EQ(window.window, nullptr);
        EXPECT_EQ(window.context, nullptr);
        EXPECT_TRUE(window.Update());
        window.Destroy();
        // A second Destroy on handles never obtained must still be harmless.
        window.Destroy();
    }
    // Later tests need the offscreen driver back.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Unable to register window class");
    EXPECT_EQ(recorder.messages[0].caption, "GLWindow::GLWindow");
}

TEST(GLWindowFailures, APixelFormatTheSystemCannotGiveIsReported)
{
    // Nothing gives 64 samples a pixel: no GL window can be made, a plain one can.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    // No GL window can be made with 64 samples a pixel, so GL set-up fails after the plain window
    // exists.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 64);
    std::vector<SDL_Window *> owners;
    MessageRecorder recorder;
    // The recorder's hook, and who owned each box when it was shown.
    SetMessageHook([&](const char *text, const char *caption) {
        recorder.messages.push_back({text, caption});
        owners.push_back(MessageOwner());
    });
    {
        GLWindow window(800, 600, 32, false, "quillane test");
        EXPECT_FALSE(window.IsWindowReady());
        EXPECT_NE(window.window, nullptr) << "the window stays, to own the box";
        EXPECT_EQ(window.context, nullptr);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, "Unable to set pixel format");
        EXPECT_EQ(recorder.messages[0].caption, "GLWindow::GLWindow");
        EXPECT_EQ(owners[0], window.window);
    }
    EXPECT_EQ(MessageOwner(), nullptr) << "a destroyed window owns no box";
    // GL attributes persist across windows; without the reset, later windows would ask for 64
    // samples as well.
    SDL_GL_ResetAttributes();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(GLWindowFailures, OffscreenWindowsIgnoreTheEnvironmentsDriver)
{
    // Shots and captures ask for offscreen in their window size; the driver a
    // user set for play must not take them to a display, or to nothing.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    {
        WindowSize size;
        // The offscreen flag makes the window choose the offscreen driver regardless of
        // SDL_VIDEODRIVER.
        size.offscreen = true;
        GLWindow window(800, 600, 32, false, "quillane test", size);
        EXPECT_TRUE(window.IsWindowReady());
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    }
    {
        GLWindow window(800, 600, 32, false, "quillane test");
        EXPECT_FALSE(window.IsWindowReady()) << "play keeps the user's driver";
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST(GLWindowOwner, ThePresentationsWindowOwnsTheBoxesWhileItLives)
{
    EXPECT_EQ(MessageOwner(), nullptr);
    {
        GLWindow window(800, 600, 32, false, "quillane test");
        ASSERT_TRUE(window.IsWindowReady());
        EXPECT_EQ(MessageOwner(), window.window);
    }
    EXPECT_EQ(MessageOwner(), nullptr);
}

// A capture asks for an alpha channel to read frames back as a plain copy.
// Nothing the presentation draws reads the destination's alpha, so blended
// and cleared frames come out the same colour to the last bit.
TEST(GLWindowPixelFormat, AnAlphaChannelChangesNoColour)
{
    // frames[0] is drawn without an alpha channel, frames[1] with one, with identical drawing in
    // each.
    std::vector<uint8_t> frames[2];
    for (int alpha = 0; alpha < 2; ++alpha) {
        WindowSize size;
        size.alphaChannel = alpha != 0;
        GLWindow window(800, 600, 32, false, "quillane pixel format test", size);
        ASSERT_NE(window.context, nullptr);
        // The count is checked only when alpha was asked for; a format without alpha may still
        // report some bits.
        GLint alphaBits = -1;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        if (alpha) {
            EXPECT_GT(alphaBits, 0);
        }
        glClearColor(0.2f, 0.4f, 0.6f, 0.0f); // as the greetings clear, alpha 0
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Source-alpha over, additive and replace each read only source alpha, never the
        // destination's.
        const GLenum factors[][2] = {
            {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_SRC_ALPHA, GL_ONE}, {GL_ONE, GL_ZERO}};
        for (int i = 0; i < 3; ++i) {
            glBlendFunc(factors[i][0], factors[i][1]);
            // The triangles start at x = -0.9, -0.4 and 0.1, so neighbours overlap and each blend
            // also lands on earlier ones.
            const float x = -0.9f + 0.5f * static_cast<float>(i);
            glBegin(GL_TRIANGLES);
            glColor4f(1.0f, 0.5f, 0.25f, 0.3f);
            glVertex2f(x, -0.8f);
            glColor4f(0.1f, 0.9f, 0.4f, 0.7f);
            glVertex2f(x + 0.9f, -0.6f);
            glColor4f(0.3f, 0.2f, 1.0f, 0.5f);
            glVertex2f(x + 0.3f, 0.8f);
            glEnd();
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        // The grab is attached for this one Update only, so its pixels are this frame as RGB, 800
        // x 600 x 3 bytes.
        FrameGrab grab;
        window.SetFrameSink(&grab);
        window.Update();
        window.SetFrameSink(nullptr);
        frames[alpha] = grab.pixels;
    }
    ASSERT_EQ(frames[0].size(), size_t{800 * 600 * 3});
    EXPECT_TRUE(frames[0] == frames[1]);
}

// A window the window system sizes again after it opened (a compositor fitting
// full screen to its output) gets its picture fitted anew, 4:3 between bars;
// one that keeps its size keeps its picture.
TEST(GLWindowResize, AWindowSizedAgainGetsItsPictureFittedAgain)
{
    GLWindow window(800, 600, 32, false, "quillane test");
    ASSERT_TRUE(window.IsWindowReady());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const struct {
        int width, height;
        int x, y, pictureWidth, pictureHeight;
    } cases[] = {
        {1024, 600, 112, 0, 800, 600},
        {1024, 1024, 0, 128, 1024, 768},
        {800, 600, 0, 0, 800, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SDL_SetWindowSize(window.window, c.width, c.height);
        // Each Update takes one event and a resize can queue several, so Update is repeated while
        // events remain, at most eight times.
        for (int frame = 0; frame < 8 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
             ++frame)
            ASSERT_TRUE(window.Update());
        const PictureArea &area = CurrentPictureArea();
        EXPECT_EQ(area.drawableWidth, c.width);
        EXPECT_EQ(area.drawableHeight, c.height);
        EXPECT_EQ(area.x, c.x);
        EXPECT_EQ(area.y, c.y);
        EXPECT_EQ(area.width, c.pictureWidth);
        EXPECT_EQ(area.height, c.pictureHeight);
    }
    window.quitRequested = false;
}
