#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/glwindow.h"
#include "platform/picture.h"
#include "support/frame_grab.h"

namespace {
WindowSize Display(int width, int height, int renderWidth = 0, int renderHeight = 0)
{
    WindowSize size;
    size.width = width;
    size.height = height;
    size.renderWidth = renderWidth;
    size.renderHeight = renderHeight;
    return size;
}

// A frame drawn as a scene would, in the 800x600 design space: a green clear,
// the left half red and the right half blue, a white diagonal line, and the
// GL state left as a scene might leave it (depth test, a texture unit on).
void DrawKnownFrame()
{
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    PictureClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PictureViewport(0, 0, kDesignWidth, kDesignHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    PictureLineWidth(3.0f);
    glBegin(GL_LINES);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2f(-0.9f, -0.7f);
    glVertex2f(0.8f, 0.6f);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

// The frame presented by a window of that size, drawn by DrawKnownFrame.
FrameGrab PresentKnownFrame(const WindowSize &size)
{
    GLWindow window(800, 600, 32, false, "quillane scaler test", size);
    FrameGrab frame;
    if (!window.context)
        return frame;
    window.SetFrameSink(&frame);
    DrawKnownFrame();
    window.Update();
    window.SetFrameSink(nullptr);
    return frame;
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};
} // namespace

// 1920x1080 rendering at 800x600: the frame fills the 1440x1080 picture,
// filtered (the red-blue edge blends over about two pixels, as 1.8 times a
// pixel would), with the picture's outermost pixels those of the rendered
// edge (nothing from beyond it bleeds in) and black bars beside it.
TEST(PictureScalerTest, AKnownFrameIsScaledUpBetweenBlackBars)
{
    const FrameGrab frame = PresentKnownFrame(Display(1920, 1080, 800, 600));
    ASSERT_EQ(frame.width, 1920);
    ASSERT_EQ(frame.height, 1080);
    for (int y : {0, 300, 1079}) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(frame.At(240, y), kRed);
        EXPECT_EQ(frame.At(240 + 700, y), kRed);
        EXPECT_EQ(frame.At(240 + 740, y), kBlue);
        EXPECT_EQ(frame.At(1679, y), kBlue);
        for (int x : {0, 120, 239, 1680, 1800, 1919})
            EXPECT_EQ(frame.At(x, y), kBlack) << "bar at " << x;
        // The edge between texels 399 and 400 lands between picture pixels 719 and 720.
        for (int x : {240 + 719, 240 + 720}) {
            const Rgb mixed = frame.At(x, y);
            EXPECT_GT(mixed.r, 40) << x;
            EXPECT_GT(mixed.b, 40) << x;
            EXPECT_NEAR(mixed.r + mixed.b, 255, 2) << x;
            EXPECT_EQ(mixed.g, 0) << x;
        }
    }
    // The line, three render pixels wide, is scaled with the rest: about 5.4
    // picture pixels, some 3.5 of them white after filtering, along 1411.
    // Widened for the display instead, it would be twice that.
    int white = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 240; x < 1680; ++x) {
            const Rgb p = frame.At(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200)
                ++white;
        }
    EXPECT_GT(white, 3500);
    EXPECT_LT(white, 7500);
}

// A display the size of the render size, or smaller than it, renders the
// picture itself: pixel for pixel the frame of a window without a render size.
TEST(PictureScalerTest, ARenderSizeNoSmallerThanThePictureChangesNoPixel)
{
    struct Case {
        WindowSize size, plain;
    };
    for (const Case &c :
         {Case{Display(0, 0, 800, 600), Display(0, 0)}, Case{Display(640, 480, 800, 600), Display(640, 480)},
          Case{Display(1024, 768, 1024, 768), Display(1024, 768)}}) {
        SCOPED_TRACE(std::to_string(c.plain.width) + "x" + std::to_string(c.plain.height));
        const FrameGrab plain = PresentKnownFrame(c.plain);
        const FrameGrab rendered = PresentKnownFrame(c.size);
        ASSERT_FALSE(plain.pixels.empty());
        EXPECT_EQ(rendered.width, plain.width);
        EXPECT_EQ(rendered.height, plain.height);
        EXPECT_TRUE(rendered.pixels == plain.pixels);
    }
}

// Viewports, line widths and point sizes follow the rendered picture, not the
// display's: the frame is scaled up afterwards.
TEST(PictureScalerTest, ViewportsAndLineWidthsFollowTheRenderSize)
{
    struct Case {
        WindowSize size;
        std::array<GLint, 4> quadrant; // design (400, 0, 400, 300)
        float lineWidth;               // design width 1
    };
    for (const Case &c : {Case{Display(1920, 1080, 800, 600), {400, 0, 400, 300}, 1.0f},
                          Case{Display(1920, 1080, 1024, 768), {512, 0, 512, 384}, 1.28f},
                          Case{Display(1920, 1080, 1280, 720), {480, 0, 480, 360}, 1.2f}}) {
        SCOPED_TRACE(std::to_string(c.size.renderWidth) + "x" + std::to_string(c.size.renderHeight));
        GLWindow window(800, 600, 32, false, "quillane scaler test", c.size);
        ASSERT_NE(window.context, nullptr);
        EXPECT_TRUE(CurrentPictureArea().Scaled());
        GLfloat lineWidth = 0.0f;
        GLfloat pointSize = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        glGetFloatv(GL_POINT_SIZE, &pointSize);
        EXPECT_FLOAT_EQ(lineWidth, c.lineWidth);
        EXPECT_FLOAT_EQ(pointSize, c.lineWidth);
        PictureViewport(400, 0, 400, 300);
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, c.quadrant);
    }
}

// The scenes carry their GL state from frame to frame: scaling the frame up
// must leave every bit of it as the scene left it.
TEST(PictureScalerTest, PresentingLeavesTheScenesStateAsItWas)
{
    GLWindow window(800, 600, 32, false, "quillane scaler test", Display(1920, 1080, 800, 600));
    ASSERT_NE(window.context, nullptr);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    PictureViewport(0, 300, 400, 300);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2.0f, 2.0f, 2.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -1.0, 1.0, 1.0, 5.0);

    const auto snapshot = [] {
        std::vector<double> state;
        for (GLenum capability : {GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_LIGHTING, GL_CULL_FACE, GL_DEPTH_TEST,
                                  GL_TEXTURE_GEN_S, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST})
            state.push_back(glIsEnabled(capability));
        GLint ints[4] = {};
        for (GLenum name : {GL_TEXTURE_BINDING_2D, GL_MATRIX_MODE, GL_PROJECTION_STACK_DEPTH,
                            GL_MODELVIEW_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH}) {
            glGetIntegerv(name, ints);
            state.push_back(ints[0]);
        }
        for (GLenum name : {GL_VIEWPORT, GL_SCISSOR_BOX, GL_POLYGON_MODE, GL_COLOR_WRITEMASK}) {
            glGetIntegerv(name, ints);
            state.insert(state.end(), ints, ints + 4);
        }
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, ints);
        state.push_back(ints[0]);
        GLfloat floats[16] = {};
        for (GLenum name : {GL_COLOR_CLEAR_VALUE, GL_CURRENT_COLOR, GL_CURRENT_TEXTURE_COORDS}) {
            glGetFloatv(name, floats);
            state.insert(state.end(), floats, floats + 4);
        }
        for (GLenum name : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX, GL_TEXTURE_MATRIX}) {
            glGetFloatv(name, floats);
            state.insert(state.end(), floats, floats + 16);
        }
        return state;
    };
    const std::vector<double> before = snapshot();
    FrameGrab frame;
    window.SetFrameSink(&frame);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(window.Update());
    window.SetFrameSink(nullptr);
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}
