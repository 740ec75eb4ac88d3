// The closing picture: a queen on a collage of torn paper, with the title
// painted mirrored, as the closing scene shows it mirrored again.
#include "closing_title.h"
#include "images.h"
#include "inked_shapes.h"
#include "words.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Paints a 512-pixel picture in coordinates from 0 to 1, with y growing downward (the crown sits
// above the face). One colour function layers the collage, neck, gown, necklace, face, hair and
// crown in that order, so each layer covers the ones before it. The title is painted over the
// result last. Fixed seeds for the scraps, spikes and tiles keep the layout the same each time.
Canvas MakeGarbageQueen()
{
    // One pixel in unit coordinates; edges are anti-aliased across about this width.
    const float px = 1.0f / 512;
    // Collage background: torn scraps of paper in many colours.
    struct Scrap {
        // Each scrap's centre, size and turn, in unit coordinates and radians.
        float cx, cy, w, h, angle;
        Colour colour;
        int print; // 0 plain, 1 stripes, 2 dots, 3 newsprint
    };
    std::vector<Scrap> scraps;
    // Scraps are drawn in list order, so later ones lie over earlier ones.
    Rng rng(7);
    for (int k = 0; k < 70; ++k)
        scraps.push_back({rng.Uniform(), rng.Uniform(), rng.Range(0.08f, 0.25f), rng.Range(0.06f, 0.2f),
                          rng.Range(-0.6f, 0.6f),
                          Hsv(rng.Uniform(), rng.Range(0.3f, 0.9f), rng.Range(0.45f, 0.95f)),
                          static_cast<int>(rng.Next() % 4)});
    // The crown: junk standing on a band.
    struct Spike {
        float x, top, width;
        Colour colour;
        int kind; // 0 can, 1 bottle, 2 fork
    };
    std::vector<Spike> spikes;
    for (int k = 0; k < 7; ++k) {
        // Seven spikes are spread evenly from x 0.34 to 0.66.
        const float x = 0.34f + 0.32f * static_cast<float>(k) / 6;
        // Tops are at 0.08 for k = 3 and 0.14 for k = 0 and 6, plus jitter of up to 0.01. Since
        // smaller y is higher, the middle spike stands tallest. The kinds cycle can, bottle, fork,
        // can and so on.
        spikes.push_back({x,
                          0.08f + 0.06f * std::abs(static_cast<float>(k) - 3) / 3 + rng.Range(-0.01f, 0.01f),
                          rng.Range(0.028f, 0.04f), Hsv(rng.Uniform(), 0.8f, 0.9f), k % 3});
    }
    Canvas canvas = Render(512, 512, 2, [&](float x, float y) {
        // The bare paper colour, where no scrap reaches.
        Colour c = Rgb(0.85f, 0.82f, 0.72f);
        for (const Scrap &s : scraps) {
            // A quick reject: a turned scrap never reaches further than w + h from its centre on
            // either axis, so points outside that range skip the rotation and noise.
            if (std::abs(x - s.cx) > s.w + s.h || std::abs(y - s.cy) > s.w + s.h)
                continue;
            const float ca = std::cos(s.angle), sa = std::sin(s.angle);
            // Turns the point into the scrap's own frame.
            const float lx = (x - s.cx) * ca + (y - s.cy) * sa, ly = -(x - s.cx) * sa + (y - s.cy) * ca;
            const float rough = 0.006f * ValueNoise(lx * 120, ly * 120, 0, 5);
            // Signed distance to the box, negative inside, with noise added so the edge looks
            // torn.
            const float sd = std::max(std::abs(lx) - s.w / 2, std::abs(ly) - s.h / 2) + rough;
            // Points more than a pixel outside leave the colour as it is.
            if (sd > px)
                continue;
            Colour paper = s.colour;
            // Stripes: remainder returns values from -0.5 to 0.5, so half of each 1/60 period is
            // darkened.
            if (s.print == 1 && std::remainder(lx * 60, 1.0f) > 0)
                paper = Scale(paper, 0.7f);
            // Dots on a 1/50 grid, with a radius of 0.3 of a cell.
            if (s.print == 2 &&
                std::hypot(std::remainder(lx * 50, 1.0f), std::remainder(ly * 50, 1.0f)) < 0.3f)
                paper = Mix(paper, Rgb(1, 1, 1), 0.6f);
            // Newsprint: pale paper tinted 20% by the scrap, with broken dark lines every 1/90.
            if (s.print == 3) {
                paper = Mix(Rgb(0.9f, 0.88f, 0.8f), paper, 0.2f);
                if (std::abs(std::remainder(ly * 90, 1.0f)) < 0.2f &&
                    ValueNoise(lx * 60, ly * 90, 0, 9) > -0.2f)
                    paper = Rgb(0.2f, 0.2f, 0.2f);
            }
            // A soft shadow comes first. Its 0.25 alpha ramps over three pixels around sd = 0.004,
            // so it spills just past the edge. The paper then covers it with a one-pixel edge.
            c = Over(c, Scale(Rgb(0, 0, 0), 1), 0.25f * Clamp01(0.5f - (sd - 0.004f) / (3 * px)));
            c = Over(c, paper, Clamp01(0.5f - sd / px));
        }
        const Colour ink = Rgb(0.06f, 0.04f, 0.06f);
        // The neck, whose foot the gown's neckline covers.
        c = Shape(c, Ellipse(x, y, 0.5f, 0.46f, 0.045f, 0.09f), Rgb(0.92f, 0.86f, 0.82f), 0.004f, px, ink);
        // Gown: a patchwork of bright tiles with dark seams, on rounded
        // shoulders that carry the neck and widen to the bottom.
        const float shoulders = Ellipse(x, y, 0.5f, 0.57f, 0.27f, 0.075f);
        // A trapezoid below y 0.57 with a half-width of 0.27 there, growing by 0.4 per unit down;
        // at y 0.97 it reaches 0.43 on either side.
        const float body = std::max(std::abs(x - 0.5f) - (0.27f + 0.4f * (y - 0.57f)), 0.57f - y);
        const float gown = std::min(shoulders, body);
        // The whole gown is inked first; tiles fill only points more than 0.006 inside, so the ink
        // left around them becomes the outline.
        c = Over(c, ink, Clamp01(0.5f - gown / px));
        if (gown < -0.006f) {
            // Tiles are 1/14 of the picture high, and their columns lean by 0.3 of y.
            const int ti = static_cast<int>(std::floor((x + y * 0.3f) * 14)),
                      tj = static_cast<int>(std::floor(y * 14));
            // The seed comes from the tile's indices, so every pixel of one tile gets the same
            // colour.
            Rng tile(static_cast<uint64_t>(ti * 131 + tj * 7 + 1000));
            Colour t = Hsv(tile.Uniform(), 0.85f, 0.95f);
            const float fx = std::remainder((x + y * 0.3f) * 14, 1.0f), fy = std::remainder(y * 14, 1.0f);
            // The band within 0.08 of a tile's edge (|remainder| above 0.42) becomes a dark seam.
            if (std::max(std::abs(fx), std::abs(fy)) > 0.42f)
                t = ink;
            c = t;
        }
        // Necklace of bottle caps.
        for (int k = 0; k < 9; ++k) {
            // Nine caps on an ellipse around (0.5, 0.52), at angles from 0.15π to 0.85π. Their
            // sines are positive, so the caps hang below the neck.
            const float a = kPi * (0.15f + 0.7f * static_cast<float>(k) / 8);
            const float cx = 0.5f + 0.16f * std::cos(a), cy = 0.52f + 0.09f * std::sin(a);
            const float cap = std::hypot(x - cx, y - cy) - 0.018f;
            c = Shape(c, cap, Rgb(0.85f, 0.85f, 0.8f), 0.004f, px, ink);
            // Points more than 0.01 inside a cap get its red centre.
            if (cap < -0.01f)
                c = Rgb(0.9f, 0.2f, 0.15f);
        }
        // The face.
        const float face = Ellipse(x, y, 0.5f, 0.33f, 0.1f, 0.13f);
        c = Shape(c, face, Rgb(0.96f, 0.90f, 0.86f), 0.005f, px, ink);
        // The eyes, blush, mouth and nose are drawn only inside the face.
        if (face < 0) {
            for (float side : {-1.0f, 1.0f}) {
                const float ex = 0.5f + side * 0.042f, ey = 0.31f;
                // An eyeshadow ellipse just above each eye, with no outline.
                c = Shape(c, Ellipse(x, y, ex, ey - 0.012f, 0.03f, 0.02f), Rgb(0.2f, 0.7f, 0.75f), 0.0f, px);
                c = Shape(c, Ellipse(x, y, ex, ey, 0.022f, 0.011f), Rgb(0.98f, 0.98f, 0.95f), 0.003f, px,
                          ink);
                c = Shape(c, Ellipse(x, y, ex, ey, 0.009f, 0.009f), Rgb(0.1f, 0.5f, 0.2f), 0.003f, px, ink);
                // Blush below and outward of each eye, at half strength, fading over 0.02 outside
                // its ellipse.
                c = Over(c, Rgb(1, 0.4f, 0.5f),
                         0.5f * Clamp01(1 - Ellipse(x, y, ex + side * 0.02f, 0.37f, 0.025f, 0.015f) / 0.02f));
            }
            c = Shape(c, Ellipse(x, y, 0.5f, 0.405f, 0.035f, 0.013f), Rgb(0.85f, 0.05f, 0.2f), 0.002f, px,
                      ink);
            // The nose line is 0.004 wide at y 0.33 and widens by 0.1 per unit further down. It
            // shows at 0.6 strength only between y 0.32 and 0.37.
            c = Over(c, Rgb(0.5f, 0.3f, 0.3f),
                     Clamp01(0.5f - (std::abs(x - 0.5f) - 0.004f - (y - 0.33f) * 0.1f) / px) *
                         (y > 0.32f && y < 0.37f ? 0.6f : 0.0f));
        }
        // Wild hair made of cables.
        const float hairBand = Ellipse(x, y, 0.5f, 0.27f, 0.15f, 0.08f);
        // Hair fills the band only above y 0.27 and outside the face. Its hue steps every 1/60
        // across, and a wavy cosine mixes it with near-black strands.
        if (hairBand < 0 && y < 0.27f && face > 0)
            c = Mix(Rgb(0.1f, 0.1f, 0.12f), Hsv(std::floor(x * 60) / 60, 0.7f, 0.8f),
                    0.5f + 0.5f * std::cos(x * 380 + std::sin(y * 50) * 3));
        // Crown: a band with junk standing on it.
        const float band = std::max(std::abs(y - 0.215f) - 0.025f, std::abs(x - 0.5f) - 0.17f);
        for (const Spike &s : spikes) {
            float sd;
            // A can runs at full width from its top down to 0.21, where the band covers its foot.
            if (s.kind == 0) // can
                sd = std::max(std::abs(x - s.x) - s.width / 2, std::max(s.top - y, y - 0.21f));
            else if (s.kind == 1) { // bottle: body and neck
                // A bottle has a neck a fifth of its width for 0.04 below its top, and half its
                // width below that.
                const float neckTop = s.top, shoulder = s.top + 0.04f;
                const float halfW = y < shoulder ? s.width / 5 : s.width / 2;
                sd = std::max(std::abs(x - s.x) - halfW, std::max(neckTop - y, y - 0.21f));
            } else { // fork: three tines on a handle
                // Folds x into cells width/2.5 wide. Within half the width this leaves three
                // tines, at offsets 0 and ±0.4 width, each 0.006 wide and 0.05 long. A full-width
                // stem runs from top + 0.045 down to 0.21.
                const float tine =
                    std::abs(std::remainder((x - s.x) / (s.width / 2.5f), 1.0f)) * (s.width / 2.5f);
                const float tines = std::max(std::max(tine - 0.003f, std::abs(x - s.x) - s.width / 2),
                                             std::max(s.top - y, y - s.top - 0.05f));
                const float stem =
                    std::max(std::abs(x - s.x) - s.width / 2, std::max(s.top + 0.045f - y, y - 0.21f));
                sd = std::min(tines, stem);
            }
            Colour fill = s.colour;
            // A can's label: a white stripe 0.024 high, centred 0.03 below its top.
            if (s.kind == 0 && std::abs(y - (s.top + 0.03f)) < 0.012f)
                fill = Rgb(0.95f, 0.95f, 0.95f);
            // The highlight is up to 30% white, a fifth of the width left of centre, fading to
            // nothing a fifth of the width away.
            c = Shape(
                c, sd,
                Mix(fill, Rgb(1, 1, 1), 0.3f * Clamp01(1 - std::abs(x - s.x + s.width / 5) / (s.width / 5))),
                0.004f, px, ink);
        }
        // The band is drawn after the spikes, so it covers their feet.
        c = Shape(c, band, Rgb(0.95f, 0.75f, 0.15f), 0.004f, px, ink);
        if (band < 0)
            for (int k = 0; k < 5; ++k) {
                const float gem =
                    std::hypot(x - (0.38f + 0.06f * static_cast<float>(k)), y - 0.215f) - 0.012f;
                c = Shape(c, gem, Hsv(0.15f * static_cast<float>(k) + 0.5f, 0.9f, 0.95f), 0.003f, px, ink);
            }
        // A little film grain and a vignette.
        c = Scale(c, 0.94f + 0.06f * ValueNoise(x * 400, y * 400, 0, 3));
        // The vignette darkens by up to 35% as distance from the centre goes from 0.3 to 0.6.
        c = Scale(c, 1.0f - 0.35f * SmoothStep(0.3f, 0.6f, std::hypot(x - 0.5f, y - 0.5f)));
        return c;
    });
    // The title, mirrored: the closing scene shows the picture mirrored, so it reads right there.
    const WordStyle style{"DejaVuSans-Bold.ttf", Rgb(1.0f, 0.95f, 0.3f), Rgb(1.0f, 0.45f, 0.1f),
                          Rgb(0.05f, 0.02f, 0.05f)};
    const TitleBox &box = kClosingTitleBox;
    // The box fractions are scaled to pixels of the 512-pixel picture.
    PaintMirroredWord(canvas, kClosingTitle, style, box.x * 512, box.y * 512, box.w * 512, box.h * 512);
    return canvas;
}
