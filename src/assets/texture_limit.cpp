/*
 * Asks the GL for GL_MAX_TEXTURE_SIZE, and uses the JPEG default side when it reports nothing.
 */
#include "assets/texture_limit.h"

#include <GL/gl.h>

#include "assets/jpeg.h"

int MaxTextureSide()
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    return maxSide > 0 ? static_cast<int>(maxSide) : kJpegDefaultMaxSide;
}
