#pragma once

#include <cmath>
#include <numbers>

// Where a billboard's picture lands in the window: the scenes' 45-degree,
// 4:3 perspective, a camera on the z axis at cameraZ looking at the origin,
// and the 300 x 300 square that a billboard translated to (x, y, z) draws
// 100 units further on. Window pixels, y up from the bottom.

struct Viewport {
    int x, y, width, height;
};
inline constexpr Viewport kFullWindow{0, 0, 800, 600};
// Filled clockwise from the upper left, as the four-quarter scenes fill them.
inline constexpr Viewport kQuadrants[4] = {
    {0, 300, 400, 300}, {400, 300, 400, 300}, {400, 0, 400, 300}, {0, 0, 400, 300}};

struct Rect {
    double left, right, bottom, top;
    bool Contains(double px, double py) const { return px > left && px < right && py > bottom && py < top; }
    bool Overlaps(const Rect &o) const
    {
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    bool Inside(const Viewport &vp) const
    {
        return left >= vp.x && right <= vp.x + vp.width && bottom >= vp.y && top <= vp.y + vp.height;
    }
};

struct Billboard {
    double x, y, z; // the translation the scene gives it
    double cameraZ; // where the scene's camera stands on the z axis
};

// The window point of the picture's point (u across from its left edge, v
// down from its first row, both 0..1).
inline void BillboardPoint(const Billboard &b, const Viewport &vp, double u, double v, double &px, double &py)
{
    const double depth = b.cameraZ - (b.z - 100.0);
    const double f = 1.0 / std::tan(22.5 * std::numbers::pi / 180.0);
    const double ex = b.x - 150.0 + 300.0 * u, ey = b.y + 150.0 - 300.0 * v;
    px = vp.x + vp.width * (1.0 + f / (4.0 / 3.0) * ex / depth) / 2.0;
    py = vp.y + vp.height * (1.0 + f * ey / depth) / 2.0;
}

// The other way: the point of the picture (u, v as above, outside 0..1 off
// the picture) that lands on the window point.
inline void PicturePoint(const Billboard &b, const Viewport &vp, double px, double py, double &u, double &v)
{
    const double depth = b.cameraZ - (b.z - 100.0);
    const double f = 1.0 / std::tan(22.5 * std::numbers::pi / 180.0);
    const double ex = ((px - vp.x) / vp.width * 2.0 - 1.0) * depth * (4.0 / 3.0) / f;
    const double ey = ((py - vp.y) / vp.height * 2.0 - 1.0) * depth / f;
    u = (ex - b.x + 150.0) / 300.0;
    v = (b.y + 150.0 - ey) / 300.0;
}

// The window rectangle of the part of the picture between columns u0..u1 and
// rows v0..v1 (fractions of its side).
inline Rect BillboardPart(const Billboard &b, const Viewport &vp, double u0, double u1, double v0, double v1)
{
    Rect r{};
    BillboardPoint(b, vp, u0, v1, r.left, r.bottom);
    BillboardPoint(b, vp, u1, v0, r.right, r.top);
    return r;
}

// The whole square.
inline Rect BillboardRect(double x, double y, double z, double cameraZ, const Viewport &vp)
{
    return BillboardPart({x, y, z, cameraZ}, vp, 0.0, 1.0, 0.0, 1.0);
}
