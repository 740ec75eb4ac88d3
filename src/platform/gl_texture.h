#pragma once

// A new GL texture object, left bound to GL_TEXTURE_2D, with the wrap mode on
// both axes and the two filters set; the image is the caller's to upload.
unsigned int NewTexture2D(int wrap, int minFilter, int magFilter);
