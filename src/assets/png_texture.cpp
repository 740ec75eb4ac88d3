/*
 * Decodes a PNG file, held to the largest texture side the GL reports, and uploads it as a single
 * level of a new 2D texture. It then fills the caller's PngInfo from the decoded image.
 */
#include "assets/png_texture.h"

#include <GL/gl.h>

#include "assets/texture_limit.h"
#include "platform/gl_texture.h"

uint32_t LoadPngTexture(const char *path, PngInfo *info, int wrap, int minFilter, int magFilter,
                        PngProblem *problem)
{
    PngImage image;
    // On a failed read this returns before any texture object is made, so there is nothing to
    // delete; ReadPngFile has already filled in problem.
    if (!ReadPngFile(path, MaxTextureSide(), image, problem))
        return 0;

    const GLuint name = NewTexture2D(wrap, minFilter, magFilter);

    // RGB rows of odd widths are not 4-byte multiples: upload byte-aligned
    // and give the caller back the alignment it had.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = image.channels == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (info) {
        info->width = static_cast<uint32_t>(image.width);
        info->height = static_cast<uint32_t>(image.height);
        info->depth = static_cast<uint32_t>(image.bitDepth);
        // Four channels were uploaded as GL_RGBA, which is 8 bits of alpha. RGB gives 0.
        info->alpha = image.channels == 4 ? 8 : 0;
    }
    return name;
}
