// The reflection maps: a light probe's view of a made-up surrounding, as a
// sphere map the meshes are shaded with.
#include "images.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
struct V3 {
    float x, y, z;
};

V3 Normalise(V3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct ProbeLight {
    V3 direction;
    Colour colour;
    float sharpness; // exponent of the glow around the hot core
};

struct ProbeStyle {
    Colour zenith, skyHorizon, groundHorizon, nadir, skyline;
    std::vector<ProbeLight> lights;
    float clouds = 0;    // 0: clear sky
    float floorGrid = 0; // strength of a tiled floor below the horizon
    bool studio = false; // softboxes instead of sky features
    uint32_t seed = 1;
};

ProbeStyle Style(const std::string &name)
{
    ProbeStyle s;
    if (name == "blue") {
        // A bright, icy day: the spike ball shows it lit from behind, by the
        // ambient share alone, so the map is light on the whole, with a
        // glaring sky over a deeper blue floor, so that facets turned up and
        // down still tell apart.
        s.zenith = Rgb(0.70f, 0.92f, 1.50f);
        s.skyHorizon = Rgb(1.3f, 1.45f, 1.6f);
        s.groundHorizon = Rgb(0.42f, 0.54f, 0.85f);
        s.nadir = Rgb(0.22f, 0.30f, 0.60f);
        s.skyline = Rgb(0.14f, 0.22f, 0.48f);
        s.lights = {{Normalise({0.55f, 0.55f, 0.65f}), Rgb(1.0f, 1.0f, 1.0f), 60},
                    {Normalise({-0.75f, 0.25f, 0.45f}), Rgb(0.5f, 0.9f, 1.0f), 25},
                    {Normalise({0.1f, 0.8f, -0.6f}), Rgb(0.8f, 0.9f, 1.0f), 40}};
        s.floorGrid = 0.5f;
        s.seed = 11;
    } else if (name == "red") {
        s.zenith = Rgb(0.30f, 0.01f, 0.04f);
        s.skyHorizon = Rgb(1.0f, 0.62f, 0.30f);
        s.groundHorizon = Rgb(0.45f, 0.14f, 0.08f);
        s.nadir = Rgb(0.07f, 0.01f, 0.01f);
        s.skyline = Rgb(0.16f, 0.02f, 0.03f);
        s.lights = {{Normalise({-0.5f, 0.6f, 0.62f}), Rgb(1.0f, 0.95f, 0.8f), 60},
                    {Normalise({0.8f, 0.2f, 0.4f}), Rgb(1.0f, 0.5f, 0.2f), 22},
                    {Normalise({0.3f, 0.5f, -0.8f}), Rgb(1.0f, 0.8f, 0.6f), 40}};
        s.floorGrid = 0.5f;
        s.seed = 23;
    } else if (name == "sky") {
        s.zenith = Rgb(0.12f, 0.32f, 0.75f);
        s.skyHorizon = Rgb(0.72f, 0.84f, 0.96f);
        s.groundHorizon = Rgb(0.42f, 0.46f, 0.36f);
        s.nadir = Rgb(0.12f, 0.15f, 0.08f);
        s.skyline = Rgb(0.22f, 0.28f, 0.22f);
        s.lights = {{Normalise({0.4f, 0.7f, 0.6f}), Rgb(1.0f, 0.97f, 0.85f), 80}};
        s.clouds = 1;
        s.seed = 37;
    } else { // neutral studio: a white cyclorama, light enough to lift what it is blended over
        s.zenith = Rgb(0.62f, 0.62f, 0.64f);
        s.skyHorizon = Rgb(1.0f, 1.0f, 1.02f);
        s.groundHorizon = Rgb(0.78f, 0.78f, 0.78f);
        s.nadir = Rgb(0.36f, 0.36f, 0.36f);
        s.skyline = s.groundHorizon;
        s.studio = true;
        s.seed = 41;
    }
    return s;
}

Colour Add(Colour a, Colour b, float k)
{
    return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, a.a};
}

Colour ProbeEnvironment(const ProbeStyle &s, V3 d)
{
    const float azimuth = std::atan2(d.x, d.z);
    Colour c;
    if (s.studio) {
        c = d.y >= 0 ? Mix(s.skyHorizon, s.zenith, std::pow(d.y, 0.7f))
                     : Mix(s.groundHorizon, s.nadir, std::pow(-d.y, 0.5f));
        // Softboxes: bright rounded rectangles in azimuth/elevation.
        const float elevation = std::asin(std::clamp(d.y, -1.0f, 1.0f));
        struct Box {
            float az, el, w, h, k;
        };
        const Box boxes[] = {{0.7f, 0.35f, 0.35f, 0.25f, 1.0f},
                             {-0.9f, 0.3f, 0.28f, 0.35f, 0.9f},
                             {2.6f, 0.5f, 0.5f, 0.15f, 0.8f},
                             {0.0f, 1.2f, 1.2f, 0.12f, 0.7f}};
        for (const Box &b : boxes) {
            float da = std::remainder(azimuth - b.az, 2 * kPi);
            const float edge = std::max(std::abs(da) / b.w, std::abs(elevation - b.el) / b.h);
            c = Add(c, Rgb(1, 1, 1), b.k * (1 - SmoothStep(0.85f, 1.0f, edge)));
            c = Add(c, Rgb(1, 1, 1), 0.15f * b.k * std::exp(-4 * std::max(0.0f, edge - 1)));
        }
        return c;
    }
    if (d.y >= 0) {
        c = Mix(s.skyHorizon, s.zenith, std::pow(d.y, 0.55f));
        if (s.clouds > 0) {
            const float k = 1.0f / (d.y + 0.12f);
            const float n = Fbm(d.x * k * 1.6f + 11, d.z * k * 1.6f + 5, 5, 0, s.seed);
            const float cover = SmoothStep(-0.05f, 0.3f, n) * SmoothStep(0.0f, 0.12f, d.y);
            const Colour cloud =
                Mix(Rgb(0.98f, 0.98f, 1.0f), Rgb(0.55f, 0.58f, 0.66f), Clamp01(0.5f - n * 1.2f));
            c = Mix(c, cloud, cover * 0.9f);
        }
        // A skyline of hills or towers along the horizon.
        const float height = 0.05f + 0.07f * (Fbm(azimuth * 3.0f, 0.5f, 3, 0, s.seed + 7) + 0.5f);
        if (d.y < height)
            c = Mix(s.skyline, c, SmoothStep(height - 0.01f, height, d.y));
    } else {
        c = Mix(s.groundHorizon, s.nadir, std::pow(-d.y, 0.45f));
        if (s.floorGrid > 0) {
            const float k = 1.0f / -d.y;
            const float gx = d.x * k * 2.0f, gz = d.z * k * 2.0f;
            const float line =
                std::max(std::abs(std::remainder(gx, 1.0f)), std::abs(std::remainder(gz, 1.0f)));
            const float fade = SmoothStep(0.02f, 0.3f, -d.y);
            c = Mix(c, s.skyHorizon, s.floorGrid * fade * SmoothStep(0.42f, 0.48f, line));
        } else {
            const float n = Fbm(d.x / -d.y * 3, d.z / -d.y * 3, 4, 0, s.seed + 3);
            c = Scale(c, 0.85f + 0.4f * n);
        }
    }
    // Horizon glow.
    c = Add(c, s.skyHorizon, 0.25f * std::exp(-std::abs(d.y) * 25));
    for (const ProbeLight &light : s.lights) {
        const float cosAngle = Dot(d, light.direction);
        c = Add(c, light.colour, 0.6f * std::pow(std::max(0.0f, cosAngle), light.sharpness));
        c = Add(c, light.colour, 2.0f * SmoothStep(0.9975f, 0.9990f, cosAngle));
    }
    return c;
}
} // namespace

Canvas MakeReflectionMap(const std::string &name)
{
    const ProbeStyle style = Style(name);
    // Sphere-map layout: image row 0 is texture t = 0, which the sphere map
    // gives to reflections pointing down, so the ground is at the top rows.
    return Render(256, 256, 2, [&](float u, float v) {
        const float x = 2 * u - 1, y = 2 * v - 1;
        const float r = std::sqrt(x * x + y * y);
        // Inside the ball: the mirror's normal; outside it the angle keeps
        // growing so the picture stays continuous when used with mesh coordinates.
        const float angle = r <= 1 ? std::asin(r) : kPi / 2 + (r - 1) * kPi / 2;
        const float sx = r > 0 ? x / r : 0, sy = r > 0 ? y / r : 0;
        const V3 n{std::sin(angle) * sx, std::sin(angle) * sy, std::cos(angle)};
        const V3 d{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
        Colour c = ProbeEnvironment(style, Normalise(d));
        // Tone map softly so hot spots stay white without hard clipping.
        auto tone = [](float ch) { return 1 - std::exp(-1.6f * ch); };
        return Rgb(tone(c.r), tone(c.g), tone(c.b));
    });
}
