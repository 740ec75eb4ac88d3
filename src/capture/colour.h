#pragma once

#include <cstdint>

#include "platform/glwindow.h"

// One frame from the GL's pixels (rows bottom-up, in either layout) to
// limited-range BT.709 Y'CbCr 4:2:0, top row first, as the video is tagged.
// Each chroma sample is the mean of its 2x2 pixels (their centre, as an H.264
// decoder places it by default). Odd sizes repeat the last column and row.
void ConvertToYuv420(const uint8_t *pixels, PixelLayout layout, int width, int height,
                     uint8_t *const planes[3], const int strides[3]);
