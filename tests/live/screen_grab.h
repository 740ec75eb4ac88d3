#pragma once

#include <string>

#include "picture_bars.h"

// The root window of the display named by DISPLAY, as it shows now; false
// when there is no display or the grab failed.
bool GrabScreen(ScreenGrab &grab);

// Writes the grab as a binary PPM, to look at when a check fails.
bool WritePpm(const ScreenGrab &grab, const std::string &path);
