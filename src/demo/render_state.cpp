/*
 * Sets the fixed-function GL state the presentation draws with (light 0, colour, additive
 * blending, lighting, texturing, depth and linear fog), then keeps it on the attribute stack so a
 * restart can pop back to it and keep it again.
 */
#include "demo/render_state.h"

#include <GL/gl.h>

#include <initializer_list>

const float lightAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float lightDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float lightPosition[4] = {0.0f, 0.0f, 100.0f, 1.0f};
const float fogColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void PassLightAndColourState()
{
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // Source scaled by its alpha and added to what is there, so with the 0.5 alpha above each
    // blended draw adds half its colour.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_LIGHTING);
}

void SetGlobalRenderState()
{
    PassLightAndColourState();
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColour);
    // Density applies only to the exponential modes; under GL_LINEAR the fog runs from 200 to 500.
    glFogf(GL_FOG_DENSITY, 0.35f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, 200.0f);
    glFogf(GL_FOG_END, 500.0f);
}

void KeepStartUpRenderState()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

void RestoreStartUpRenderState()
{
    for (GLenum stack : {GLenum{GL_TEXTURE}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(stack);
        glLoadIdentity();
    }
    // The attribute stack holds no matrices, so those were reset by hand first; the pop also puts
    // back the saved matrix mode.
    glPopAttrib();
    // Pushed again so the stack still holds a copy for the next restore.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}
