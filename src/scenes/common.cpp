/*
 * Viewport, projection and camera set-up, plus drawing helpers that the scenes call in place of
 * repeating GL sequences. Matrix-mode changes are left to the caller except in
 * LoadScenePerspective and SetCameraOnAxis.
 */
#include "scenes/common.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "assets/geometry.h"
#include "assets/mesh.h"
#include "assets/texture.h"
#include "demo/demo.h"
#include "platform/picture.h"

void AdvanceSteppedSpin(Demo &demo, float d)
{
    // Example: 4.5 plus d 0.3 gives 4.8, which turns 20 degrees and keeps 0.2.
    demo.heldTime = demo.heldTime + d;
    if (demo.heldTime > 4.6f) {
        demo.stepAngle = demo.stepAngle + 20.0f;
        demo.heldTime = demo.heldTime - 4.6f;
    }
}

void LoadScenePerspective()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.3333333333333333, 1.0, 1000.0);
}

void FullWindowView()
{
    PictureViewport(0, 0, kDesignWidth, kDesignHeight);
    LoadScenePerspective();
}

void QuadrantViewport(int q)
{
    // GL viewports count from the lower left, so y 300 is the upper row. q & 3 wraps any q: 5
    // gives quadrant 1.
    static constexpr int kQuadrants[4][2] = {{0, 300}, {400, 300}, {400, 0}, {0, 0}};
    PictureViewport(kQuadrants[q & 3][0], kQuadrants[q & 3][1], 400, 300);
}

void ClearFrame(float red, float green, float blue, float alpha)
{
    glClearColor(red, green, blue, alpha);
    PictureClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void LookAtOriginFrom(float distance)
{
    gluLookAt(0.0, 0.0, distance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void SetCameraOnAxis(float distance)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    LookAtOriginFrom(distance);
}

void DrawOverlay(Texture &texture, float x, float y, float z)
{
    texture.BeginBlend();
    texture.DrawBillboard(x, y, z);
    texture.EndBlend();
}

void DrawSphereMapped(Mesh &mesh, Texture &texture)
{
    EnableSphereMap();
    texture.Bind();
    mesh.Draw();
    texture.Unbind();
    DisableSphereMap();
}

void DrawMeshLayer(Mesh &mesh, Texture &texture, float scale, Turn first, Turn second)
{
    // Push and pop leave the caller's matrix untouched for the next layer.
    glPushMatrix();
    texture.Bind();
    glScalef(scale, scale, scale);
    // GL applies the last-specified transform to vertices first, so the second turn acts on the
    // mesh before the first, then the scale.
    glRotatef(first.angle, first.x, first.y, first.z);
    glRotatef(second.angle, second.x, second.y, second.z);
    mesh.Draw();
    texture.Unbind();
    glPopMatrix();
}
