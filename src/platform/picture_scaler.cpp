#include "platform/picture_scaler.h"

#include <GL/gl.h>

#include <initializer_list>

#include "platform/gl_texture.h"

namespace {
// OpenGL 1.1 textures have power-of-two sides.
int PowerOfTwoAtLeast(int size)
{
    int power = 1;
    while (power < size && power < (1 << 30))
        power *= 2;
    return power;
}
} // namespace

PictureScaler::PictureScaler(const PictureArea &area)
{
    const int width = PowerOfTwoAtLeast(area.renderWidth);
    const int height = PowerOfTwoAtLeast(area.renderHeight);
    // Ask first: a size the GL cannot hold is refused here, not by a failed upload.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    GLint accepted = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &accepted);
    if (accepted != width)
        return;

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    while (glGetError() != GL_NO_ERROR) {
    }
    // The quad never samples outside the copied rectangle (see Present), so
    // the wrap mode does not show; repeat is the rasteriser's cheapest.
    GLuint name = NewTexture2D(GL_REPEAT, GL_LINEAR, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    const bool made = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (!made) {
        glDeleteTextures(1, &name);
        return;
    }
    texture = name;
    textureWidth = width;
    textureHeight = height;
}

PictureScaler::~PictureScaler()
{
    if (texture != 0)
        glDeleteTextures(1, &texture);
}

void PictureScaler::Present(const PictureArea &area)
{
    Take(area);
    Show(area);
}

void PictureScaler::Take(const PictureArea &area)
{
    if (texture == 0)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.renderX, area.renderY, area.renderWidth,
                        area.renderHeight);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void PictureScaler::Show(const PictureArea &area)
{
    if (texture == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT |
                 GL_POLYGON_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);

    // The bars, and whatever the scenes left outside their rectangle. A
    // whole-drawable clear is the rasteriser's cheapest way to paint pixels.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Nothing but the texture decides a pixel of the quad.
    for (GLenum capability : {GLenum{GL_DEPTH_TEST},     GLenum{GL_LIGHTING},      GLenum{GL_FOG},
                              GLenum{GL_BLEND},          GLenum{GL_ALPHA_TEST},    GLenum{GL_STENCIL_TEST},
                              GLenum{GL_CULL_FACE},      GLenum{GL_TEXTURE_GEN_S}, GLenum{GL_TEXTURE_GEN_T},
                              GLenum{GL_TEXTURE_GEN_R},  GLenum{GL_TEXTURE_GEN_Q}, GLenum{GL_POLYGON_STIPPLE},
                              GLenum{GL_COLOR_LOGIC_OP}, GLenum{GL_TEXTURE_1D},    GLenum{GL_CLIP_PLANE0},
                              GLenum{GL_CLIP_PLANE1},    GLenum{GL_CLIP_PLANE2},   GLenum{GL_CLIP_PLANE3},
                              GLenum{GL_CLIP_PLANE4},    GLenum{GL_CLIP_PLANE5}})
        glDisable(capability);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(area.x, area.y, area.width, area.height);
    for (GLenum stack : {GLenum{GL_TEXTURE}, GLenum{GL_PROJECTION}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(stack);
        glPushMatrix();
        glLoadIdentity();
    }

    // The picture's edges meet the centres of the outermost texels, so every
    // sample blends texels of the rendered rectangle only: no bleeding of
    // what lies beyond it, and the edge rows and columns come out whole.
    const float left = 0.5f / static_cast<float>(textureWidth);
    const float right = (static_cast<float>(area.renderWidth) - 0.5f) / static_cast<float>(textureWidth);
    const float bottom = 0.5f / static_cast<float>(textureHeight);
    const float top = (static_cast<float>(area.renderHeight) - 0.5f) / static_cast<float>(textureHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(left, bottom);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(right, bottom);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(right, top);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(left, top);
    glVertex2f(-1.0f, 1.0f);
    glEnd();

    for (GLenum stack : {GLenum{GL_TEXTURE}, GLenum{GL_PROJECTION}, GLenum{GL_MODELVIEW}}) {
        glMatrixMode(stack);
        glPopMatrix();
    }
    glPopAttrib(); // the matrix mode, the texture binding and every switch as the scene left them
}
