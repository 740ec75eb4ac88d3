#pragma once

#include "canvas.h"

#include <string>

// The sizes of the program's icon in the hicolor theme (pixels per side).
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Writes the program's icon as DIR/hicolor/<n>x<n>/apps/quillane.png at every
// size: a chrome ball showing the blue reflection map, as the presentation's
// meshes do, with a "q" in the title words' colours. False (after a message)
// when one cannot be written.
bool WriteIcons(const std::string &dir);
