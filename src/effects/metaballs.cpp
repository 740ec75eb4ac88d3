#include "effects/metaballs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <new>

#include "effects/ball_field.h"
#include "effects/mc_tables.h"
#include "effects/polygonize_lattice.h"

// Constant-initialised, so nothing runs (or allocates) before main.
constinit Metaball balls[kBallCount] = {};
// Allocates nothing before Build either.
Metaballs metaballs;

namespace {
// Where the balls start; only the strengths last past the first AnimateBalls.
constexpr Metaball kStartingBalls[kBallCount] = {
    {0.2f, 0.0f, 0.0f, 0.0f},  {0.25f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.0f, 1.0f, 0.0f},
    {0.2f, 0.0f, 0.0f, 0.0f},  {0.15f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f, 0.0f}, {0.15f, 0.0f, 1.0f, 0.0f},
    {0.15f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f, 0.0f},
};
} // namespace

void ResetMetaballs()
{
    // The table first: the lattice is sampled from it.
    std::copy(std::begin(kStartingBalls), std::end(kStartingBalls), balls);
    metaballs.Build(30, 1.0f, BallField);
}

Metaballs::Metaballs(int cellsPerAxis, float level, FieldFunction fieldFunction)
{
    Build(cellsPerAxis, level, fieldFunction);
}

void Metaballs::Build(int cellsPerAxis, float level, FieldFunction fieldFunction)
{
    resolution = cellsPerAxis;
    isoLevel = level;
    field = fieldFunction;
    triangles.clear();
    AllocateGrid();
    Sample();
    LinkCells();
}

Metaballs::~Metaballs()
{
    FreeGrid();
}

GridPoint &Metaballs::Point(int i, int j, int k)
{
    const size_t side = static_cast<size_t>(resolution) + 1;
    return points[(i * side + j) * side + k];
}

GridCell &Metaballs::Cell(int i, int j, int k)
{
    const size_t side = static_cast<size_t>(resolution);
    return cells[(i * side + j) * side + k];
}

void Metaballs::AllocateGrid()
{
    if (points || cells)
        FreeGrid();
    if (resolution < 1 || resolution > kMaxResolution)
        return;
    const size_t side = static_cast<size_t>(resolution);
    // Zeroed and linked at once, so no operation ever meets unset pointers.
    points = new (std::nothrow) GridPoint[(side + 1) * (side + 1) * (side + 1)]();
    cells = new (std::nothrow) GridCell[side * side * side]();
    if (!points || !cells) {
        FreeGrid();
        return;
    }
    LinkCells();
}

void Metaballs::FreeGrid()
{
    delete[] points;
    points = nullptr;
    delete[] cells;
    cells = nullptr;
}

void Metaballs::Sample()
{
    if (!points || !cells)
        return;
    const int n = resolution;
    if (field == BallField) {
        SampleBallFieldLattice(points, n);
        return;
    }
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            for (int k = 0; k <= n; ++k) {
                GridPoint &point = Point(i, j, k);
                point.x = LatticeCoordinate(i, n);
                point.y = LatticeCoordinate(j, n);
                point.z = LatticeCoordinate(k, n);
                point.value = field(point.x, point.y, point.z);
            }
        }
    }
}

void Metaballs::LinkCells()
{
    if (!points || !cells)
        return;
    const int n = resolution;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                GridPoint **corners = Cell(i, j, k).corners;
                corners[0] = &Point(i, j, k);
                corners[1] = &Point(i + 1, j, k);
                corners[2] = &Point(i + 1, j, k + 1);
                corners[3] = &Point(i, j, k + 1);
                corners[4] = &Point(i, j + 1, k);
                corners[5] = &Point(i + 1, j + 1, k);
                corners[6] = &Point(i + 1, j + 1, k + 1);
                corners[7] = &Point(i, j + 1, k + 1);
            }
        }
    }
}

namespace {

// (P0 - P1) x (P0 - P2), unit length. A zero-area triangle (the surface
// through lattice points) has no direction of its own; facing the viewer
// keeps it lit plainly.
inline Vec3 UnitFaceNormal(const Vec3 &p0, const Vec3 &p1, const Vec3 &p2)
{
    const Vec3 a{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const Vec3 b{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 1.0f};
    return {n.x / length, n.y / length, n.z / length};
}

} // namespace

int Metaballs::Polygonize()
{
    if (!points || !cells) {
        triangles.clear();
        return 0;
    }
    // Both paths keep the list's storage: no allocation once it has grown.
    if (resolution <= kMaxPackedResolution)
        return PolygonizeLattice(points, resolution, isoLevel, triangles, polygonizerStaging);
    triangles.clear();
    int count = 0;
    for (int i = 0; i < resolution; ++i)
        for (int j = 0; j < resolution; ++j)
            for (int k = 0; k < resolution; ++k)
                count += PolygonizeCell(Cell(i, j, k), isoLevel);
    return count;
}

int Metaballs::PolygonizeCell(const GridCell &cell, float level)
{
    int caseIndex = 0;
    for (int b = 0; b < 8; ++b)
        if (cell.corners[b]->value < level)
            caseIndex |= 1 << b;
    const int mask = edgeTable[caseIndex];
    if (mask == 0)
        return 0;

    Vec3 vertex[12] = {};
    for (int e = 0; e < 12; ++e)
        if (mask & (1 << e))
            vertex[e] =
                Interpolate(level, *cell.corners[kEdgeCorners[e][0]], *cell.corners[kEdgeCorners[e][1]]);

    const int *row = triTable[caseIndex];
    int count = 0;
    // Every row ends in -1 by entry 15; the bound keeps a bad row from running on.
    for (int t = 0; t + 2 < 16 && row[t] != -1; t += 3) {
        const Vec3 &p0 = vertex[row[t]];
        const Vec3 &p1 = vertex[row[t + 1]];
        const Vec3 &p2 = vertex[row[t + 2]];
        // The normal is worked out before the triangle is stored, never read back.
        triangles.push_back({{p0, p1, p2}, UnitFaceNormal(p0, p1, p2)});
        ++count;
    }
    return count;
}

Vec3 Metaballs::Interpolate(float level, const GridPoint &first, const GridPoint &second)
{
    const float mu = (level - first.value) / (second.value - first.value);
    return {first.x + mu * (second.x - first.x), first.y + mu * (second.y - first.y),
            first.z + mu * (second.z - first.z)};
}

void Metaballs::FaceNormal(IsoTriangle &triangle)
{
    triangle.normal = UnitFaceNormal(triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
}
