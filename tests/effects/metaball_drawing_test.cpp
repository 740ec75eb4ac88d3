/*
 * Tests the metaball effect as the scene uses it: AnimateBalls compared with surfaces rebuilt from
 * the ball table, the drawing of the global triangle list captured as GL primitives, the GL state
 * DrawMetaballs leaves, and a full lit frame written to a PNG. The drawing tests share an
 * offscreen GL context through the MetaballDrawing fixture. The fixture saves the global triangle
 * list before each test and restores it afterwards, so lists set here do not reach other tests.
 * Feedback capture reports vertices in window coordinates, which the identity matrices and the
 * 800x600 viewport make a plain function of the given x.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/png_writer.h"
#include "effects/metaballs.h"
#include "gl_feedback.h"
#include "support/offscreen_gl.h"

namespace {

// Byte comparison: lists match only when every float has the same bits, so equal results mean the
// surfaces came from the same positions, not merely close ones.
bool SameTriangles(const TriangleList &a, const TriangleList &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(IsoTriangle)) == 0;
}

// The triangles a fresh lattice builds from the balls where they stand now.
TriangleList SurfaceOfCurrentBalls()
{
    // Same resolution, level and field as the global lattice after ResetMetaballs, so equal
    // triangles mean equal ball positions.
    Metaballs grid(30, 1.0f, BallField);
    grid.Polygonize();
    return grid.triangles;
}

// AnimateBalls first builds the surface from where the balls stand, then moves them to the given
// time. The triangles of a call therefore show the positions from before that call.
TEST(MetaballAnimation, MovesTheBallsAfterBuildingTheSurface)
{
    ResetMetaballs();
    // Taken before any move, from the start-up table the reset leaves.
    const TriangleList initialSurface = SurfaceOfCurrentBalls();

    AnimateBalls(0.0f);
    // The first call's triangles are those of the start-up positions, even though the balls have
    // already moved to their time-0 places checked below.
    EXPECT_TRUE(SameTriangles(metaballs.triangles, initialSurface));
    // At time 0 the first five balls sit at the origin and the other five at fixed offsets. The
    // strengths are not animated.
    const float expected[kBallCount][3] = {
        {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0},
        {0.2f, 0.4f, 0.3f}, {0.4f, 0.5f, 0.3f}, {0.6f, 0.1f, 0.5f}, {0.4f, 0.2f, 0.5f}, {0.4f, 0.3f, 0.4f},
    };
    const float strengths[kBallCount] = {0.2f, 0.25f, 0.3f, 0.25f, 0.2f, 0.15f, 0.2f, 0.15f, 0.15f, 0.2f};
    for (int b = 0; b < kBallCount; ++b) {
        EXPECT_EQ(balls[b].x, expected[b][0]) << "ball " << b;
        EXPECT_EQ(balls[b].y, expected[b][1]) << "ball " << b;
        EXPECT_EQ(balls[b].z, expected[b][2]) << "ball " << b;
        EXPECT_EQ(balls[b].strength, strengths[b]) << "ball " << b;
    }

    // The same time again: now the surface shows the positions of that time.
    const TriangleList movedSurface = SurfaceOfCurrentBalls();
    // Called again at the same time, the balls stay put, and the surface built from them matches a
    // fresh lattice over those positions.
    AnimateBalls(0.0f);
    EXPECT_TRUE(SameTriangles(metaballs.triangles, movedSurface));
    // The time-0 positions differ from the start-up ones, so the two surfaces differ.
    EXPECT_FALSE(SameTriangles(movedSurface, initialSurface));
}

TEST(MetaballAnimation, MotionFormulas)
{
    ResetMetaballs();
    const float t = 123.5f;
    // Each expectation below redoes the motion as the float product of its constant and t, widened
    // to double for sin or cos and then narrowed back, so it can be compared exactly.
    AnimateBalls(t);
    // Spot checks across the table: ball 2's z (0.5 sin(k7 t)), ball 6's y
    // (0.5 cos(k5 t)), ball 9's x shared with ball 6 but not its y.
    EXPECT_EQ(balls[2].z, static_cast<float>(0.5 * std::sin(static_cast<double>(0.033333335f * t))));
    EXPECT_EQ(balls[6].y, static_cast<float>(0.5 * std::cos(static_cast<double>(0.0125f * t))));
    // Balls 6 and 9 share one x formula, as do balls 1 and 4.
    EXPECT_EQ(balls[9].x, balls[6].x);
    EXPECT_EQ(balls[1].x, balls[4].x);
    EXPECT_NE(balls[9].y, balls[6].y);
    // Every coordinate stays within 0.6 of the origin, inside the lattice's [-1, 1] cube.
    for (const Metaball &ball : balls)
        for (float c : {ball.x, ball.y, ball.z})
            EXPECT_LE(std::fabs(c), 0.6f);
}

class MetaballDrawing : public OffscreenGLTest {
  protected:
    void SetUp() override
    {
        // The base class makes the offscreen context current first. The global list is saved
        // before a test replaces it.
        OffscreenGLTest::SetUp();
        saved = metaballs.triangles;
        // Identity projection and modelview with an 800x600 viewport make a point's normalised x
        // map straight to window x, as WindowX computes.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, 800, 600);
        // With lighting off, the feedback colours are the vertex colours Draw sets.
        glDisable(GL_LIGHTING);
    }
    // Restores the list so triangles set by these tests do not carry over.
    void TearDown() override { metaballs.triangles = saved; }

    // Every test triangle faces +z; only the vertex positions matter to the line tests.
    static IsoTriangle Triangle(Vec3 a, Vec3 b, Vec3 c) { return {{a, b, c}, {0, 0, 1}}; }

    TriangleList saved;
};

// Window position of a point given in normalised device coordinates.
float WindowX(float x)
{
    // E.g. x = 0.5 gives 600 and x = -0.5 gives 200 in the 800-wide viewport.
    return (x + 1.0f) * 400.0f;
}

// Draw emits all vertices as one line stream in list order. Segments therefore pair consecutive
// vertices, even across triangle boundaries, instead of tracing each triangle's edges.
TEST_F(MetaballDrawing, OneLineStreamPairsVerticesAcrossTriangles)
{
    metaballs.triangles = {
        Triangle({0.5f, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}),
        Triangle({0.3f, 0, 0}, {0.4f, 0, 0}, {-0.5f, 0, 0}),
        Triangle({-0.1f, 0, 0}, {-0.2f, 0, 0}, {-0.3f, 0, 0}),
    };
    const auto primitives = CaptureFeedback([] { metaballs.Draw(); });
    // Vertices 1-2, 3-4 (the last of the first triangle with the first of the second), 5-6 and 7-8
    // pair up.
    ASSERT_EQ(primitives.size(), 4u); // nine vertices: the ninth has no partner
    const float pairs[4][2] = {{0.5f, 0.1f}, {0.2f, 0.3f}, {0.4f, -0.5f}, {-0.1f, -0.2f}};
    for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(primitives[s].vertices.size(), 2u);
        EXPECT_NEAR(primitives[s].vertices[0].x, WindowX(pairs[s][0]), 1e-3f) << "segment " << s;
        EXPECT_NEAR(primitives[s].vertices[1].x, WindowX(pairs[s][1]), 1e-3f) << "segment " << s;
    }
    // The expected colours fit red = 0.3 + r² and blue = 0.1 + r², with r² the squared distance
    // from the origin, and green equals red here: r² = 0.25 gives 0.55, 0.55, 0.35.
    const FeedbackVertex &first = primitives[0].vertices[0];
    EXPECT_NEAR(first.r, 0.55f, 1e-6f);
    EXPECT_NEAR(first.g, 0.55f, 1e-6f);
    EXPECT_NEAR(first.b, 0.35f, 1e-6f);
    const FeedbackVertex &second = primitives[0].vertices[1]; // r2 = 0.01
    EXPECT_NEAR(second.r, 0.31f, 1e-6f);
    EXPECT_NEAR(second.b, 0.11f, 1e-6f);

    // An empty list draws no primitive at all.
    metaballs.triangles.clear();
    EXPECT_TRUE(CaptureFeedback([] { metaballs.Draw(); }).empty());
}

// DrawMetaballs sets its own states and leaves the modelview matrix as it found it.
TEST_F(MetaballDrawing, DrawMetaballsLeavesItsStates)
{
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // Each state starts opposite to what the drawing leaves, so the checks below see a change.
    glEnable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    metaballs.triangles = {Triangle({0.5f, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0})};
    DrawMetaballs();
    // Afterwards blending is off, colour material and depth test are on, and two-sided lighting is
    // set. Lighting keeps the off state the fixture gave it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)); // untouched
    GLint twoSide = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    EXPECT_EQ(twoSide, 1);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // Compared bytewise: the modelview matrix must come back exactly.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    GLfloat colour[4];
    // By the fit above, r² = 0.04 gives red 0.34 and blue 0.14.
    glGetFloatv(GL_CURRENT_COLOR, colour); // the last vertex's, (0.2, 0, 0)
    EXPECT_NEAR(colour[0], 0.34f, 1e-6f);
    EXPECT_NEAR(colour[2], 0.14f, 1e-6f);
    // Any GL error raised during the drawing would still be pending here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A frame of the effect as the metaball scene shows it, written out as a PNG
// to look at: the lit, coloured line surface of the ten balls in motion.
TEST_F(MetaballDrawing, RendersTheLitLineSurface)
{
    // The reset gives the start-up table, so the frame is the same on every run.
    ResetMetaballs();
    const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat position[] = {0.0f, 0.0f, 100.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);

    const float p = 130.0f; // the scene's parameter, time x 0.2
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.3333333333333333, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
    glTranslatef(-0.2f, 0.0f, 0.0f);
    // The rotation follows p, 2600 degrees here, about the axis (1, 0.5, 1).
    glRotatef(20.0f * p, 1.0f, 0.5f, 1.0f);
    glClearColor(1, 1, 1, 0);
    // Two calls, because AnimateBalls builds before it moves. The first call moves the balls to
    // 3245. The second builds the surface from those positions and moves on to 3250 = 25 x 130.
    AnimateBalls(25.0f * (p - 0.2f));
    AnimateBalls(25.0f * p);
    // More than 500 triangles are expected at this time.
    ASSERT_GT(metaballs.triangles.size(), 500u);
    DrawMetaballs();
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<uint8_t> pixels(800 * 600 * 3);
    // Rows of 2400 bytes (800 x 3) packed with no padding, so row y starts at y * 2400.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // glReadPixels returns the bottom row first. The copy turns the rows over, taking row y from
    // row 599 - y, to give the top-first order passed to WritePng.
    std::vector<uint8_t> topFirst(pixels.size());
    for (int y = 0; y < 600; ++y)
        std::memcpy(&topFirst[y * 2400], &pixels[(599 - y) * 2400], 2400);
    // The PNG is for looking at; the checks below read the unflipped pixels.
    ASSERT_TRUE(
        WritePng(std::string(EFFECTS_TEST_OUTPUT_DIR) + "/metaballs.png", topFirst.data(), 800, 600, 3));

    // Lines cover part of the white frame, tinted by their colour, and leave
    // the corners of the frame free.
    int drawn = 0;
    int tinted = 0;
    int inTheCorners = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Pure white is the clear colour; every other pixel counts as drawn.
            const uint8_t *px = &pixels[(y * 800 + x) * 3];
            if (px[0] == 255 && px[1] == 255 && px[2] == 255)
                continue;
            ++drawn;
            // A pixel is tinted when its blue is more than 20 below its red, e.g. red 200 and blue
            // 170.
            tinted += px[2] + 20 < px[0];
            // Squares of 40 by 40 pixels at each of the four frame corners.
            inTheCorners += (x < 40 || x >= 760) && (y < 40 || y >= 560);
        }
    // More than 5000 drawn pixels, but fewer than half of the 480000.
    EXPECT_GT(drawn, 5000);
    EXPECT_LT(drawn, 800 * 600 / 2);
    EXPECT_GT(tinted, 1000); // yellowish: less blue than red
    EXPECT_EQ(inTheCorners, 0);
}

} // namespace
