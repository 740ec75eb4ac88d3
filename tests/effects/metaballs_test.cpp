/*
 * Tests the Metaballs lattice, its polygoniser and the ball field they sample. A Metaballs object
 * holds (resolution + 1)³ points spanning [-1, 1] on each axis and resolution³ cells whose eight
 * corners point into that array. Sample fills the point values from a field. Polygonize gathers
 * the triangles of the cells that cross the iso level into a list it replaces on each pass, while
 * PolygonizeCell appends to it. The global metaballs and balls table are shared across tests, so
 * each test that depends on them starts with ResetMetaballs or MoveBalls. Sampling and
 * polygonising are also checked, byte for byte, against each vector width the processor runs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/ball_field.h"
#include "effects/metaballs.h"
#include "effects/polygonize_lattice.h"

namespace {

// Bit pattern of a float, so tests can tell +0 from -0 and compare infinities exactly.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool SameTriangles(const TriangleList &a, const TriangleList &b)
{
    // Three vertices and a normal make twelve floats with no padding, so the byte comparison below
    // sees only float bits.
    static_assert(sizeof(IsoTriangle) == 12 * sizeof(float));
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(IsoTriangle)) == 0;
}

// Ball tables that exercise the field: the start-up one and a few moved ones.
void MoveBalls(int variant)
{
    // Starts from the start-up table, so the strengths stay as reset and only the positions
    // change.
    ResetMetaballs();
    for (int b = 0; b < kBallCount; ++b) {
        // Phase is variant x 7 + b: variant 1 gives ball 0 phase 7 and ball 9 phase 16, so each
        // variant moves every ball differently. Each coordinate stays within ±0.5.
        const float phase = static_cast<float>(variant * 7 + b);
        balls[b].x = 0.5f * std::sin(phase);
        balls[b].y = 0.5f * std::cos(1.3f * phase);
        balls[b].z = 0.5f * std::sin(0.7f * phase + 1.0f);
    }
}

// Point (i, j, k) sits at 2i/n - 1 on x, and likewise on y and z: n = 30 puts index 15 at 0 and
// index 7 at 14/30 - 1.
TEST(MetaballLattice, PositionsAndCornerLinks)
{
    Metaballs grid(30, 1.0f, BallField);
    ASSERT_NE(grid.points, nullptr);
    ASSERT_NE(grid.cells, nullptr);
    const GridPoint &centre = grid.Point(15, 15, 15);
    // Compared by bits, so the centre must be +0 and not -0.
    EXPECT_EQ(Bits(centre.x), Bits(0.0f));
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_EQ(centre.z, 0.0f);
    EXPECT_EQ(grid.Point(0, 0, 0).x, -1.0f);
    EXPECT_EQ(grid.Point(0, 0, 0).z, -1.0f);
    EXPECT_EQ(grid.Point(30, 30, 30).y, 1.0f);
    EXPECT_EQ(grid.Point(30, 30, 30).z, 1.0f);
    EXPECT_EQ(grid.Point(7, 0, 0).x, static_cast<float>(14.0 / 30 - 1.0));
    EXPECT_EQ(grid.Point(0, 7, 0).y, static_cast<float>(14.0 / 30 - 1.0));

    const GridCell &first = grid.Cell(0, 0, 0);
    // The coordinate of index 1, 2/30 - 1.
    const float step = static_cast<float>(2.0 / 30 - 1.0);
    // Corner 2 is at offset (1, 0, 1) and corner 4 at (0, 1, 0), as in the offsets table below.
    EXPECT_EQ(first.corners[2]->x, step);
    EXPECT_EQ(first.corners[2]->y, -1.0f);
    EXPECT_EQ(first.corners[2]->z, step);
    EXPECT_EQ(first.corners[4]->x, -1.0f);
    EXPECT_EQ(first.corners[4]->y, step);
    EXPECT_EQ(first.corners[4]->z, -1.0f);

    const int offsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                               {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    // Every corner of every cell must point into the points array at its offset, so neighbouring
    // cells share lattice points.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            for (int k = 0; k < 30; ++k)
                for (int c = 0; c < 8; ++c)
                    ASSERT_EQ(grid.Cell(i, j, k).corners[c],
                              &grid.Point(i + offsets[c][0], j + offsets[c][1], k + offsets[c][2]))
                        << i << " " << j << " " << k << " corner " << c;
}

TEST(MetaballLattice, AbsentArraysMakeEveryOperationANoOp)
{
    // Zero for x < 0 and 2 otherwise. On n = 4 the values change between x = -0.5 and x = 0, so
    // one layer of cells crosses the level.
    Metaballs grid(4, 1.0f, [](float x, float, float) { return x < 0.0f ? 0.0f : 2.0f; });
    ASSERT_GT(grid.Polygonize(), 0);
    // Freeing nulls both arrays. After that, a second free and the other operations do nothing,
    // and Polygonize returns 0 with an empty list.
    grid.FreeGrid();
    EXPECT_EQ(grid.points, nullptr);
    EXPECT_EQ(grid.cells, nullptr);
    grid.FreeGrid();
    grid.Sample();
    grid.LinkCells();
    EXPECT_EQ(grid.Polygonize(), 0);
    EXPECT_TRUE(grid.triangles.empty());

    // Allocating again (twice: the second releases the first) gives a lattice
    // that is linked and samples as new.
    grid.AllocateGrid();
    grid.AllocateGrid();
    ASSERT_NE(grid.points, nullptr);
    grid.Sample();
    EXPECT_GT(grid.Polygonize(), 0);

    // Resolutions below 1 or above kMaxResolution leave both arrays null.
    for (int bad : {0, -3, Metaballs::kMaxResolution + 1}) {
        Metaballs invalid(bad, 1.0f, BallField);
        EXPECT_EQ(invalid.points, nullptr) << bad;
        EXPECT_EQ(invalid.cells, nullptr) << bad;
        EXPECT_EQ(invalid.Polygonize(), 0) << bad;
    }
}

TEST(MetaballLattice, ADefaultOneIsEmptyUntilBuilt)
{
    // Default-constructed: there are no arrays until Build gives a resolution, a level and a
    // field.
    Metaballs grid;
    EXPECT_EQ(grid.points, nullptr);
    EXPECT_EQ(grid.cells, nullptr);
    EXPECT_EQ(grid.Polygonize(), 0);
    grid.Build(4, 1.0f, [](float x, float, float) { return x < 0.0f ? 0.0f : 2.0f; });
    ASSERT_NE(grid.points, nullptr);
    // Point (4, 0, 0) lies at x = 1, where the field gives 2, so Build also samples.
    EXPECT_EQ(grid.Point(4, 0, 0).value, 2.0f);
    EXPECT_GT(grid.Polygonize(), 0);
    // Building again starts over: no triangles until the next pass.
    grid.Build(3, 1.0f, BallField);
    // Building again sets the new resolution and clears the triangle list.
    EXPECT_TRUE(grid.triangles.empty());
    EXPECT_EQ(grid.resolution, 3);
}

// Whatever a frame or a test left, the reset gives the start-up table and a
// lattice sampled from it, with no surface yet.
TEST(MetaballState, ResetUndoesMovesAndSurfaces)
{
    ResetMetaballs();
    // Built right after the reset, so its points are the start-up table's samples, for comparison
    // after the moves.
    const Metaballs fresh(30, 1.0f, BallField);
    // Changes a strength and moves the balls, giving the reset something to undo.
    balls[3].strength = 0.4f;
    AnimateBalls(3000.0f);
    AnimateBalls(3250.0f);
    ASSERT_FALSE(metaballs.triangles.empty());

    ResetMetaballs();
    EXPECT_TRUE(metaballs.triangles.empty());
    EXPECT_EQ(metaballs.resolution, 30);
    EXPECT_EQ(metaballs.isoLevel, 1.0f);
    // The field pointer is compared, so the reset lattice samples BallField itself.
    EXPECT_EQ(metaballs.field, &BallField);
    ASSERT_NE(metaballs.points, nullptr);
    // 31³ points for resolution 30. The memcmp covers both positions and values.
    const size_t count = 31 * 31 * 31;
    EXPECT_EQ(std::memcmp(metaballs.points, fresh.points, count * sizeof(GridPoint)), 0);
    const float strengths[kBallCount] = {0.2f, 0.25f, 0.3f, 0.25f, 0.2f, 0.15f, 0.2f, 0.15f, 0.15f, 0.2f};
    for (int b = 0; b < kBallCount; ++b)
        EXPECT_EQ(balls[b].strength, strengths[b]) << "ball " << b;
}

TEST(MetaballField, InitialTableGivesInfinityAtTheCentresAndNoTrianglesAroundThem)
{
    ResetMetaballs();
    Metaballs grid(30, 1.0f, BallField);
    // Point (15, 15, 15) is the origin, (15, 30, 15) is (0, 1, 0) and (15, 15, 30) is (0, 0, 1).
    // The start-up table makes the field infinite at all three.
    EXPECT_EQ(grid.Point(15, 15, 15).value, std::numeric_limits<float>::infinity());
    EXPECT_EQ(grid.Point(15, 30, 15).value, std::numeric_limits<float>::infinity());
    EXPECT_EQ(grid.Point(15, 15, 30).value, std::numeric_limits<float>::infinity());
    // The 27 points around the centre are all well above level 1.
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
            for (int dk = -1; dk <= 1; ++dk)
                EXPECT_GT(grid.Point(15 + di, 15 + dj, 15 + dk).value, 8.5f);
    // The eight cells meeting at the centre have every corner above the level, the infinite one
    // included, so none yields a triangle.
    for (int i = 14; i <= 15; ++i)
        for (int j = 14; j <= 15; ++j)
            for (int k = 14; k <= 15; ++k)
                EXPECT_EQ(grid.PolygonizeCell(grid.Cell(i, j, k), 1.0f), 0);
    EXPECT_GT(grid.Polygonize(), 0);
    // Every vertex coordinate must be finite, infinite samples nearby or not.
    for (const IsoTriangle &triangle : grid.triangles)
        for (const Vec3 &v : triangle.vertices)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// The lattice samples are exactly those of BallField called point by point,
// the sum over the balls in table order included.
TEST(MetaballField, SampledValuesMatchTheFieldBitForBit)
{
    // Variant 0 is the start-up table; variants 1 to 3 are moved ones.
    for (int variant = 0; variant < 4; ++variant) {
        if (variant == 0)
            ResetMetaballs();
        else
            MoveBalls(variant);
        for (int n : {30, 7, 40, 64}) {
            Metaballs grid(n, 1.0f, BallField);
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    for (int k = 0; k <= n; ++k) {
                        const GridPoint &p = grid.Point(i, j, k);
                        // Coordinates are computed in double and then narrowed; y follows the same
                        // rule.
                        ASSERT_EQ(Bits(p.x), Bits(static_cast<float>(2.0 * i / n - 1.0)));
                        ASSERT_EQ(Bits(p.z), Bits(static_cast<float>(2.0 * k / n - 1.0)));
                        // Each sample must equal a direct BallField call at its point, bit for
                        // bit.
                        ASSERT_EQ(Bits(p.value), Bits(BallField(p.x, p.y, p.z)))
                            << "variant " << variant << " n " << n << " at " << i << " " << j << " " << k;
                    }
            // Every version the processor runs, not only the one the program picks.
            const size_t count = static_cast<size_t>(n + 1) * (n + 1) * (n + 1);
            for (VectorWidth width : {VectorWidth::Base, VectorWidth::Avx2, VectorWidth::Wide}) {
                // Widths the processor cannot run are skipped.
                if (!VectorWidthRuns(width))
                    continue;
                // A fresh buffer each time, so every value compared was written by that width's
                // sampler.
                std::vector<GridPoint> points(count);
                // Fills positions and values for resolution n from the balls table, without a
                // Metaballs object.
                SampleBallFieldLatticeAt(width, points.data(), n);
                for (size_t p = 0; p < count; ++p)
                    ASSERT_EQ(std::memcmp(&points[p], &grid.points[p], sizeof(GridPoint)), 0)
                        << "width " << static_cast<int>(width) << " variant " << variant << " n " << n
                        << " point " << p;
            }
        }
    }
}

// The denominator sums fourth powers: one ball alone is a rounded cube of
// half-width s, reaching 1.0 at distance s along the axes, further out than a
// sphere towards the diagonals.
TEST(MetaballField, OneBallAloneIsARoundedCube)
{
    ResetMetaballs();
    // Every other ball takes the same values {0, 50, 50, 50}, so the field at the points below is
    // ball 2's alone.
    for (int b = 0; b < kBallCount; ++b)
        if (b != 2)
            balls[b] = {0.0f, 50.0f, 50.0f, 50.0f};
    // Ball 2 stands at (0, 0, 1) with half-width 0.3. Each of these points is 0.3 away from it
    // along one axis, where the field is 1.
    EXPECT_NEAR(BallField(0.0f, 0.0f, 0.7f), 1.0f, 1e-5f);
    EXPECT_NEAR(BallField(0.3f, 0.0f, 1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(BallField(0.0f, -0.3f, 1.0f), 1.0f, 1e-5f);
    // A diagonal offset of 0.3 / 3^(1/4) on each axis gives fourth powers summing to 3 x 0.3⁴ / 3
    // = 0.3⁴, the same value as 0.3 along one axis.
    const float diagonal = 0.3f / std::pow(3.0f, 0.25f);
    EXPECT_NEAR(BallField(diagonal, diagonal, 1.0f - diagonal), 1.0f, 1e-4f);

    Metaballs grid(30, 1.0f, BallField);
    ASSERT_GT(grid.Polygonize(), 0);
    float farthest = 0.0f;
    for (const IsoTriangle &triangle : grid.triangles)
        for (const Vec3 &v : triangle.vertices) {
            const float dz = v.z - 1.0f;
            // The fourth root of the sum of fourth powers is the distance that stays constant over
            // the rounded cube.
            const float superRadius =
                std::pow(std::pow(v.x, 4.0f) + std::pow(v.y, 4.0f) + std::pow(dz, 4.0f), 0.25f);
            EXPECT_NEAR(superRadius, 0.3f, 0.02f);
            farthest = std::max(farthest, std::sqrt(v.x * v.x + v.y * v.y + dz * dz));
        }
    // Towards a diagonal, the surface reaches 0.3 x 3^(1/4), about 0.39, in plain distance.
    EXPECT_GT(farthest, 0.36f); // a sphere would stop at 0.3
}

TEST(MetaballField, OtherFieldsAreSampledPointByPoint)
{
    // Level 0.5 and a linear field: any callable is sampled, with no link to the balls.
    Metaballs grid(6, 0.5f, [](float x, float y, float z) { return x + 2.0f * y + 4.0f * z; });
    // Point (6, 0, 3) lies at (1, -1, 0), and (0, 6, 6) at (-1, 1, 1).
    EXPECT_EQ(grid.Point(6, 0, 3).value, 1.0f - 2.0f + 0.0f);
    EXPECT_EQ(grid.Point(0, 6, 6).value, -1.0f + 2.0f + 4.0f);
}

TEST(MetaballPolygonizer, CaseOneOnAUnitCell)
{
    // Resolution 1 gives a single cell whose corners are all eight lattice points.
    Metaballs cell(1, 1.0f, [](float, float, float) { return 2.0f; });
    GridCell &c = cell.Cell(0, 0, 0);
    // Corner positions of a unit cell at the origin.
    const float offsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                 {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    // Writing through the corner pointers moves the lattice points themselves to a unit cube at
    // the origin, each valued 2.
    for (int b = 0; b < 8; ++b)
        *c.corners[b] = {offsets[b][0], offsets[b][1], offsets[b][2], 2.0f};
    c.corners[0]->value = 0.0f;

    // Only corner 0 is below the level (case 1), so there is one triangle.
    ASSERT_EQ(cell.PolygonizeCell(c, 1.0f), 1);
    const IsoTriangle &t = cell.triangles[0];
    // Between values 0 and 2, level 1 is halfway, so each vertex sits at the midpoint of an edge
    // from corner 0.
    const float expected[3][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(t.vertices[v].x, expected[v][0]) << v;
        EXPECT_EQ(t.vertices[v].y, expected[v][1]) << v;
        EXPECT_EQ(t.vertices[v].z, expected[v][2]) << v;
    }
    // The normal points away from corner 0, towards the corners above the level: (1, 1, 1)
    // normalised.
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(t.normal.x, third, 1e-6f);
    EXPECT_NEAR(t.normal.y, third, 1e-6f);
    EXPECT_NEAR(t.normal.z, third, 1e-6f);

    // A value equal to the level is not below it; all on one side gives nothing.
    c.corners[0]->value = 1.0f;
    // Value 1 equals the level and counts as not below. All eight corners are then at or above it,
    // so nothing is added.
    EXPECT_EQ(cell.PolygonizeCell(c, 1.0f), 0);
    for (int b = 0; b < 8; ++b)
        c.corners[b]->value = 0.5f;
    EXPECT_EQ(cell.PolygonizeCell(c, 1.0f), 0);
    // PolygonizeCell appends and never clears, so the case-1 triangle is still the only one.
    EXPECT_EQ(cell.triangles.size(), 1u);
}

TEST(MetaballPolygonizer, ZeroAreaTrianglesGetAUnitNormal)
{
    // Three equal vertices give a zero cross product, and FaceNormal falls back to (0, 0, 1).
    IsoTriangle point{{{0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}}, {}};
    Metaballs::FaceNormal(point);
    EXPECT_EQ(point.normal.x, 0.0f);
    EXPECT_EQ(point.normal.y, 0.0f);
    EXPECT_EQ(point.normal.z, 1.0f);
    // Collinear vertices also give a zero cross product and the same fallback.
    IsoTriangle line{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {}};
    Metaballs::FaceNormal(line);
    EXPECT_EQ(line.normal.z, 1.0f);

    // The surface through lattice points: corners exactly at the level make
    // triangles collapse, in every case; none may carry a NaN normal.
    Metaballs cell(1, 1.0f, [](float, float, float) { return 1.0f; });
    int degenerate = 0;
    for (int c = 0; c < 256; ++c) {
        for (int b = 0; b < 8; ++b)
            cell.Cell(0, 0, 0).corners[b]->value = (c & (1 << b)) ? 0.0f : 1.0f;
        cell.Polygonize();
        for (const IsoTriangle &t : cell.triangles) {
            const Vec3 &n = t.normal;
            // Every normal, fallback or not, must have unit length, so no NaN gets through.
            ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << "case " << c;
            degenerate += n.x == 0.0f && n.y == 0.0f && n.z == 1.0f;
        }
    }
    // At least one case must reach the fallback.
    EXPECT_GT(degenerate, 0);
}

// Skipping the cells that lie wholly on one side must not change a thing:
// the whole-lattice pass equals PolygonizeCell over every cell in order.
TEST(MetaballPolygonizer, WholeLatticeEqualsEveryCellInOrder)
{
    // Variant 0 is the start-up table; variants 1 to 4 are moved ones.
    for (int variant = 0; variant < 5; ++variant) {
        if (variant == 0)
            ResetMetaballs();
        else
            MoveBalls(variant);
        // Resolutions above kMaxPackedResolution skip the vector-width part below.
        for (int n : {30, 9, 63, 70}) {
            Metaballs grid(n, 1.0f, BallField);
            // The whole-lattice pass, which skips cells lying wholly on one side of the level.
            const int count = grid.Polygonize();
            ASSERT_EQ(count, static_cast<int>(grid.triangles.size()));
            // Copied before clearing, so the cell-by-cell pass starts from an empty list.
            const TriangleList fast = grid.triangles;
            grid.triangles.clear();
            int cellByCell = 0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    for (int k = 0; k < n; ++k)
                        cellByCell += grid.PolygonizeCell(grid.Cell(i, j, k), grid.isoLevel);
            // The same count and, below, the same bytes in the same order: the loops visit cells
            // by i, then j, then k.
            EXPECT_EQ(cellByCell, count);
            EXPECT_TRUE(SameTriangles(fast, grid.triangles)) << "variant " << variant << " n " << n;
            EXPECT_GT(count, 0);
            // Every version the processor runs, not only the one the program picks.
            if (n > kMaxPackedResolution)
                continue;
            // Each runnable width polygonises the same points into a fresh list, with its own
            // staging buffer.
            for (VectorWidth width :
                 {VectorWidth::Base, VectorWidth::Avx2, VectorWidth::Wide}) {
                if (!VectorWidthRuns(width))
                    continue;
                TriangleList triangles;
                std::vector<float> staging;
                // Works directly on the points array; staging is working space the call may grow.
                EXPECT_EQ(PolygonizeLatticeAt(width, grid.points, n, grid.isoLevel, triangles, staging),
                          count);
                EXPECT_TRUE(SameTriangles(triangles, grid.triangles))
                    << "width " << static_cast<int>(width) << " variant " << variant << " n " << n;
            }
        }
    }
}

TEST(MetaballPolygonizer, ASecondPassReplacesTheFirst)
{
    MoveBalls(1);
    Metaballs grid(30, 1.0f, BallField);
    const int first = grid.Polygonize();
    const TriangleList firstTriangles = grid.triangles;
    MoveBalls(2);
    // Sample reads the moved balls into the existing lattice.
    grid.Sample();
    const int second = grid.Polygonize();
    EXPECT_EQ(second, static_cast<int>(grid.triangles.size()));
    EXPECT_NE(first, second);
    // A lattice built from scratch over the same balls is the reference for the second pass.
    Metaballs fresh(30, 1.0f, BallField);
    fresh.Polygonize();
    // Bit-equal to the fresh lattice and unlike the first pass, so Polygonize replaced the earlier
    // triangles instead of appending.
    EXPECT_TRUE(SameTriangles(grid.triangles, fresh.triangles));
    EXPECT_FALSE(SameTriangles(grid.triangles, firstTriangles));
}

} // namespace
