#include "effects/polygonize_lattice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "effects/mc_tables.h"

#include "effects/vector_clones.h"

// The work is split so that nothing branches on the shape of the surface
// except the walk over the cells that it crosses:
//  1. one bit per lattice point (below the level or not), packed per row, and
//     from those the cells whose corners are not all on one side;
//  2. for each such cell all twelve edges interpolated at once in vector
//     lanes (the same operations as Interpolate, lane by lane), and up to five
//     triangles gathered from them and staged in columns, kept or overwritten
//     by the next cell according to the case's triangle count;
//  3. the normals of all staged triangles, many at a time, and the list.
// Every value is computed by the same float operations in the same order as
// the cell-by-cell path, so the triangles are identical.
//
// Step 2 is written twice: in eight-lane vectors with shuffles of variable
// lanes for processors with AVX2 or AVX-512, and in four-lane vectors with
// the vertices picked from memory for the rest. Each is compiled for its
// processors only and chosen when the program runs: a shuffle of variable
// lanes wider than the processor's vectors falls apart into single lanes,
// slower than the plain cell-by-cell loops.

namespace {

typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));
typedef int Ints16 __attribute__((vector_size(64)));
typedef int Ints8 __attribute__((vector_size(32)));

// The staged triangles' vertex coordinates, one column each.
enum Column { kP0x, kP0y, kP0z, kP1x, kP1y, kP1z, kP2x, kP2y, kP2z, kColumns };

// Room for a whole vector written at the end of a column.
constexpr int kSlack = 8;

// out[l] = (a, b)[index[l]], the indices within 0..15: lane l of a for l < 8,
// lane l - 8 of b otherwise. Eight lanes hold a cell's (at most five)
// triangles; a two-source shuffle of eight lanes takes a few instructions at
// every vector width, where one of sixteen lanes falls apart into single
// lanes on processors without 512-bit vectors.
[[gnu::always_inline]] inline void PickEight(const Floats8 &a, const Floats8 &b, const Ints8 &index,
                                             Floats8 &out)
{
#if defined(__clang__)
    for (int lane = 0; lane < 8; ++lane)
        out[lane] = index[lane] < 8 ? a[index[lane] & 7] : b[index[lane] & 7];
#else
    out = __builtin_shuffle(a, b, index);
#endif
}

// Where each edge's vertex lies among the sixteen lanes of a cell's two
// groups (see the cell loop): the horizontal edges by their first corner's
// lane, the vertical ones by theirs, plus eight.
constexpr int kEdgeLane[12] = {0, 1, 5, 4, 2, 3, 7, 6, 8, 9, 13, 12};

// The triangle table with every edge number replaced by its lane; the end
// marker becomes lane 15, which is picked but never kept.
constexpr std::array<std::array<int, 16>, 256> kTriangleLanes = [] {
    std::array<std::array<int, 16>, 256> lanes{};
    for (int c = 0; c < 256; ++c)
        for (int i = 0; i < 16; ++i)
            lanes[c][i] = triTable[c][i] < 0 ? 15 : kEdgeLane[triTable[c][i]];
    return lanes;
}();

// Corners (k, k+1) of the rows at x and x+1 of one face of a cell, as bits
// 0-1 and 2-3 of the index, to their bits in the case index: corner 0 (x, k),
// 1 (x+1, k), 2 (x+1, k+1), 3 (x, k+1); the face one step up in y is the same
// shifted by four.
constexpr std::array<uint8_t, 16> kSpreadFace = [] {
    std::array<uint8_t, 16> spread{};
    for (int index = 0; index < 16; ++index)
        spread[index] = static_cast<uint8_t>((index & 1) | ((index >> 1) & 1) << 3 | ((index >> 2) & 1) << 1 |
                                             ((index >> 3) & 1) << 2);
    return spread;
}();

// Bit k set when point k of a row of `count` (at most 64) lies below the level.
// The bytes are 0 or 1; a multiply gathers eight of them into one byte.
uint64_t PackRow(const uint8_t *below, int count)
{
    uint64_t mask = 0;
    for (int word = 0; word * 8 < count; ++word) {
        uint64_t bytes;
        std::memcpy(&bytes, below + 8 * word, sizeof bytes);
        mask |= ((bytes * 0x0102040810204080u) >> 56) << (8 * word);
    }
    return count == 64 ? mask : mask & ((uint64_t{1} << count) - 1);
}

// Four columns a, b, c, d of 16 lanes to rows: rows[m] lane L holds
// (a, b, c, d)[4 L + m].
[[gnu::always_inline]] inline void Transpose4x4(const Floats16 &a, const Floats16 &b, const Floats16 &c,
                                                const Floats16 &d, Floats16 (&rows)[4])
{
    const Floats16 abLow =
        QUILLANE_SHUFFLE(a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const Floats16 abHigh =
        QUILLANE_SHUFFLE(a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const Floats16 cdLow =
        QUILLANE_SHUFFLE(c, d, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const Floats16 cdHigh =
        QUILLANE_SHUFFLE(c, d, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    rows[0] = QUILLANE_SHUFFLE(abLow, cdLow, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    rows[1] =
        QUILLANE_SHUFFLE(abLow, cdLow, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    rows[2] =
        QUILLANE_SHUFFLE(abHigh, cdHigh, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    rows[3] =
        QUILLANE_SHUFFLE(abHigh, cdHigh, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
}

// The pieces of 128-bit lane `Lane` of the transposed rows: triangles
// 4 Lane + m, three 4-float pieces each, twelve floats apart.
template <int Lane> [[gnu::always_inline]] inline void StorePieces(const Floats16 (&rows)[3][4], float *first)
{
    for (int m = 0; m < 4; ++m)
        for (int piece = 0; piece < 3; ++piece) {
            const Floats16 &r = rows[piece][m];
            const Floats4 chunk =
                QUILLANE_SHUFFLE(r, r, 4 * Lane, 4 * Lane + 1, 4 * Lane + 2, 4 * Lane + 3);
            std::memcpy(first + 12 * (4 * Lane + m) + 4 * piece, &chunk, sizeof chunk);
        }
}

// The staged triangles into the list, with normals as FaceNormal gives them:
// (P0 - P1) x (P0 - P2) over its length, (0, 0, 1) when the length is zero.
// Two passes, each simple enough to run many triangles side by side.
[[gnu::always_inline]] inline void WriteTriangles(float *const *columns, size_t count, IsoTriangle *out)
{
    const float *__restrict p0x = columns[kP0x];
    const float *__restrict p0y = columns[kP0y];
    const float *__restrict p0z = columns[kP0z];
    const float *__restrict p1x = columns[kP1x];
    const float *__restrict p1y = columns[kP1y];
    const float *__restrict p1z = columns[kP1z];
    const float *__restrict p2x = columns[kP2x];
    const float *__restrict p2y = columns[kP2y];
    const float *__restrict p2z = columns[kP2z];
    // Vertices: sixteen triangles at a time, columns turned into rows by 4x4
    // transposes within each 128-bit lane, written as 4-float pieces. The
    // third piece of a triangle spills zeros over its normal, which the
    // second pass writes.
    size_t t = 0;
    for (; t + 16 <= count; t += 16) {
        Floats16 c[kColumns];
        for (int k = 0; k < kColumns; ++k)
            std::memcpy(&c[k], columns[k] + t, sizeof c[k]);
        const Floats16 zero = {};
        Floats16 rows[3][4];
        Transpose4x4(c[kP0x], c[kP0y], c[kP0z], c[kP1x], rows[0]);
        Transpose4x4(c[kP1y], c[kP1z], c[kP2x], c[kP2y], rows[1]);
        Transpose4x4(c[kP2z], zero, zero, zero, rows[2]);
        float *first = &out[t].vertices[0].x;
        StorePieces<0>(rows, first);
        StorePieces<1>(rows, first);
        StorePieces<2>(rows, first);
        StorePieces<3>(rows, first);
    }
    for (; t < count; ++t) {
        out[t].vertices[0] = {p0x[t], p0y[t], p0z[t]};
        out[t].vertices[1] = {p1x[t], p1y[t], p1z[t]};
        out[t].vertices[2] = {p2x[t], p2y[t], p2z[t]};
    }
    for (t = 0; t < count; ++t) {
        const float ax = p0x[t] - p1x[t], ay = p0y[t] - p1y[t], az = p0z[t] - p1z[t];
        const float bx = p0x[t] - p2x[t], by = p0y[t] - p2y[t], bz = p0z[t] - p2z[t];
        const float nx = ay * bz - az * by;
        const float ny = az * bx - ax * bz;
        const float nz = ax * by - ay * bx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        const bool flat = !(length > 0.0f);
        // Divided unconditionally (by 1 when flat) so the loop has no branches.
        const float divisor = flat ? 1.0f : length;
        const float ux = nx / divisor;
        const float uy = ny / divisor;
        const float uz = nz / divisor;
        out[t].normal = {flat ? 0.0f : ux, flat ? 0.0f : uy, flat ? 1.0f : uz};
    }
}

// A crossed cell's triangles into the staging columns at `staged`, in the
// order of its table row, each vertex as Interpolate gives it. Slots past
// the case's count may be written too: the next cell overwrites them. Two
// ways to the same values, for processors with and without wide vectors.

// All twelve edges at once in two groups of eight lanes, and the vertices
// picked from them by shuffles. Lanes of the cell's eight corners after the
// transpose below: corner 0, 1, 4, 5, 3, 2, 7, 6 (the pairs of neighbours in
// memory are P0 P3, P1 P2, P4 P7 and P5 P6). Both groups start at those
// corners: group A, the edges along the face rows, lane by lane 0, 1, 4, 5,
// 3, 2, 7, 6 (ending at corner 1, 2, 5, 6, 0, 3, 4, 7); group B, the
// vertical edges 8, 9, 11, 10 in lanes 0, 1, 4, 5 (ending at corner 4, 5, 7,
// 6), its other lanes unused. kEdgeLane follows from this.
struct LaneCells {
    [[gnu::always_inline]] static inline void Stage(const GridPoint *p0, size_t slab, size_t side,
                                                    int caseIndex, float isoLevel, float *const *columns,
                                                    size_t staged)
    {
        Floats8 pair03, pair12, pair47, pair56;
        std::memcpy(&pair03, p0, sizeof pair03);
        std::memcpy(&pair12, p0 + slab, sizeof pair12);
        std::memcpy(&pair47, p0 + side, sizeof pair47);
        std::memcpy(&pair56, p0 + slab + side, sizeof pair56);
        // Points to components, within 128-bit halves only.
        const Floats8 xy01 = QUILLANE_SHUFFLE(pair03, pair12, 0, 8, 1, 9, 4, 12, 5, 13);
        const Floats8 zv01 = QUILLANE_SHUFFLE(pair03, pair12, 2, 10, 3, 11, 6, 14, 7, 15);
        const Floats8 xy45 = QUILLANE_SHUFFLE(pair47, pair56, 0, 8, 1, 9, 4, 12, 5, 13);
        const Floats8 zv45 = QUILLANE_SHUFFLE(pair47, pair56, 2, 10, 3, 11, 6, 14, 7, 15);
        const Floats8 x = QUILLANE_SHUFFLE(xy01, xy45, 0, 1, 8, 9, 4, 5, 12, 13);
        const Floats8 y = QUILLANE_SHUFFLE(xy01, xy45, 2, 3, 10, 11, 6, 7, 14, 15);
        const Floats8 z = QUILLANE_SHUFFLE(zv01, zv45, 0, 1, 8, 9, 4, 5, 12, 13);
        const Floats8 value = QUILLANE_SHUFFLE(zv01, zv45, 2, 3, 10, 11, 6, 7, 14, 15);
        // The groups' ends: lanes 1 5 3 7 0 4 2 6 (A) and 2 3 _ _ 6 7 _ _ (B).
#define END_A(c) QUILLANE_SHUFFLE(c, c, 1, 5, 3, 7, 0, 4, 2, 6)
#define END_B(c) QUILLANE_SHUFFLE(c, c, 2, 3, 2, 3, 6, 7, 6, 7)
        // As Interpolate: mu = (level - first) / (second - first), then
        // first + mu (second - first). Edges the case does not cross may
        // divide by zero here; their lanes are never kept.
        const Floats8 rise = isoLevel - value;
        const Floats8 muA = rise / (END_A(value) - value);
        const Floats8 muB = rise / (END_B(value) - value);
        const Floats8 edges[3][2] = {{x + muA * (END_A(x) - x), x + muB * (END_B(x) - x)},
                                     {y + muA * (END_A(y) - y), y + muB * (END_B(y) - y)},
                                     {z + muA * (END_A(z) - z), z + muB * (END_B(z) - z)}};
#undef END_A
#undef END_B

        // The row's lanes pick each triangle's vertices into lanes 0..4.
        Ints16 row;
        std::memcpy(&row, kTriangleLanes[caseIndex].data(), sizeof row);
        const Ints8 picks[3] = {QUILLANE_SHUFFLE(row, row, 0, 3, 6, 9, 12, 0, 0, 0),
                                QUILLANE_SHUFFLE(row, row, 1, 4, 7, 10, 13, 0, 0, 0),
                                QUILLANE_SHUFFLE(row, row, 2, 5, 8, 11, 14, 0, 0, 0)};
        for (int v = 0; v < 3; ++v)
            for (int axis = 0; axis < 3; ++axis) {
                Floats8 gathered;
                PickEight(edges[axis][0], edges[axis][1], picks[v], gathered);
                std::memcpy(columns[3 * v + axis] + staged, &gathered, sizeof gathered);
            }
    }
};

// Four lanes, as every x86-64 processor has them: the corners' components by
// two 4x4 transposes, the twelve edges in three groups of four (edges 0-3
// from corners 0-3 to 1, 2, 3, 0; edges 4-7 likewise from 4-7; edges 8-11
// from 0-3 to 4-7), then each vertex picked from memory.
struct QuadCells {
    // Components of four points: rows[0] their x, ..., rows[3] their values.
    [[gnu::always_inline]] static inline void Components(const GridPoint *a, const GridPoint *b,
                                                         const GridPoint *c, const GridPoint *d,
                                                         Floats4 (&rows)[4])
    {
        Floats4 pa, pb, pc, pd;
        std::memcpy(&pa, a, sizeof pa);
        std::memcpy(&pb, b, sizeof pb);
        std::memcpy(&pc, c, sizeof pc);
        std::memcpy(&pd, d, sizeof pd);
        const Floats4 abLow = QUILLANE_SHUFFLE(pa, pb, 0, 4, 1, 5);
        const Floats4 abHigh = QUILLANE_SHUFFLE(pa, pb, 2, 6, 3, 7);
        const Floats4 cdLow = QUILLANE_SHUFFLE(pc, pd, 0, 4, 1, 5);
        const Floats4 cdHigh = QUILLANE_SHUFFLE(pc, pd, 2, 6, 3, 7);
        rows[0] = QUILLANE_SHUFFLE(abLow, cdLow, 0, 1, 4, 5);
        rows[1] = QUILLANE_SHUFFLE(abLow, cdLow, 2, 3, 6, 7);
        rows[2] = QUILLANE_SHUFFLE(abHigh, cdHigh, 0, 1, 4, 5);
        rows[3] = QUILLANE_SHUFFLE(abHigh, cdHigh, 2, 3, 6, 7);
    }

    [[gnu::always_inline]] static inline void Stage(const GridPoint *p0, size_t slab, size_t side,
                                                    int caseIndex, float isoLevel, float *const *columns,
                                                    size_t staged)
    {
        Floats4 low[4];  // corners 0-3
        Floats4 high[4]; // corners 4-7
        Components(p0, p0 + slab, p0 + slab + 1, p0 + 1, low);
        Components(p0 + side, p0 + slab + side, p0 + slab + side + 1, p0 + side + 1, high);
        const Floats4 first[3][4] = {{low[0], low[1], low[2], low[3]},
                                     {high[0], high[1], high[2], high[3]},
                                     {low[0], low[1], low[2], low[3]}};
        const Floats4 second[3][4] = {{QUILLANE_SHUFFLE(low[0], low[0], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(low[1], low[1], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(low[2], low[2], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(low[3], low[3], 1, 2, 3, 0)},
                                      {QUILLANE_SHUFFLE(high[0], high[0], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(high[1], high[1], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(high[2], high[2], 1, 2, 3, 0),
                                       QUILLANE_SHUFFLE(high[3], high[3], 1, 2, 3, 0)},
                                      {high[0], high[1], high[2], high[3]}};
        // vertex[axis][edge], as Interpolate gives it (edges the case does not
        // cross may divide by zero; they are never picked).
        alignas(16) float vertex[3][12];
        for (int group = 0; group < 3; ++group) {
            const Floats4 *a = first[group];
            const Floats4 *b = second[group];
            const Floats4 mu = (isoLevel - a[3]) / (b[3] - a[3]);
            for (int axis = 0; axis < 3; ++axis) {
                const Floats4 edge = a[axis] + mu * (b[axis] - a[axis]);
                std::memcpy(&vertex[axis][4 * group], &edge, sizeof edge);
            }
        }
        const int *row = triTable[caseIndex];
        for (int t = 0; t < kTriangleCount[caseIndex]; ++t)
            for (int v = 0; v < 3; ++v)
                for (int axis = 0; axis < 3; ++axis)
                    columns[3 * v + axis][staged + static_cast<size_t>(t)] = vertex[axis][row[3 * t + v]];
    }
};

// The whole polygonisation with one way of staging cells; see PolygonizeLattice.
template <class Cells>
[[gnu::always_inline]] inline int Polygonize(const GridPoint *points, int resolution, float isoLevel,
                                             TriangleList &triangles, std::vector<float> &staging)
{
    const int n = resolution;
    const int side = n + 1;
    if (n < 1 || n > kMaxPackedResolution) {
        triangles.clear();
        return 0;
    }
    const size_t slab = static_cast<size_t>(side) * side;

    // Below-bytes of one slab of points (fixed i), with room to read a word past the end.
    uint8_t belowBytes[64 * 64 + 8] = {};
    uint64_t lower[64];
    uint64_t upper[64];
    auto maskSlab = [&](int i, uint64_t *masks) {
        const GridPoint *first = points + i * slab;
        // A plain loop: the compiler runs it in the lanes each processor has.
        for (size_t p = 0; p < slab; ++p)
            belowBytes[p] = first[p].value < isoLevel;
        for (int j = 0; j < side; ++j)
            masks[j] = PackRow(belowBytes + j * side, side);
    };

    size_t capacity = staging.size() / kColumns;
    // Held in locals: the float stores below cannot then be taken to change them.
    float *columns[kColumns];
    auto locateColumns = [&] {
        for (int c = 0; c < kColumns; ++c)
            columns[c] = staging.data() + c * capacity;
    };
    locateColumns();
    size_t staged = 0;

    maskSlab(0, lower);
    const uint64_t cellBits = (uint64_t{1} << n) - 1;
    for (int i = 0; i < n; ++i) {
        maskSlab(i + 1, upper);
        for (int j = 0; j < n; ++j) {
            const uint64_t m00 = lower[j];     // points (i, j, *)
            const uint64_t m01 = lower[j + 1]; // (i, j+1, *)
            const uint64_t m10 = upper[j];     // (i+1, j, *)
            const uint64_t m11 = upper[j + 1]; // (i+1, j+1, *)
            const uint64_t all = m00 & m01 & m10 & m11;
            const uint64_t any = m00 | m01 | m10 | m11;
            // Cell k is crossed unless its corners at k and k+1 are all below or all not.
            uint64_t crossed = ~(all & (all >> 1)) & (any | (any >> 1)) & cellBits;
            const GridPoint *rowBase = points + (i * side + j) * static_cast<size_t>(side);
            while (crossed) {
                const int k = std::countr_zero(crossed);
                crossed &= crossed - 1;
                // Bits k and k+1 of each row mask, four at a time through a table.
                const int caseIndex = kSpreadFace[((m00 >> k) & 3) | ((m10 >> k) & 3) << 2] |
                                      kSpreadFace[((m01 >> k) & 3) | ((m11 >> k) & 3) << 2] << 4;

                if (staged + kSlack > capacity) {
                    // Grows only until the largest surface has been seen.
                    const size_t grown = std::max<size_t>(2 * capacity, 4096);
                    std::vector<float> larger(grown * kColumns);
                    for (int c = 0; c < kColumns; ++c)
                        std::copy_n(columns[c], staged, larger.data() + c * grown);
                    staging.swap(larger);
                    capacity = grown;
                    locateColumns();
                }
                Cells::Stage(rowBase + k, slab, side, caseIndex, isoLevel, columns, staged);
                staged += kTriangleCount[caseIndex];
            }
        }
        std::swap(lower, upper);
    }

    // Every element is overwritten: resizing from the last frame's count
    // initialises only the few the list grows by.
    triangles.resize(staged);
    WriteTriangles(columns, staged, triangles.data());
    return static_cast<int>(staged);
}

} // namespace

#if defined(QUILLANE_VECTOR_WIDTHS)
namespace {
QUILLANE_TARGET_WIDE int PolygonizeWide(const GridPoint *points, int resolution, float isoLevel,
                                        TriangleList &triangles, std::vector<float> &staging)
{
    return Polygonize<LaneCells>(points, resolution, isoLevel, triangles, staging);
}

QUILLANE_TARGET_AVX2 int PolygonizeAvx2(const GridPoint *points, int resolution, float isoLevel,
                                        TriangleList &triangles, std::vector<float> &staging)
{
    return Polygonize<LaneCells>(points, resolution, isoLevel, triangles, staging);
}
} // namespace
#endif

int PolygonizeLatticeAt(VectorWidth width, const GridPoint *points, int resolution, float isoLevel,
                        TriangleList &triangles, std::vector<float> &staging)
{
#if defined(QUILLANE_VECTOR_WIDTHS)
    if (width == VectorWidth::Wide && QuillaneHasWideVectors())
        return PolygonizeWide(points, resolution, isoLevel, triangles, staging);
    if (width != VectorWidth::Base && QuillaneHasAvx2())
        return PolygonizeAvx2(points, resolution, isoLevel, triangles, staging);
#endif
    (void)width;
    return Polygonize<QuadCells>(points, resolution, isoLevel, triangles, staging);
}

int PolygonizeLattice(const GridPoint *points, int resolution, float isoLevel, TriangleList &triangles,
                      std::vector<float> &staging)
{
    return PolygonizeLatticeAt(VectorWidth::Wide, points, resolution, isoLevel, triangles, staging);
}
