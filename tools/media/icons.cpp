/*
 * Paints one 512-pixel master icon, a disc sampling the blue reflection map with an outlined "q"
 * over it, and writes it at every hicolor size. Smaller sizes are resampled from the master with
 * several samples per pixel. WriteIcons stops at the first file that cannot be written.
 */
#include "icons.h"

#include "assets/png_writer.h"
#include "images.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {
constexpr int kMaster = 512;

// Every size is drawn once large and then averaged down, so the small ones
// keep the same shapes with smooth edges.
Canvas MakeMasterIcon()
{
    const Canvas probe = MakeReflectionMap("blue");
    const float centre = kMaster / 2.0f, radius = kMaster * 0.47f;
    // The letter: title words' fill from top to bottom, a dark outline.
    const Colour top = Rgb(1.0f, 0.35f, 0.75f), bottom = Rgb(0.85f, 0.10f, 0.25f);
    const Colour outline = Rgb(0.10f, 0.02f, 0.08f);
    const TextPlacement place{kMaster,         kMaster, kMaster * 0.30f, kMaster * 0.22f, kMaster * 0.40f,
                              kMaster * 0.58f, 1.0f};
    const TextMask letter = RenderText("q", FontPath("DejaVuSans-Bold.ttf"), place);
    // The outline is the letter's mask grown by 512 / 40 = 12 pixels; it is drawn under the
    // letter, so only a rim shows.
    const TextMask edge = Dilate(letter, kMaster / 40);

    Canvas canvas(kMaster, kMaster);
    for (int y = 0; y < kMaster; ++y)
        for (int x = 0; x < kMaster; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - centre) / radius;
            const float dy = (static_cast<float>(y) + 0.5f - centre) / radius;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Coverage is 1 inside the disc and falls to 0 across about one pixel at its rim;
            // pixels with none are skipped.
            const float coverage = Clamp01((1.0f - r) * radius + 0.5f);
            if (coverage <= 0)
                continue;
            // The reflection map is a mirrored ball already; its ground is in
            // the top rows, so it is turned upright for the icon.
            const float u = (dx + 1) / 2 * static_cast<float>(probe.width);
            // Using 1 - dy flips the map vertically, so its ground, which sits in the top rows,
            // ends up at the bottom.
            const float v = (1 - dy) / 2 * static_cast<float>(probe.height);
            Colour c = probe.Sample(u, v);
            // Darkens towards navy as r goes from 0.93 to 1, which rounds the ball's edge.
            c = Mix(c, Rgb(0.02f, 0.04f, 0.15f), 0.7f * SmoothStep(0.93f, 1.0f, r));
            // Position down the letter's box, from 0 at its top to 1 at its bottom, for the fill
            // gradient.
            const float t = Clamp01((static_cast<float>(y) - place.boxY) / place.boxH);
            c = Over(c, outline, edge.At(x, y));
            c = Over(c, Mix(top, bottom, t), letter.At(x, y));
            c.a = coverage;
            canvas.At(x, y) = c;
        }
    return canvas;
}

Canvas Reduce(const Canvas &master, int size)
{
    // Samples are ceil(512 / size), so 16 gets 32 and 22 gets 24; every size takes at least one.
    const int samples = std::max(1, (kMaster + size - 1) / size);
    return Render(size, size, samples, [&](float u, float v) {
        return master.Sample(u * static_cast<float>(master.width), v * static_cast<float>(master.height));
    });
}
} // namespace

bool WriteIcons(const std::string &dir)
{
    const Canvas master = MakeMasterIcon();
    for (int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(dir) / "hicolor" / name / "apps";
        std::error_code error;
        // Errors here are not checked; a missing folder shows up as the write below failing.
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "quillane.png").string();
        // The 512 size reuses the master as it is, without resampling.
        const Canvas icon = size == kMaster ? master : Reduce(master, size);
        const std::vector<uint8_t> bytes = icon.Bytes(4);
        if (!WritePng(path, bytes.data(), size, size, 4)) {
            std::fprintf(stderr, "quillane-media: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
