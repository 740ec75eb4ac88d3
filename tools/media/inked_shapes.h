#pragma once

#include "canvas.h"

#include <algorithm>
#include <cmath>

// Drawing helpers shared by the painted pictures (the portrait and the closing picture).

// Approximate signed distance to an axis-aligned ellipse.
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

// Paints a shape with a dark ink outline of width line, anti-aliased over px.
inline Colour Shape(Colour c, float sd, Colour fill, float line, float px,
                    Colour ink = Rgb(0.08f, 0.04f, 0.02f))
{
    c = Over(c, ink, Clamp01(0.5f - sd / px));
    return Over(c, fill, Clamp01(0.5f - (sd + line) / px));
}
