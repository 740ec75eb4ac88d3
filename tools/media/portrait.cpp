// The portrait: a head with a halo of gold rays on deep blue, the opening's approaching picture.
#include "images.h"
#include "inked_shapes.h"

#include <algorithm>
#include <cmath>

Canvas MakePortrait()
{
    // One pixel in the unit coordinates. Coverage terms of the form Clamp01(0.5 - d/px) fade an
    // edge across a single pixel, reaching full coverage at d = -px/2.
    const float px = 1.0f / 512;
    const float hx = 0.5f, hy = 0.38f; // centre of the head
    return Render(512, 512, 2, [&](float x, float y) {
        // Background: deep blue with gold rays from the head.
        const float dx = x - hx, dy = y - hy;
        const float r = std::hypot(dx, dy);
        const float a = std::atan2(dy, dx);
        // cos(24a) gives 24 bright rays around the head.
        const float rays = 0.5f + 0.5f * std::cos(a * 24);
        // The gold share falls to zero at r = 0.75; for example, at r = 0.375 it is 0.45 times the
        // ray term.
        Colour c = Mix(Rgb(0.05f, 0.08f, 0.35f), Rgb(0.95f, 0.72f, 0.18f),
                       Clamp01(0.9f - r * 1.2f) * (0.55f + 0.45f * rays));
        // The larger of the two offsets from the picture's centre darkens the borders by up to
        // half.
        c = Scale(c, 1.0f - 0.5f * SmoothStep(0.4f, 0.75f, std::max(std::abs(x - 0.5f), std::abs(y - 0.5f))));
        // Halo: gold disc with rings and a cross of rays.
        const float halo = r - 0.235f;
        c = Shape(c, halo, Rgb(1.0f, 0.82f, 0.25f), 0.006f, px);
        if (halo < 0) {
            // A ring falls every 0.03 of radius, shown only from about r 0.16 outwards, in the
            // halo's band outside the head.
            const float ring = std::abs(std::remainder(r, 0.03f));
            c = Mix(c, Rgb(0.75f, 0.5f, 0.1f),
                    0.5f * SmoothStep(0.004f, 0.002f, ring) * SmoothStep(0.15f, 0.17f, r));
            // The cross's arms appear only beyond r 0.17, so the head covers their middle.
            const float cross = std::min(std::abs(dx), std::abs(dy + 0.02f));
            c = Mix(c, Rgb(0.85f, 0.1f, 0.1f),
                    SmoothStep(0.03f, 0.026f, cross) * SmoothStep(0.17f, 0.175f, r));
        }
        // Robe and shoulders.
        const float robe = Ellipse(x, y, 0.5f, 1.06f, 0.46f, 0.5f);
        c = Shape(c, robe, Rgb(0.72f, 0.07f, 0.10f), 0.006f, px);
        // Each later shape paints over the earlier ones, so the order of the steps below sets what
        // covers what.
        if (robe < 0) {
            // A blue mantle over the left shoulder, with a gold hem.
            const float mantle = (y - 0.62f) * 0.8f - (x - 0.5f) * 1.0f - 0.08f;
            const float m = Clamp01(0.5f - (-mantle) / px);
            c = Mix(c, Rgb(0.06f, 0.16f, 0.55f), m);
            c = Mix(c, Rgb(1.0f, 0.8f, 0.2f), SmoothStep(0.008f, 0.004f, std::abs(mantle + 0.01f)));
            // Folds.
            c = Scale(c, 0.85f + 0.15f * std::cos((x * 40 + y * 15)));
        }
        // Hair falling to the shoulders.
        const float hair = std::min(Ellipse(x, y, hx, hy - 0.01f, 0.155f, 0.19f),
                                    std::max(Ellipse(x, y, hx, hy + 0.12f, 0.17f, 0.22f), hy + 0.05f - y));
        c = Shape(c, hair, Rgb(0.30f, 0.16f, 0.07f), 0.005f, px);
        if (hair < 0)
            c = Scale(c, 0.8f + 0.2f * std::cos(std::atan2(y - hy + 0.2f, x - hx) * 70));
        // Neck, face and beard.
        c = Shape(c, Ellipse(x, y, hx, hy + 0.15f, 0.05f, 0.08f), Rgb(0.80f, 0.56f, 0.40f), 0.004f, px);
        const float face = Ellipse(x, y, hx, hy, 0.105f, 0.145f);
        Colour skin = Mix(Rgb(0.96f, 0.77f, 0.58f), Rgb(0.70f, 0.45f, 0.30f),
                          SmoothStep(0.03f, 0.1f, std::abs(x - hx)));
        c = Shape(c, face, skin, 0.004f, px);
        // The beard is the ellipse cut off above a wavy line just below the head's centre.
        const float beard = std::max(Ellipse(x, y, hx, hy + 0.06f, 0.108f, 0.135f),
                                     hy + 0.045f - y - 0.02f * std::cos((x - hx) * 20));
        c = Shape(c, beard, Rgb(0.33f, 0.18f, 0.08f), 0.004f, px);
        if (beard < 0)
            c = Scale(c, 0.85f + 0.15f * std::cos(x * 300 + std::sin(y * 80) * 2));
        // Eyes, brows, nose, mouth.
        for (float side : {-1.0f, 1.0f}) {
            const float ex = hx + side * 0.045f, ey = hy - 0.005f;
            const float eye = Ellipse(x, y, ex, ey, 0.03f, 0.013f);
            c = Shape(c, eye, Rgb(0.97f, 0.95f, 0.9f), 0.003f, px);
            c = Shape(c, std::max(Ellipse(x, y, ex, ey, 0.011f, 0.011f), eye), Rgb(0.25f, 0.14f, 0.06f), 0.0f,
                      px);
            c = Over(c, Rgb(1, 1, 1),
                     Clamp01(0.5f - Ellipse(x, y, ex + 0.004f, ey - 0.004f, 0.003f, 0.003f) / px));
            const float brow = std::abs(Ellipse(x, y, ex, ey + 0.02f, 0.036f, 0.03f)) - 0.003f;
            // The brow is an outline of a larger ellipse, kept only on the part of it above the
            // eye.
            if (y < ey - 0.022f)
                c = Over(c, Rgb(0.2f, 0.1f, 0.04f), Clamp01(0.5f - brow / px));
        }
        const float nose = std::max(std::abs(x - hx - 0.006f) - 0.003f, std::abs(y - hy - 0.04f) - 0.035f);
        c = Over(c, Rgb(0.55f, 0.32f, 0.2f), Clamp01(0.5f - nose / px) * 0.8f);
        const float mouth = Ellipse(x, y, hx, hy + 0.1f, 0.03f, 0.007f);
        c = Shape(c, mouth, Rgb(0.55f, 0.15f, 0.12f), 0.002f, px);
        // Raking light from the upper left for contrast.
        c = Scale(c, 1.1f - 0.25f * Clamp01(x + y - 0.6f));
        return c;
    });
}
