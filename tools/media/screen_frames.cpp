// The screen frames: an opaque border in one theme each around a clear
// window, laid over the scenes.
#include "images.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Signed distance (image units) to the inner window: columns 8%-92%, rows 20%-80%,
// negative inside, with rounded corners.
float WindowDistance(float x, float y, float rounding)
{
    const float qx = std::abs(x - 0.5f) - (0.42f - rounding), qy = std::abs(y - 0.5f) - (0.30f - rounding);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - rounding;
}

Colour FireColour(float heat)
{
    heat = Clamp01(heat);
    if (heat < 0.35f)
        return Mix(Rgb(0.08f, 0.0f, 0.0f), Rgb(0.75f, 0.08f, 0.0f), heat / 0.35f);
    if (heat < 0.7f)
        return Mix(Rgb(0.75f, 0.08f, 0.0f), Rgb(1.0f, 0.6f, 0.05f), (heat - 0.35f) / 0.35f);
    return Mix(Rgb(1.0f, 0.6f, 0.05f), Rgb(1.0f, 0.97f, 0.75f), (heat - 0.7f) / 0.3f);
}
} // namespace

Canvas MakeFrame(const std::string &theme)
{
    const float px = 1.0f / 512;
    return Render(512, 512, 2, [&](float x, float y) {
        const float d = WindowDistance(x, y, theme == "vanlig" ? 0.02f : 0.008f);
        const float inside = Clamp01(0.5f - d / px); // 1 inside the window
        Colour c;
        if (theme == "vanlig") {
            c = Mix(Rgb(0.20f, 0.22f, 0.26f), Rgb(0.08f, 0.09f, 0.11f), y);
            c = Mix(c, Rgb(0.95f, 0.96f, 0.98f), SmoothStep(1.5f * px, 0.5f * px, std::abs(d - 0.006f)));
            c = Mix(c, Rgb(0.1f, 0.75f, 0.85f), SmoothStep(1.5f * px, 0.5f * px, std::abs(d - 0.016f)));
            c.a = 1 - inside;
        } else if (theme == "bass") {
            c = Mix(Rgb(0.16f, 0.16f, 0.18f), Rgb(0.05f, 0.05f, 0.06f), y);
            // Brushed metal.
            c = Scale(c, 0.9f + 0.1f * ValueNoise(x * 4, y * 300, 0, 21));
            // Loudspeakers in the side columns.
            const float colX = x < 0.5f ? 0.04f : 0.96f;
            for (float cy : {0.26f, 0.42f, 0.58f, 0.74f}) {
                const float r = std::hypot(x - colX, y - cy);
                if (r < 0.036f) {
                    const float cone = r / 0.036f;
                    c = Mix(Rgb(0.02f, 0.02f, 0.02f), Rgb(0.35f, 0.35f, 0.38f), cone * cone);
                    c = Mix(c, Rgb(0.7f, 0.7f, 0.75f), SmoothStep(0.004f, 0.001f, std::abs(r - 0.033f)));
                    c = Mix(c, Rgb(0.55f, 0.55f, 0.6f), SmoothStep(0.011f, 0.009f, r));
                }
            }
            // Level bars along the top and bottom bands, next to the window.
            const bool top = y<0.2f, bottom = y> 0.8f;
            if ((top || bottom) && x > 0.08f && x < 0.92f) {
                const int bar = static_cast<int>((x - 0.08f) / (0.84f / 42));
                const float within = (x - 0.08f) / (0.84f / 42) - static_cast<float>(bar);
                const float level = 0.3f + 0.65f * (0.5f + 0.5f * std::sin(static_cast<float>(bar) * 0.9f) *
                                                               std::cos(static_cast<float>(bar) * 0.37f));
                const float dist = top ? (0.2f - y) / 0.07f : (y - 0.8f) / 0.07f; // 0 at the window edge
                const float segment = std::remainder(dist * 10, 1.0f);
                if (within > 0.15f && within < 0.85f && dist < level && dist < 1 && std::abs(segment) < 0.35f)
                    c = dist < 0.55f ? Rgb(0.2f, 0.95f, 0.3f)
                                     : (dist < 0.8f ? Rgb(1.0f, 0.85f, 0.1f) : Rgb(1.0f, 0.2f, 0.1f));
            }
            c = Mix(c, Rgb(0.9f, 0.9f, 0.95f), SmoothStep(1.5f * px, 0.5f * px, std::abs(d - 0.004f)));
            c.a = 1 - inside;
        } else if (theme == "flammekaster") {
            // Flames rise from the bottom and lick in from every edge; tongues reach a little past the window
            // edge. Tongues: noise stretched upwards, hottest along the bottom and around the window.
            const float rise = Fbm(x * 12, y * 4 + 2.5f * Fbm(x * 5, y * 2, 3, 0, 71), 5, 0, 73);
            const float nearWindow = std::exp(-std::max(d, 0.0f) / 0.035f);
            float heat = 0.05f + 0.55f * y * y + 0.45f * nearWindow + 1.2f * rise;
            heat = Clamp01(heat);
            c = FireColour(heat);
            c.a = inside > 0 ? Clamp01((heat - 0.25f) * 3) * (1 - SmoothStep(-0.02f, -0.035f, d)) : 1;
            c.a = std::max(c.a, 1 - inside);
            if (inside > 0 && d < 0)
                c.a = std::min(c.a, Clamp01((heat - 0.25f) * 3));
        } else if (theme == "grid1") {
            c = Mix(Rgb(0.10f, 0.02f, 0.18f), Rgb(0.02f, 0.0f, 0.06f), y);
            const float gx = std::abs(std::remainder(x * 32, 1.0f)),
                        gy = std::abs(std::remainder(y * 32, 1.0f));
            const float line = std::min(gx, gy) * (512.0f / 32);
            c = Mix(c, Rgb(0.1f, 0.9f, 1.0f),
                    std::exp(-line * line * 0.8f) * 0.9f + 0.25f * std::exp(-line * 0.35f));
            const float edge = std::abs(d - 0.006f) / px;
            c = Mix(c, Rgb(1.0f, 0.25f, 0.85f),
                    std::exp(-edge * edge * 0.3f) + 0.3f * std::exp(-edge * 0.2f));
            c.a = 1 - inside;
        } else { // dark: a heavy vignette that fades into the window's edge
            c = Rgb(0.02f, 0.015f, 0.02f);
            c = Scale(c, 1 + 0.5f * ValueNoise(x * 60, y * 60, 0, 99));
            const float fade = 1 - SmoothStep(0.0f, 0.045f, -d);
            c.a = std::max(1 - inside, fade * 0.95f);
            c = Mix(c, Rgb(0.35f, 0.05f, 0.05f), 0.6f * SmoothStep(2 * px, 0.5f * px, std::abs(d - 0.012f)));
        }
        return c;
    });
}
