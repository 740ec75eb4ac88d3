// Every word of the set where its scene draws it: whole inside the window,
// with nothing drawn after it showing over its letters, and the sliding
// greetings readable one above the other.
#include "media_pictures.h"

#include "assets/jpeg.h"
#include "closing_title.h"
#include "effects/warp_image.h"
#include "support/billboard_view.h"
#include "support/word_placements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A word or frame picture of the set: where its letters are and what it covers.
struct Picture {
    explicit Picture(const std::string &file)
        : rgba(LoadRgba(DataPath(file))), ink(FindInk(rgba)), cover(rgba)
    {
    }
    Rgba rgba;
    InkBox ink;
    CoverCount cover;
};

// A picture drawn after the word, where it stands.
struct Over {
    const Picture *picture;
    Billboard place;
};

Rect InkRect(const Picture &word, const Billboard &place, const Viewport &vp)
{
    return BillboardPart(place, vp, word.ink.u0, word.ink.u1, word.ink.v0, word.ink.v1);
}

// Whether any pixel of the picture drawn at `place` shows within the window rectangle.
bool Covers(const Over &over, const Rect &r, const Viewport &vp)
{
    double u0, v0, u1, v1;
    PicturePoint(over.place, vp, r.left, r.top, u0, v0);
    PicturePoint(over.place, vp, r.right, r.bottom, u1, v1);
    return over.picture->cover.In(u0, u1, v0, v1) > 0;
}

// The word's letters lie inside the viewport and nothing drawn after it shows over them.
bool Whole(const Picture &word, const Billboard &place, const std::vector<Over> &later, const Viewport &vp)
{
    const Rect ink = InkRect(word, place, vp);
    if (!ink.Inside(vp))
        return false;
    return std::none_of(later.begin(), later.end(), [&](const Over &o) { return Covers(o, ink, vp); });
}

class WordsOnScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { pictures = new std::map<std::string, std::unique_ptr<Picture>>; }
    static void TearDownTestSuite()
    {
        delete pictures;
        pictures = nullptr;
    }
    // Loaded once per suite; a missing file fails the test that asks for it.
    static const Picture &Get(const std::string &file)
    {
        std::unique_ptr<Picture> &slot = (*pictures)[file];
        if (!slot)
            slot = std::make_unique<Picture>(file);
        EXPECT_FALSE(slot->ink.Empty()) << file << " has no ink (or did not load)";
        return *slot;
    }
    static std::map<std::string, std::unique_ptr<Picture>> *pictures;
};
std::map<std::string, std::unique_ptr<Picture>> *WordsOnScreen::pictures = nullptr;

// 103-135 s at 60 frames a second. The greetings slide 16 units a second 135
// units away, under the grid frame and the music word: each must pass whole
// through the view for 2.5 s or more, and no two may print over each other.
TEST_F(WordsOnScreen, GreetingsPassWholeOneAboveTheOther)
{
    const char *files[3] = {"tekst-scene.png", "tekst-fenvall.png", "tekst-brakkon.png"};
    const Picture *words[3] = {&Get(files[0]), &Get(files[1]), &Get(files[2])};
    const Picture &frame = Get("gridramme1.png");
    const Picture &dunmere = Get("tekst-dunmere.png");
    ASSERT_FALSE(HasFailure());

    int wholeFrames[3] = {0, 0, 0};
    int overlapping = 0;
    for (int n = 103 * 60; n < 135 * 60; ++n) {
        const double tenths = n / 6.0;
        const bool quarters = tenths >= 1310;
        std::vector<Viewport> views;
        if (quarters)
            views.assign(std::begin(kQuadrants), std::end(kQuadrants));
        else
            views.push_back(kFullWindow);
        bool whole[3] = {true, true, true};
        for (const Viewport &vp : views) {
            // The music word comes nearer with the music; take it at rest, halfway and at its nearest.
            for (const double entry7 : {0.0, 0.5, 1.0}) {
                const Greetings g = GreetingsAt(tenths, entry7, quarters);
                const Billboard places[3] = {g.scene, g.fenvall, g.brakkon};
                for (int k = 0; k < 3; ++k) {
                    std::vector<Over> later;
                    for (int j = k + 1; j < 3; ++j)
                        later.push_back({words[j], places[j]});
                    later.push_back({&frame, g.frame});
                    later.push_back({&dunmere, g.dunmere});
                    whole[k] = whole[k] && Whole(*words[k], places[k], later, vp);
                }
                for (int a = 0; a < 3; ++a)
                    for (int b = a + 1; b < 3; ++b)
                        if (InkRect(*words[a], places[a], vp).Overlaps(InkRect(*words[b], places[b], vp))) {
                            if (overlapping++ == 0)
                                ADD_FAILURE() << files[a] << " and " << files[b]
                                              << " print over each other at " << tenths / 10 << " s";
                        }
            }
        }
        for (int k = 0; k < 3; ++k)
            wholeFrames[k] += whole[k];
    }
    for (int k = 0; k < 3; ++k) {
        std::printf("%s: whole on screen for %.2f s\n", files[k], wholeFrames[k] / 60.0);
        EXPECT_GE(wholeFrames[k], 150) << files[k];
    }
    EXPECT_EQ(overlapping, 0) << "frames and pairs with two greetings over each other";
}

// The words that stand still (or only pulse): whole in every view their scene draws them in.
TEST_F(WordsOnScreen, EveryOtherWordIsWholeWhereItStands)
{
    const std::vector<Viewport> single = {kFullWindow};
    const std::vector<Viewport> quarters(std::begin(kQuadrants), std::end(kQuadrants));

    // The titles, under the plain frame; the last one also in four quarters.
    const Picture &plainFrame = Get("vanligramme.png");
    for (const char *file :
         {"tekst-title1.png", "tekst-title2.png", "tekst-title3.png", "tekst-title4.png"}) {
        std::vector<Viewport> views = single;
        if (std::string(file) == "tekst-title4.png")
            views.insert(views.end(), quarters.begin(), quarters.end());
        for (const Viewport &vp : views)
            EXPECT_TRUE(Whole(Get(file), kTitleWord, {{&plainFrame, kTitleFrame}}, vp)) << file;
    }

    // The credits over the grid frame, each clear of those drawn after it.
    for (const std::vector<Viewport> &views : {single, quarters})
        for (size_t k = 0; k < std::size(kCredits); ++k) {
            std::vector<Over> later;
            for (size_t j = k + 1; j < std::size(kCredits); ++j)
                later.push_back(
                    {&Get(kCredits[j].file), {kCredits[j].x, kCredits[j].y, kCredits[j].z, kCreditsCameraZ}});
            const Credit &c = kCredits[k];
            for (const Viewport &vp : views)
                EXPECT_TRUE(Whole(Get(c.file), {c.x, c.y, c.z, kCreditsCameraZ}, later, vp)) << c.file;
        }

    // The logo, over everything, at rest and at the spectrum's full scale (it
    // moves in a straight line between the two).
    for (const double entry : {0.0, 1.0})
        EXPECT_TRUE(Whole(Get("tekst-velmora.png"), LogoAt(entry), {}, kFullWindow)) << entry;

    // The music word, drawn last, at rest and at its nearest, in both greetings scenes.
    for (const double entry7 : {0.0, 1.0}) {
        EXPECT_TRUE(
            Whole(Get("tekst-dunmere.png"), GreetingsAt(1100, entry7, false).dunmere, {}, kFullWindow));
        for (const Viewport &vp : quarters)
            EXPECT_TRUE(Whole(Get("tekst-dunmere.png"), GreetingsAt(1320, entry7, true).dunmere, {}, vp));
    }
}

// ---- the closing picture's title ------------------------------------------------

// The closing scene draws the picture over the window (0..1 each way, y up)
// through the 10x10 lattice, corner [0][0] at (1.1, 1.1) and [9][9] at
// (-0.1, -0.1), texture coordinates wobbling with phase 2 x seconds. Each
// lattice square is two triangles; a point of the picture lands where the
// triangle holding its texture coordinates puts it.
struct Lattice {
    explicit Lattice(double seconds) { ComputeWarpLattice(points.data(), static_cast<float>(seconds * 2.0)); }

    // The window point of the picture point (s, t); false when no triangle holds it.
    bool Place(double s, double t, double &x, double &y) const
    {
        constexpr int n = kWarpLatticeSide;
        const double step = -1.2 / (n - 1);
        // Each coordinate moves at most half a step from its place on the
        // regular lattice: only the squares around (s, t) can hold it.
        const int nearK = static_cast<int>(std::floor(s * (n - 1))),
                  nearR = static_cast<int>(std::floor(t * (n - 1)));
        for (int r = std::max(0, nearR - 1); r <= std::min(n - 2, nearR + 1); ++r)
            for (int k = std::max(0, nearK - 1); k <= std::min(n - 2, nearK + 1); ++k) {
                const int corners[4][2] = {{r, k}, {r, k + 1}, {r + 1, k + 1}, {r + 1, k}};
                for (const std::array<int, 3> tri :
                     {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                    double ts[3], tt[3], wx[3], wy[3];
                    for (int c = 0; c < 3; ++c) {
                        const int row = corners[tri[static_cast<size_t>(c)]][0],
                                  col = corners[tri[static_cast<size_t>(c)]][1];
                        ts[c] = points[static_cast<size_t>(2 * (row * n + col))];
                        tt[c] = points[static_cast<size_t>(2 * (row * n + col) + 1)];
                        wx[c] = 1.1 + col * step;
                        wy[c] = 1.1 + row * step;
                    }
                    const double det = (ts[1] - ts[0]) * (tt[2] - tt[0]) - (ts[2] - ts[0]) * (tt[1] - tt[0]);
                    if (std::abs(det) < 1e-12)
                        continue;
                    const double b1 = ((s - ts[0]) * (tt[2] - tt[0]) - (ts[2] - ts[0]) * (t - tt[0])) / det;
                    const double b2 = ((ts[1] - ts[0]) * (t - tt[0]) - (s - ts[0]) * (tt[1] - tt[0])) / det;
                    if (b1 < -1e-9 || b2 < -1e-9 || b1 + b2 > 1 + 1e-9)
                        continue;
                    x = wx[0] + b1 * (wx[1] - wx[0]) + b2 * (wx[2] - wx[0]);
                    y = wy[0] + b1 * (wy[1] - wy[0]) + b2 * (wy[2] - wy[0]);
                    return true;
                }
            }
        return false;
    }
    std::array<float, 2 * kWarpLatticeSide * kWarpLatticeSide> points{};
};

TEST_F(WordsOnScreen, ClosingTitleIsPaintedWhereTheWobbleShowsIt)
{
    const std::unique_ptr<Image> queen(LoadJPG(DataPath("garbage_queen.jpg").c_str()));
    ASSERT_NE(queen, nullptr);
    ASSERT_EQ(queen->stride, queen->width * 3);
    // The letters, outline included, mirrored as painted: a few pixels around the filled box.
    const TitleBox &box = kClosingTitleBox;
    const double grow = 4.0 / queen->width;
    const double u0 = 1.0 - box.x - box.w - grow, u1 = 1.0 - box.x + grow;
    const double v0 = box.y - grow, v1 = box.y + box.h + grow;

    // The title is really there: its light letters and dark outline fill the
    // box from end to end, and it is the brightest band of its rows' neighbourhood.
    const auto letterPixel = [&](int x, int y) {
        const uint8_t *p = queen->pixels + static_cast<size_t>(y) * queen->stride + 3 * x;
        return p[0] > 200 && p[1] > 90 && p[2] < 120;
    };
    const auto share = [&](double from, double to, double top, double bottom) {
        int hits = 0, all = 0;
        for (int y = static_cast<int>(top * queen->height); y < static_cast<int>(bottom * queen->height); ++y)
            for (int x = static_cast<int>(from * queen->width); x < static_cast<int>(to * queen->width); ++x)
                hits += letterPixel(x, y), ++all;
        return all ? static_cast<double>(hits) / all : 0.0;
    };
    const double inside = share(u0, u1, v0, v1);
    EXPECT_GT(inside, 0.25);
    EXPECT_GT(share(u0, u0 + 0.04, v0, v1), 0.1) << "the title does not start at its box";
    EXPECT_GT(share(u1 - 0.04, u1, v0, v1), 0.1) << "the title does not reach the end of its box";
    EXPECT_LT(share(u0, u1, v0 - 0.08, v0 - 0.01), inside / 2) << "letter colours above the box";

    // Every point of the letters, every 2 pixels, at every frame of the scene.
    std::vector<std::pair<double, double>> letters;
    for (double v = v0; v <= v1; v += 2.0 / queen->height)
        for (double u = u0; u <= u1; u += 2.0 / queen->width)
            letters.emplace_back(u, v);
    int wholeFrames = 0;
    for (int n = 208 * 60; n < 225 * 60; ++n) {
        const Lattice lattice(n / 60.0);
        const bool whole = std::all_of(letters.begin(), letters.end(), [&](const auto &point) {
            double x, y;
            return lattice.Place(point.first, point.second, x, y) && x >= 0 && x <= 1 && y >= 0 && y <= 1;
        });
        wholeFrames += whole;
    }
    std::printf("closing title: whole on screen for %.2f of %d s\n", wholeFrames / 60.0, 225 - 208);
    EXPECT_GT(wholeFrames, 0) << "the title is never seen whole";
}

} // namespace
