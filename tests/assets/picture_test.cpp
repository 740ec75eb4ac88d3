/*
 * Renders one frame from three generated assets: a sphere mesh, a JPEG reflection map and an RGBA
 * PNG overlay, all written to a temporary directory and loaded through Mesh and Texture. The
 * sphere is drawn lit and sphere-mapped, then the overlay is blended over it as a billboard. The
 * frame is read back, flipped to top-first rows and kept as a PNG under the test output directory.
 * Pixel probes check the light's direction and each part of the overlay; some are read before the
 * overlay is drawn because they are the blend's destination colours.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "assets/asset_files.h"
#include "assets/ebr_writer.h"
#include "assets/geometry.h"
#include "assets/mesh.h"
#include "assets/png_writer.h"
#include "assets/texture.h"
#include "support/offscreen_gl.h"
#include "support/temp_dir.h"

namespace {
// A unit sphere of stacks and slices, counter-clockwise seen from outside.
EbrObject Sphere(int stacks, int slices)
{
    // The vertex grid is (stacks + 1) by (slices + 1); column j == slices repeats column 0's
    // position but carries u = 1. Sphere(24, 32) gives 25 * 33 = 825 vertices.
    EbrObject sphere{"sphere", {}, {}, {}};
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double theta = std::numbers::pi * i / stacks;
            const double phi = 2 * std::numbers::pi * j / slices;
            sphere.positions.insert(sphere.positions.end(),
                                    {static_cast<float>(std::sin(theta) * std::sin(phi)),
                                     static_cast<float>(std::cos(theta)),
                                     static_cast<float>(std::sin(theta) * std::cos(phi))});
            sphere.texCoords.insert(sphere.texCoords.end(),
                                    {static_cast<float>(j) / slices, static_cast<float>(i) / stacks});
        }
    // at maps grid row i and column j to a vertex index; each cell gives two triangles, so
    // Sphere(24, 32) has 24 * 32 * 2 = 1536 triangles and 4608 indices.
    const auto at = [&](int i, int j) { return static_cast<uint32_t>(i * (slices + 1) + j); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j)
            sphere.indices.insert(sphere.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                                         at(i + 1, j + 1), at(i, j + 1)});
    return sphere;
}

// A reflection map: sky in the rows sphere mapping sends upwards, ground
// below, a hot spot, and dark bands so the reflection's curvature shows.
std::vector<uint8_t> ReflectionMap(int size)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double up = double(y) / (size - 1); // t grows downwards in the file, upwards on the sphere
            // Sky runs from (40, 120, 230) at the horizon to (100, 220, 230) at up = 1; ground
            // runs from (150, 110, 70) at the horizon down to (70, 50, 30) at up = 0.
            double r = up > 0.5 ? 40 + 120 * (up - 0.5) : 150 - 160 * (0.5 - up);
            double g = up > 0.5 ? 120 + 200 * (up - 0.5) : 110 - 120 * (0.5 - up);
            double b = up > 0.5 ? 230 : 70 - 80 * (0.5 - up);
            // Ground bands are size / 8 columns wide, and even ones are darkened to 60%: at size
            // 256 that gives four dark bands of 32 columns. A size below 8 makes the divisor zero.
            if ((x / (size / 8)) % 2 == 0 && up < 0.5) {
                r *= 0.6;
                g *= 0.6;
                b *= 0.6;
            }
            // spot is the distance from (0.3, 0.75) of the map in tenths of the side; at size 256,
            // 25.6 texels from (76.8, 192) the spot adds 255 / e, about 94, before the clamps keep
            // each channel in 0..255.
            const double spot = std::hypot(x - size * 0.3, y - size * 0.75) / (size * 0.1);
            const double hot = 255 * std::exp(-spot * spot);
            rgb.push_back(static_cast<uint8_t>(std::clamp(r + hot, 0.0, 255.0)));
            rgb.push_back(static_cast<uint8_t>(std::clamp(g + hot, 0.0, 255.0)));
            rgb.push_back(static_cast<uint8_t>(std::clamp(b + hot, 0.0, 255.0)));
        }
    return rgb;
}

constexpr uint8_t kOrange[3] = {255, 140, 0};
constexpr uint8_t kMagenta[3] = {230, 0, 200};

// A frame overlay: opaque orange border, clear inside, a half-transparent disc.
std::vector<uint8_t> FrameOverlay(int size)
{
    std::vector<uint8_t> rgba;
    // At size 256 this gives a 25-texel border and a disc of radius 56.32 centred at (127.5,
    // 127.5) with alpha 128; where border and disc overlap, the border wins.
    const int border = size / 10;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < border || y < border || x >= size - border || y >= size - border;
            const bool disc = std::hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) < size * 0.22;
            if (edge)
                rgba.insert(rgba.end(), {kOrange[0], kOrange[1], kOrange[2], 255});
            else if (disc)
                rgba.insert(rgba.end(), {kMagenta[0], kMagenta[1], kMagenta[2], 128});
            else
                rgba.insert(rgba.end(), {0, 0, 0, 0});
        }
    return rgba;
}

// Sum of the first pixel's three channels, 0 to 765.
int Brightness(const std::vector<uint8_t> &rgba)
{
    return rgba[0] + rgba[1] + rgba[2];
}
} // namespace

using AssetPictureTest = OffscreenGLTest;

// Draws what the scenes draw with these assets and keeps the frame as a PNG.
TEST_F(AssetPictureTest, LitSphereMappedMeshUnderABlendedBillboard)
{
    TempDir dir;
    ASSERT_TRUE(WriteEbr(dir.File("sphere.ebr"), {Sphere(24, 32)}));
    ASSERT_TRUE(WriteJpeg(dir.File("chrome.jpg"), ReflectionMap(256), 256, 256, 3));
    ASSERT_TRUE(WriteBytes(dir.File("frame.png"), EncodeRgbaPng(FrameOverlay(256), 256, 256)));
    // Created before loading so it catches messages from all three loads; an empty list means
    // every file loaded.
    MessageRecorder recorder;
    Mesh sphere(dir.File("sphere.ebr").c_str());
    Texture chrome(dir.File("chrome.jpg").c_str());
    Texture frame(dir.File("frame.png").c_str());
    ASSERT_TRUE(recorder.messages.empty());
    ASSERT_EQ(sphere.objectCount, 1);

    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 800.0 / 600.0, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.05f, 0.05f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // GL_NORMALIZE rescales the normals that the glScalef(50) below also scales. The light has w =
    // 0, making it a direction from the upper left front, set while the modelview is still
    // identity.
    glEnable(GL_NORMALIZE);
    const GLfloat lightPosition[] = {-1.0f, 1.0f, 1.0f, 0.0f};
    const GLfloat ambient[] = {0.15f, 0.15f, 0.15f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    // The sphere: 50 units across at 200 units, left of centre (screen x 291, radius ~181).
    glPushMatrix();
    glTranslatef(-30.0f, 0.0f, -200.0f);
    glScalef(50.0f, 50.0f, 50.0f);
    chrome.Bind();
    EnableSphereMap();
    sphere.Draw();
    DisableSphereMap();
    chrome.Unbind();
    glPopMatrix();

    // Read before the overlay covers them. ReadPixel's y counts from the bottom: lit lies up-left
    // of the sphere's centre (291, 300), shaded lies down-right, and background is off both the
    // sphere and the overlay.
    const std::vector<uint8_t> sphereUnderDisc = ReadPixel(430, 300);
    const std::vector<uint8_t> lit = ReadPixel(200, 390);
    const std::vector<uint8_t> shaded = ReadPixel(400, 190);
    const std::vector<uint8_t> background = ReadPixel(60, 560);

    // The overlay, through the blend: its square spans about x 255-738, y 59-541.
    frame.BeginBlend();
    frame.DrawBillboard(60.0f, 0.0f, -350.0f);
    frame.EndBlend();
    // DrawBillboard leaves lighting on, as BillboardTest checks, so it is switched off here
    // together with the light.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);

    // glReadPixels gives rows bottom first; row y of the PNG is GL row 599 - y, each row being
    // 2400 bytes (800 RGB pixels).
    std::vector<uint8_t> rows(800 * 600 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> topFirst(rows.size());
    for (int y = 0; y < 600; ++y)
        std::copy_n(rows.begin() + (599 - y) * 2400, 2400, topFirst.begin() + y * 2400);
    const std::string picture = std::string(QUILLANE_TEST_OUTPUT_DIR) + "/assets_picture.png";
    EXPECT_TRUE(WritePng(picture, topFirst.data(), 800, 600, 3)) << picture;

    // The sphere stands out from the background and its light falls from the upper left.
    EXPECT_GT(Brightness(lit), Brightness(background) + 60);
    EXPECT_GT(Brightness(lit), Brightness(shaded) + 60);
    // The overlay: opaque border, clear inside, the disc half over the sphere.
    const std::vector<uint8_t> border = ReadPixel(725, 300);
    const std::vector<uint8_t> clear = ReadPixel(660, 470);
    const std::vector<uint8_t> blended = ReadPixel(430, 300);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(border[c], kOrange[c], 2) << "border, channel " << c;
        EXPECT_NEAR(clear[c], background[c], 2) << "clear inside, channel " << c;
        // For red this expects 0.502 * 230 + 0.498 * the sphere's red, within 3.
        const double half = 128.0 / 255.0;
        EXPECT_NEAR(blended[c], half * kMagenta[c] + (1 - half) * sphereUnderDisc[c], 3)
            << "disc, channel " << c;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
