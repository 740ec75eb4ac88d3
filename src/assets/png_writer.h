#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGB (channels 3) or RGBA (channels 4) rows, top row first,
// each row channels * width bytes. The file appears under its name only when
// complete. False when it cannot be written; error, when given, then says
// why ("cannot write PATH: No space left on device").
bool WritePng(const std::string &path, const uint8_t *pixels, int width, int height, int channels,
              std::string *error = nullptr);
