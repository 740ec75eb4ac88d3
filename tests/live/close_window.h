#pragma once

#include <string>

// Asks the window with this exact title to close, as a window manager's close
// button does (a WM_DELETE_WINDOW message). Returns 0, or 1 when no such
// window is on the display named by DISPLAY.
int CloseWindow(const std::string &title);
