/*
 * Draws small fixed-function scenes, each built around one feature (lighting, fog, texture
 * generation, clamping, blending, 32-bit indexed arrays, stipple, polygon mode, matrix and
 * attribute stacks, mipmaps), into a kCaseSide square, and reads the picture back as RGBA. Every
 * scene begins with Frame, which resets the viewport, both matrices, the clear and the depth test,
 * but any other state a scene enables stays enabled after it returns. Cases() pairs each name with
 * its draw function in a fixed order, and the test matches the native and layer pictures by that
 * index.
 */
#include "layer_cases.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <numbers>

namespace LAYER_CASES {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// The scene's frame: a perspective view from 4 units away, cleared grey.
void Frame()
{
    glViewport(0, 0, kCaseSide, kCaseSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 45-degree vertical field with aspect 1 to match the square viewport; near 1 and far 100
    // hold everything drawn around the origin, 4 units from the eye.
    gluPerspective(45.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glClearColor(0.25f, 0.25f, 0.3f, 1.0f);
    // Depth is cleared as well, because the depth test is turned on next and most scenes rely on
    // it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
}

// The position is transformed by the modelview current at this call, so calling it right after
// Frame fixes the light in the scene while later rotations move only the geometry; w of 1 makes it
// a positional light.
void Light(float x, float y, float z, float w)
{
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float position[4] = {x, y, z, w};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// A unit sphere in immediate mode, with normals, texture coordinates and a
// colour per vertex that varies over it.
void Sphere(int slices, int stacks)
{
    // Each (i, j) cell emits two triangles, six vertices, so Sphere(24, 16) sends 2304 vertices.
    glBegin(GL_TRIANGLES);
    const auto vertex = [](int i, int j, int slicesCount, int stacksCount) {
        // theta runs around the y axis and phi from the top pole (y = 1) to the bottom; i reaches
        // slicesCount at the seam, where theta is 2π, giving the same position as i = 0 but s = 1.
        const float theta = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slicesCount);
        const float phi = kPi * static_cast<float>(j) / static_cast<float>(stacksCount);
        const float x = std::sin(phi) * std::cos(theta);
        const float y = std::cos(phi);
        const float z = std::sin(phi) * std::sin(theta);
        glColor3f(0.5f + 0.5f * x, 0.5f + 0.5f * y, 1.5f * (0.5f + 0.5f * z));
        // On a unit sphere the position is already the unit normal, so only a modelview scale
        // changes its length.
        glNormal3f(x, y, z);
        glTexCoord2f(static_cast<float>(i) / static_cast<float>(slicesCount),
                     static_cast<float>(j) / static_cast<float>(stacksCount));
        glVertex3f(x, y, z);
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i)
            for (const auto &[di, dj] : {std::array{0, 0}, std::array{1, 1}, std::array{0, 1},
                                         std::array{0, 0}, std::array{1, 0}, std::array{1, 1}})
                vertex(i + di, j + dj, slices, stacks);
    glEnd();
}

// One texel per checker square: light where x + y is even (red 240, alpha 255), dark otherwise
// (red 30, alpha 60); green ramps with x and blue with y, e.g. side 4 gives green 40, 90, 140,
// 190.
GLuint Checker(int side, bool alpha, GLint wrap, GLint filter)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool light = ((x + y) & 1) == 0;
            pixels.push_back(light ? 240 : 30);
            pixels.push_back(static_cast<uint8_t>(40 + 200 * x / side));
            pixels.push_back(static_cast<uint8_t>(40 + 200 * y / side));
            if (alpha)
                pixels.push_back(light ? 255 : 60);
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are 3 * side bytes for RGB, which need not be a multiple of the default 4; the
    // alignment stays 1 afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), side, side, 0, format, GL_UNSIGNED_BYTE,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The texture is left bound, so callers only enable GL_TEXTURE_2D and later delete the
    // returned name.
    return name;
}

// Corners go counter-clockwise as seen from +z, with (s0, t0) at bottom left and (s1, t1) at top
// right.
void Quad(float left, float bottom, float right, float top, float z, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex3f(left, bottom, z);
    glTexCoord2f(s1, t0);
    glVertex3f(right, bottom, z);
    glTexCoord2f(s1, t1);
    glVertex3f(right, top, z);
    glTexCoord2f(s0, t1);
    glVertex3f(left, top, z);
    glEnd();
}

void PositionalLight()
{
    Frame();
    Light(1.5f, 1.0f, 1.2f, 1.0f);
    glEnable(GL_NORMALIZE);
    // Back faces are culled, which leaves the near half of the sphere to shade.
    glEnable(GL_CULL_FACE);
    glScalef(1.4f, 1.4f, 1.4f); // normals come out scaled, which GL_NORMALIZE undoes
    Sphere(24, 16);
}

void NormalsUnnormalised()
{
    Frame();
    Light(0.0f, 2.0f, 2.0f, 1.0f);
    glEnable(GL_CULL_FACE);
    // With GL_NORMALIZE off, the transformed normals keep whatever length the scale gives them,
    // and lighting uses them as they are.
    glScalef(0.7f, 0.7f, 0.7f); // shorter normals: a darker sphere without GL_NORMALIZE
    Sphere(24, 16);
}

void ColourMaterial()
{
    Frame();
    Light(-1.0f, 1.0f, 2.0f, 1.0f);
    glEnable(GL_NORMALIZE);
    // In the default colour-material mode the per-vertex colours from Sphere become the ambient
    // and diffuse material.
    glEnable(GL_COLOR_MATERIAL);
    glRotatef(30.0f, 1.0f, 1.0f, 0.0f);
    Sphere(24, 16);
}

void TwoSidedLighting()
{
    Frame();
    Light(0.0f, 0.0f, 3.0f, 1.0f);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    // Back faces are lit with the negated normal, so the left half's nz of -1 becomes +1 when it
    // is lit as a back, facing the light like the right half.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // A tilted sheet of two halves, normals toward the light: the left one
    // wound clockwise, so its back faces the viewer and is lit as a back.
    glRotatef(40.0f, 0.0f, 1.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 2; ++k) {
        // k = 0 is the left half, x from -1.2 to 0; k = 1 the right half, 0 to 1.2.
        const float x0 = k == 0 ? -1.2f : 0.0f;
        const float x1 = k == 0 ? 0.0f : 1.2f;
        const float nz = k == 0 ? -1.0f : 1.0f;
        const float corners[6][2] = {{x0, -1.0f}, {x1, -1.0f}, {x1, 1.0f},
                                     {x0, -1.0f}, {x1, 1.0f},  {x0, 1.0f}};
        for (int v = 0; v < 6; ++v) {
            // Reading the six corners backwards for the left half reverses both of its triangles.
            const float *corner = corners[k == 0 ? 5 - v : v];
            glNormal3f(0.3f, 0.0f, nz);
            // Bottom corners orange and top corners blue, so each half shades from one to the
            // other vertically.
            if (corner[1] < 0.0f)
                glColor3f(1.0f, 0.6f, 0.2f);
            else
                glColor3f(0.2f, 0.6f, 1.0f);
            glVertex3f(corner[0], corner[1], 0.0f);
        }
    }
    glEnd();
}

void LinearFog()
{
    Frame();
    const float colour[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    // Fog factor f = (12 - depth) / 9 in eye space, clamped to 0..1: a point 7.5 units away gets
    // 0.5, anything nearer than 3 is unfogged and anything past 12 is the fog colour.
    glFogf(GL_FOG_START, 3.0f);
    glFogf(GL_FOG_END, 12.0f);
    glEnable(GL_FOG);
    // A floor running away from the viewer, in coloured bands.
    glBegin(GL_QUADS);
    for (int i = 0; i < 12; ++i) {
        // Twelve bands 1.5 deep from z = 2 down to z = -16, that is 2 to 20 units from the eye at
        // z = 4, so the floor spans the whole fog range.
        const float z0 = 2.0f - static_cast<float>(i) * 1.5f;
        const float z1 = z0 - 1.5f;
        // Red alternates every band and blue is high on every third, so neighbouring bands always
        // differ.
        glColor3f(i % 2 ? 0.1f : 0.9f, 0.3f, i % 3 ? 0.2f : 0.8f);
        glVertex3f(-2.0f, -1.0f, z0);
        glVertex3f(2.0f, -1.0f, z0);
        glVertex3f(2.0f, -1.0f, z1);
        glVertex3f(-2.0f, -1.0f, z1);
    }
    glEnd();
}

void SphereMap()
{
    Frame();
    const GLuint texture = Checker(16, false, GL_REPEAT, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    // Both S and T are generated from the eye-space reflection of each vertex, overriding the
    // texture coordinates Sphere sends.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // Sphere-map generation works from the normals, which GL_NORMALIZE keeps at unit length.
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glRotatef(25.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.3f, 0.0f, 0.0f);
    Sphere(32, 20);
    glDeleteTextures(1, &texture);
}

void ClampToBorder()
{
    Frame();
    // A 4x4 texture magnified and drawn past both ends: GL_CLAMP blends its
    // edges with the transparent black border.
    const GLuint texture = Checker(4, false, GL_CLAMP, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    // The quad is 3 units wide for 1.5 units of s, so s = 0 falls at x = -1 and s = 1 at x = 1;
    // the outer 0.5 on each side lies in the clamped region. White leaves the texture colours
    // unchanged under the default modulate.
    Quad(-1.5f, -1.5f, 1.5f, 1.5f, 0.0f, -0.25f, -0.25f, 1.25f, 1.25f);
    glDeleteTextures(1, &texture);
}

void ReplaceAndBlend()
{
    Frame();
    // All three quads lie at z = 0; with the depth test on, the later ones would fail the default
    // less-than test against the first.
    glDisable(GL_DEPTH_TEST);
    const GLuint texture = Checker(8, true, GL_REPEAT, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.2f, 1.0f, 0.2f, 0.3f); // replaced by the texture, alpha included
    // Texture coordinates 0..2 with GL_REPEAT draw the 8x8 checker twice across, each texel 0.125
    // units wide.
    Quad(-1.5f, -1.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Result is source plus destination times source colour, so where this quad overlaps the first
    // it brightens by a factor.
    glBlendFunc(GL_ONE, GL_SRC_COLOR);
    glColor4f(0.8f, 0.4f, 0.9f, 1.0f);
    Quad(-0.5f, -0.5f, 1.5f, 1.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    // Additive: the untextured blue quad adds half its colour to whatever lies below.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.1f, 0.3f, 0.9f, 0.5f);
    Quad(-1.0f, -1.2f, 1.2f, -0.2f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glDeleteTextures(1, &texture);
}

// A grid of more than 65536 vertices, drawn by 32-bit indices into its far end.
struct Grid {
    std::vector<float> positions, normals, texCoords;
    std::vector<uint32_t> indices;
};

const Grid &BigGrid()
{
    // Built once per process on first use and shared by ArraysWithBigIndices and StippledWire.
    static const Grid grid = [] {
        Grid g;
        // 70000 leading vertices plus 21 * 21 = 441 drawn ones make 70441, so every index is at
        // least 70000 and past what a 16-bit index can reach.
        constexpr int kUnused = 70000; // vertices before the drawn ones, never indexed
        constexpr int kSide = 21;
        for (int i = 0; i < kUnused; ++i) {
            g.positions.insert(g.positions.end(), {0.0f, 0.0f, 0.0f});
            g.normals.insert(g.normals.end(), {0.0f, 0.0f, 1.0f});
            g.texCoords.insert(g.texCoords.end(), {0.0f, 0.0f});
        }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // u and v run 0..1 across the grid, mapped to positions -1.2..1.2 and texture
                // coordinates 0..2.
                const float u = static_cast<float>(x) / (kSide - 1);
                const float v = static_cast<float>(y) / (kSide - 1);
                const float z = 0.3f * std::sin(6.0f * u) * std::cos(5.0f * v);
                g.positions.insert(g.positions.end(), {2.4f * u - 1.2f, 2.4f * v - 1.2f, z});
                // These normals are not unit length; the scene that lights them enables
                // GL_NORMALIZE.
                g.normals.insert(g.normals.end(),
                                 {-0.5f * std::cos(6.0f * u), 0.4f * std::sin(5.0f * v), 1.0f});
                g.texCoords.insert(g.texCoords.end(), {2.0f * u, 2.0f * v});
            }
        // 20 * 20 cells, six indices each: 2400 indices.
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                const auto at = [](int px, int py) {
                    return static_cast<uint32_t>(kUnused + py * kSide + px);
                };
                g.indices.insert(g.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y),
                                                   at(x + 1, y + 1), at(x, y + 1)});
            }
        return g;
    }();
    return grid;
}

void ArraysWithBigIndices()
{
    Frame();
    Light(0.5f, 1.0f, 2.0f, 1.0f);
    glEnable(GL_NORMALIZE);
    const GLuint texture = Checker(8, false, GL_REPEAT, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    const Grid &grid = BigGrid();
    glRotatef(-30.0f, 1.0f, 0.0f, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The arrays point into the static grid, which outlives the draw.
    glVertexPointer(3, GL_FLOAT, 0, grid.positions.data());
    glNormalPointer(GL_FLOAT, 0, grid.normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, grid.texCoords.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(grid.indices.size()), GL_UNSIGNED_INT,
                   grid.indices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDeleteTextures(1, &texture);
}

void StippledWire()
{
    Frame();
    glColor3f(1.0f, 0.9f, 0.3f);
    glLineWidth(1.0f);
    glLineStipple(2, 0x0F3F);
    glEnable(GL_LINE_STIPPLE);
    const Grid &grid = BigGrid();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, grid.positions.data());
    // The index list read in pairs, as the wire look of the meshes draws it.
    glDrawElements(GL_LINES, static_cast<GLsizei>(grid.indices.size() / 4), GL_UNSIGNED_INT,
                   grid.indices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    // The stipple stays enabled, so these six lines through the centre, 30 degrees apart at z =
    // 0.5 in front of the grid, are stippled too.
    glBegin(GL_LINES);
    glColor3f(0.3f, 1.0f, 1.0f);
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * kPi / 6.0f;
        glVertex3f(-1.5f * std::cos(a), -1.5f * std::sin(a), 0.5f);
        glVertex3f(1.5f * std::cos(a), 1.5f * std::sin(a), 0.5f);
    }
    glEnd();
}

void WireframePolygons()
{
    Frame();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glRotatef(20.0f, 1.0f, 1.0f, 0.0f);
    Sphere(10, 6);
    // Polygon mode is set back to fill after the sphere.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void QuadsAndMatrices()
{
    Frame();
    glMatrixMode(GL_PROJECTION);
    // Both matrices are pushed so the unit-square orthographic view holds only for these quads and
    // the perspective from Frame returns after the pops.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Quads of four colours, split into triangles as the GL splits them.
    glBegin(GL_QUADS);
    for (int i = 0; i < 3; ++i) {
        const float x = 0.05f + 0.3f * static_cast<float>(i);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex2f(x, 0.1f);
        glColor3f(0.0f, 1.0f, 0.0f);
        glVertex2f(x + 0.25f, 0.15f + 0.1f * static_cast<float>(i));
        glColor3f(0.0f, 0.0f, 1.0f);
        glVertex2f(x + 0.2f, 0.5f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glVertex2f(x + 0.02f, 0.45f);
    }
    glEnd();
    // A row crossing the top edge: Mesa clips it, and splits its quads the other way.
    glBegin(GL_QUADS);
    for (int i = 0; i < 2; ++i) {
        const float x = 0.1f + 0.45f * static_cast<float>(i);
        glColor3f(1.0f, 1.0f, 0.0f);
        glVertex2f(x, 0.6f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glVertex2f(x + 0.35f, 0.62f);
        glColor3f(1.0f, 0.0f, 1.0f);
        glVertex2f(x + 0.3f, 1.1f);
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex2f(x + 0.02f, 0.9f);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // From here the modelview is again the look-at from Frame.
    glMatrixMode(GL_MODELVIEW);
    // Back in the perspective: nested transforms.
    glTranslatef(0.0f, 0.8f, 0.0f);
    // The push keeps the rotation and scale to the first quad, a 1.5 by 0.5 rectangle turned 35
    // degrees; the second quad gets both translations and ends centred at (0.8, 0.8, -1).
    glPushMatrix();
    glRotatef(35.0f, 0.0f, 0.0f, 1.0f);
    glScalef(1.5f, 0.5f, 1.0f);
    glColor3f(0.9f, 0.5f, 0.1f);
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glPopMatrix();
    glTranslatef(0.8f, 0.0f, -1.0f);
    glColor3f(0.1f, 0.9f, 0.5f);
    Quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

void AttributesAndScissor()
{
    Frame();
    glColor3f(0.2f, 0.8f, 0.2f);
    // Saves the enables, the clear colour and colour mask, the scissor box and the current colour
    // (green), all restored by glPopAttrib.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT);
    glEnable(GL_SCISSOR_TEST);
    // A 60 by 50 pixel box with its lower left corner 10 pixels right and 20 up, in window pixels.
    glScissor(10, 20, 60, 50);
    glClearColor(0.9f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Green writes are blocked: inside the box the white quad sets red and blue to 1 and leaves
    // the 0.1 green of the red clear.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glColor3f(1.0f, 1.0f, 1.0f);
    Quad(-2.0f, -2.0f, 2.0f, 2.0f, -0.5f, 0.0f, 0.0f, 1.0f, 1.0f);
    glPopAttrib();
    // Scissor off, all channels, the colour from before: a green quad over it all.
    Quad(-0.6f, -0.6f, 0.6f, 0.6f, 0.2f, 0.0f, 0.0f, 1.0f, 1.0f);
    // Clears only when the pop left the scissor test on; then the box is cleared again with the
    // restored clear colour, so that state shows in the picture.
    const bool scissorStillOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissorStillOn)
        glClear(GL_COLOR_BUFFER_BIT);
}

void Mipmaps()
{
    Frame();
    // A luminance picture built into levels and drawn small and tilted.
    constexpr int kSide = 64;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels.push_back(static_cast<uint8_t>(((x / 2 + y / 4) % 2) ? 250 : 10));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Builds every level down to 1x1 from the luminance data, with 3 components inside.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, kSide, kSide, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels.data());
    // The nearest level is picked per pixel and filtered linearly within it, so the steeply tilted
    // far part uses smaller levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.8f, 0.6f);
    glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
    // Coordinates 0..4 and 0..6 repeat the texture 4 times across and 6 times up under the default
    // wrap.
    Quad(-2.0f, -4.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 4.0f, 6.0f);
    glDeleteTextures(1, &texture);
}
} // namespace

const std::vector<LayerCase> &Cases()
{
    // Order matters: the test pairs native and layer scenes by index, and the names label the test
    // cases.
    static const std::vector<LayerCase> cases = {
        {"positional_light", PositionalLight},
        {"unnormalised_normals", NormalsUnnormalised},
        {"colour_material", ColourMaterial},
        {"two_sided_lighting", TwoSidedLighting},
        {"linear_fog", LinearFog},
        {"sphere_map", SphereMap},
        {"clamp_border", ClampToBorder},
        {"replace_and_blend", ReplaceAndBlend},
        {"arrays_32bit_indices", ArraysWithBigIndices},
        {"stippled_wire", StippledWire},
        {"wireframe_polygons", WireframePolygons},
        {"quads_and_matrices", QuadsAndMatrices},
        {"attributes_and_scissor", AttributesAndScissor},
        {"mipmaps", Mipmaps},
    };
    return cases;
}

std::vector<uint8_t> ReadPicture()
{
    // 128 * 128 * 4 = 65536 bytes, one row after another starting from the bottom row.
    std::vector<uint8_t> rgba(static_cast<size_t>(kCaseSide) * kCaseSide * 4);
    glFlush();
    // Rows are 512 bytes, so an alignment of 4 leaves them packed with no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kCaseSide, kCaseSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
} // namespace LAYER_CASES
