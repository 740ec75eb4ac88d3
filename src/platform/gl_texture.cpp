/*
 * Creates a GL texture name, binds it to GL_TEXTURE_2D and sets both filters and one wrap mode for
 * both axes; no image storage is allocated here.
 */
#include "platform/gl_texture.h"

#include <GL/gl.h>

unsigned int NewTexture2D(int wrap, int minFilter, int magFilter)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    return name;
}
