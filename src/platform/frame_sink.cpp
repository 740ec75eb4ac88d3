/*
 * Reads finished frames back from GL into memory; PixelSink reuses one RGB buffer across frames
 * and passes each frame to TakePixels.
 */
#include "platform/frame_sink.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

void ReadFrame(int width, int height, PixelLayout layout, uint8_t *out)
{
    const bool words = layout == PixelLayout::Bgra;
    // Alignment 1 keeps RGB rows tightly packed: a width of 5 gives 15-byte rows, not 16.
    glPixelStorei(GL_PACK_ALIGNMENT, words ? 4 : 1);
    if (words)
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    else
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, out);
}

bool PixelSink::TakeFrame(int width, int height)
{
    readBack.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    ReadFrame(width, height, PixelLayout::Rgb, readBack.data());
    return TakePixels(readBack.data(), width, height);
}
