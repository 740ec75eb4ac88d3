// The per-frame metaball work against plain reference loops and against the
// divider's own limit, side by side in one run; the ratios are printed at the
// end. The optimised code must give the reference's results: the run stops
// before timing anything if it does not.
//
// The polygonising ratios come from BM_PolygonizeSideBySide: every iteration
// times the reference and the optimised pass one right after the other (in
// turn first), in the thread's processor time, so a change in the machine's
// load between two benchmarks cannot tilt them. Each timed pass follows an
// untimed one of its own kind: in the program the polygoniser runs right
// after the sampling pass has written the lattice, so it meets it in the
// cache, not pushed out by the other pass. It runs every vector width of the
// polygoniser that this processor has; the program picks the widest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "effects/mc_tables.h"
#include "effects/metaballs.h"
#include "effects/polygonize_lattice.h"

namespace {

// Thirty cells per side of the lattice, so kSide is the 31 points per side that bound them.
constexpr int kResolution = 30;
constexpr int kSide = kResolution + 1;
constexpr int kRepetitions = 5;
// One division per ball per lattice point, as ReferenceField does: the amount of division work the
// divider-limit benchmarks are given.
constexpr int kFieldDivisions = kSide * kSide * kSide * kBallCount; // 297,910

// Frames of the metaball scene: AnimateBalls arguments 25p for p = 120 ... 148.
constexpr float kFrameTimes[] = {3000.0f, 3250.0f, 3500.0f, 3700.0f};

// Every benchmark and agreement check calls this before building a lattice, because sampling reads
// the ball positions this leaves in the global balls array.
void PlaceBallsAt(float t)
{
    AnimateBalls(t); // moves the balls; its own surface is not used here
}

// ---- The plain reference: the straightforward loops, point by point, cell by cell.

double FourthPower(float v)
{
    // Widened to double before squaring, so the fourth power is taken in double precision with two
    // multiplications.
    const double d = v;
    return (d * d) * (d * d);
}

// Sums strength⁴ / (dx⁴ + dy⁴ + dz⁴) over all balls in double and rounds once to float.
// SamplesAgree compares the result bit for bit with the optimised sampler, so reordering the terms
// or the sum can change the rounding and stop the run.
float ReferenceField(float x, float y, float z)
{
    double sum = 0.0;
    for (int b = 0; b < kBallCount; ++b) {
        const float dx = x - balls[b].x;
        const float dy = y - balls[b].y;
        const float dz = z - balls[b].z;
        sum += FourthPower(balls[b].strength) / (FourthPower(dz) + FourthPower(dy) + FourthPower(dx));
    }
    return static_cast<float>(sum);
}

// Cells hold pointers to their eight corners inside points, so points is sized once here and must
// never be resized, or every corner pointer would dangle.
struct ReferenceLattice {
    std::vector<GridPoint> points = std::vector<GridPoint>(kSide * kSide * kSide);
    std::vector<GridCell> cells = std::vector<GridCell>(kResolution * kResolution * kResolution);
    FieldFunction field = ReferenceField;
    TriangleList triangles;

    // Points are stored i-major: (1, 2, 3) is at (1·31 + 2)·31 + 3 = 1026.
    GridPoint &Point(int i, int j, int k) { return points[(i * kSide + j) * kSide + k]; }

    // Corners 0 to 3 go round the cell's lower face (at j) and 4 to 7 round the upper face (at j +
    // 1) in the same order. This numbering is what the case bits and kEdgeCorners refer to.
    ReferenceLattice()
    {
        for (int i = 0; i < kResolution; ++i)
            for (int j = 0; j < kResolution; ++j)
                for (int k = 0; k < kResolution; ++k) {
                    GridPoint **c = cells[(i * kResolution + j) * kResolution + k].corners;
                    c[0] = &Point(i, j, k);
                    c[1] = &Point(i + 1, j, k);
                    c[2] = &Point(i + 1, j, k + 1);
                    c[3] = &Point(i, j, k + 1);
                    c[4] = &Point(i, j + 1, k);
                    c[5] = &Point(i + 1, j + 1, k);
                    c[6] = &Point(i + 1, j + 1, k + 1);
                    c[7] = &Point(i, j + 1, k + 1);
                }
    }

    // Maps indices 0 to 30 onto −1 to 1 (i = 15 gives 0), computed in double and then rounded to
    // float, as the optimised sampler must do for the points to match bit for bit.
    void Sample()
    {
        for (int i = 0; i <= kResolution; ++i)
            for (int j = 0; j <= kResolution; ++j)
                for (int k = 0; k <= kResolution; ++k) {
                    GridPoint &p = Point(i, j, k);
                    p.x = static_cast<float>(static_cast<double>(2 * i) / kResolution - 1.0);
                    p.y = static_cast<float>(static_cast<double>(2 * j) / kResolution - 1.0);
                    p.z = static_cast<float>(static_cast<double>(2 * k) / kResolution - 1.0);
                    p.value = field(p.x, p.y, p.z);
                }
    }

    // mu is the fraction of the way from a to b at which the field reaches iso. With a.value 0.5,
    // b.value 1.5 and iso 1, mu is 0.5, the edge's midpoint.
    static Vec3 Interpolate(float iso, const GridPoint &a, const GridPoint &b)
    {
        const float mu = (iso - a.value) / (b.value - a.value);
        return {a.x + mu * (b.x - a.x), a.y + mu * (b.y - a.y), a.z + mu * (b.z - a.z)};
    }

    // Takes the cross product of p0−p1 and p0−p2 and normalises it. A degenerate triangle, whose
    // cross product has zero length, gets +z rather than a division by zero.
    static void FaceNormal(IsoTriangle &t)
    {
        const Vec3 &p0 = t.vertices[0];
        const Vec3 &p1 = t.vertices[1];
        const Vec3 &p2 = t.vertices[2];
        const Vec3 a{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
        const Vec3 b{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
        const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        t.normal = length > 0.0f ? Vec3{n.x / length, n.y / length, n.z / length} : Vec3{0.0f, 0.0f, 1.0f};
    }

    // Each corner below iso sets its bit, giving a case from 0 to 255. For example, corners 0 and
    // 3 below iso give case 9. A zero edge mask means no edge crosses the surface, and the cell
    // adds nothing.
    int PolygonizeCell(const GridCell &cell, float iso)
    {
        int caseIndex = 0;
        for (int b = 0; b < 8; ++b)
            if (cell.corners[b]->value < iso)
                caseIndex |= 1 << b;
        const int mask = edgeTable[caseIndex];
        if (mask == 0)
            return 0;
        // Only the entries whose edge bit is set are filled. The triangle table picks vertices
        // from those entries, three at a time, until a −1.
        Vec3 vertex[12] = {};
        for (int e = 0; e < 12; ++e)
            if (mask & (1 << e))
                vertex[e] =
                    Interpolate(iso, *cell.corners[kEdgeCorners[e][0]], *cell.corners[kEdgeCorners[e][1]]);
        int count = 0;
        for (int t = 0; triTable[caseIndex][t] != -1; t += 3) {
            IsoTriangle triangle{{vertex[triTable[caseIndex][t]], vertex[triTable[caseIndex][t + 1]],
                                  vertex[triTable[caseIndex][t + 2]]},
                                 {}};
            FaceNormal(triangle);
            triangles.push_back(triangle);
            ++count;
        }
        return count;
    }

    // Clears first, so each call rebuilds the whole list. The iso level is fixed at 1.0, the same
    // value passed to Metaballs and PolygonizeLatticeAt.
    int Polygonize()
    {
        triangles.clear();
        int count = 0;
        for (const GridCell &cell : cells)
            count += PolygonizeCell(cell, 1.0f);
        return count;
    }
};

// ---- The divider's limit: the same number of double divisions, as wide as
// the machine allows, with nothing else to do.

alignas(64) double divisors[512];

#if defined(__x86_64__)
// GCC vector extensions: 8 and 4 doubles per value. divisors is 64-byte aligned, so the
// reinterpret_cast loads below fall on whole vectors.
typedef double Doubles8 __attribute__((vector_size(64)));
typedef double Doubles4 __attribute__((vector_size(32)));

// Four independent accumulators let successive divisions overlap instead of each waiting on the
// previous sum. Returning the lane total keeps the work from being optimised away.
__attribute__((target("avx512f"))) double DivideWith512Bits(int divisions)
{
    const Doubles8 *d = reinterpret_cast<const Doubles8 *>(divisors);
    const Doubles8 numerator = Doubles8{} + 0.0081;
    Doubles8 a0{}, a1{}, a2{}, a3{};
    // Rounds up to whole vectors: 297,910 divisions make 37,239 vectors, so slightly more than the
    // requested count is done.
    const int vectors = (divisions + 7) / 8;
    int v = 0;
    // The 512 divisors form 64 vectors, so masking with 63 cycles through them and keeps the loads
    // in cache.
    for (; v + 4 <= vectors; v += 4) {
        a0 += numerator / d[v & 63];
        a1 += numerator / d[(v + 1) & 63];
        a2 += numerator / d[(v + 2) & 63];
        a3 += numerator / d[(v + 3) & 63];
    }
    for (; v < vectors; ++v)
        a0 += numerator / d[v & 63];
    const Doubles8 sum = (a0 + a1) + (a2 + a3);
    double total = 0.0;
    for (int lane = 0; lane < 8; ++lane)
        total += sum[lane];
    return total;
}

// Same scheme as the 512-bit version, with 4 lanes: 128 vectors, masked with 127, and (297,910 +
// 3) / 4 = 74,478 vectors.
__attribute__((target("avx2"))) double DivideWith256Bits(int divisions)
{
    const Doubles4 *d = reinterpret_cast<const Doubles4 *>(divisors);
    const Doubles4 numerator = Doubles4{} + 0.0081;
    Doubles4 a0{}, a1{}, a2{}, a3{};
    const int vectors = (divisions + 3) / 4;
    int v = 0;
    for (; v + 4 <= vectors; v += 4) {
        a0 += numerator / d[v & 127];
        a1 += numerator / d[(v + 1) & 127];
        a2 += numerator / d[(v + 2) & 127];
        a3 += numerator / d[(v + 3) & 127];
    }
    for (; v < vectors; ++v)
        a0 += numerator / d[v & 127];
    const Doubles4 sum = (a0 + a1) + (a2 + a3);
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
#endif

// Plain code with eight accumulators, for machines without AVX2. The main loop covers multiples of
// eight, and the tail adds the remainder into a[0]; for 297,910 divisions that remainder is 6.
double DivideWith128Bits(int divisions)
{
    double a[8] = {};
    int i = 0;
    for (; i + 8 <= divisions; i += 8)
        for (int lane = 0; lane < 8; ++lane)
            a[lane] += 0.0081 / divisors[(i + lane) & 511];
    for (; i < divisions; ++i)
        a[0] += 0.0081 / divisors[i & 511];
    double total = 0.0;
    for (double x : a)
        total += x;
    return total;
}

using DivideFunction = double (*)(int);

// Writes the chosen width's name through name and returns the matching function. The dispatch
// happens once, during static initialisation at widestDivide.
DivideFunction WidestDivide(const char **name)
{
#if defined(__x86_64__)
    // Needed before __builtin_cpu_supports when it runs during static initialisation, as it does
    // here.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) {
        *name = "512-bit";
        return DivideWith512Bits;
    }
    if (__builtin_cpu_supports("avx2")) {
        *name = "256-bit";
        return DivideWith256Bits;
    }
#endif
    *name = "128-bit";
    return DivideWith128Bits;
}

const char *divideWidth = "";
// Initialised after divideWidth (declaration order within this file), and fills divideWidth in as
// a side effect.
const DivideFunction widestDivide = WidestDivide(&divideWidth);

// ---- Benchmarks.

void BM_DividerLimit(benchmark::State &state)
{
    // DoNotOptimize keeps the returned sum live, so the divisions cannot be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(widestDivide(kFieldDivisions));
    state.SetLabel(divideWidth);
}
BENCHMARK(BM_DividerLimit)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

#if defined(__x86_64__)
// Times the 256-bit divider on its own, so it can be compared on machines where the widest divider
// is the 512-bit one.
void BM_DividerLimit256(benchmark::State &state)
{
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DivideWith256Bits(kFieldDivisions));
}
BENCHMARK(BM_DividerLimit256)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
#endif

void BM_SampleReference(benchmark::State &state)
{
    // Sampling is timed at the first frame only. Its work depends on the lattice size, not on
    // where the surface lies.
    PlaceBallsAt(kFrameTimes[0]);
    ReferenceLattice lattice;
    for (auto _ : state) {
        lattice.Sample();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleReference)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Sample(benchmark::State &state)
{
    PlaceBallsAt(kFrameTimes[0]);
    Metaballs grid(kResolution, 1.0f, BallField);
    for (auto _ : state) {
        grid.Sample();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Sample)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_PolygonizeReference(benchmark::State &state)
{
    // state.range(0) is 0 to 3 from DenseRange, one for each entry of kFrameTimes.
    PlaceBallsAt(kFrameTimes[state.range(0)]);
    ReferenceLattice lattice;
    // Sampled once outside the loop, so only polygonising is timed.
    lattice.Sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(lattice.Polygonize());
    state.counters["triangles"] = static_cast<double>(lattice.triangles.size());
}
BENCHMARK(BM_PolygonizeReference)->DenseRange(0, 3)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_Polygonize(benchmark::State &state)
{
    PlaceBallsAt(kFrameTimes[state.range(0)]);
    Metaballs grid(kResolution, 1.0f, BallField);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.Polygonize());
    state.counters["triangles"] = static_cast<double>(grid.triangles.size());
}
BENCHMARK(BM_Polygonize)->DenseRange(0, 3)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Thread CPU time, so time spent descheduled or in other threads is not counted.
double ThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

// Indexed by the VectorWidth value 0 to 2, the same number passed as the side-by-side benchmark's
// second argument.
constexpr const char *kWidthNames[] = {"4-lane", "AVX2", "x86-64-v4"};

// Arguments: the frame, the polygoniser's width (VectorWidth).
void BM_PolygonizeSideBySide(benchmark::State &state)
{
    const auto width = static_cast<VectorWidth>(state.range(1));
    if (!VectorWidthRuns(width)) {
        state.SkipWithError("this processor does not run that width");
        return;
    }
    PlaceBallsAt(kFrameTimes[state.range(0)]);
    ReferenceLattice lattice;
    lattice.Sample();
    Metaballs grid(kResolution, 1.0f, BallField);
    std::vector<float> staging;
    TriangleList triangles;
    double reference = 0.0;
    double optimised = 0.0;
    bool referenceFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            // With referenceFirst true, turn 0 is the reference and turn 1 the optimised pass. The
            // next iteration flips this, so neither pass always runs first.
            const bool referenceTurn = (turn == 0) == referenceFirst;
            for (int pass = 0; pass < 2; ++pass) {
                const double started = ThreadMicroseconds();
                if (referenceTurn)
                    benchmark::DoNotOptimize(lattice.Polygonize());
                else
                    benchmark::DoNotOptimize(
                        PolygonizeLatticeAt(width, grid.points, kResolution, 1.0f, triangles, staging));
                // Pass 0's time is discarded; it only brings the lattice into the cache.
                if (pass == 1)
                    (referenceTurn ? reference : optimised) += ThreadMicroseconds() - started;
            }
        }
        referenceFirst = !referenceFirst;
    }
    // Above 1 means the optimised pass is faster. optimised_us is the time per iteration of one
    // timed optimised pass.
    state.counters["ratio"] = reference / optimised;
    state.counters["optimised_us"] = optimised / static_cast<double>(state.iterations());
    state.SetLabel(kWidthNames[state.range(1)]);
}
// 4 frames × 3 widths = 12 runs. Runs for widths this processor cannot run are skipped with an
// error.
BENCHMARK(BM_PolygonizeSideBySide)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// ---- Agreement, checked before anything is timed.

bool SamplesAgree()
{
    // Compares each whole GridPoint's bytes (coordinates and value) for all 29,791 points, at each
    // of the four frames.
    for (float t : kFrameTimes) {
        PlaceBallsAt(t);
        ReferenceLattice lattice;
        lattice.Sample();
        Metaballs grid(kResolution, 1.0f, BallField);
        for (int p = 0; p < kSide * kSide * kSide; ++p)
            if (std::memcmp(&lattice.points[p], &grid.points[p], sizeof(GridPoint)) != 0) {
                std::fprintf(stderr, "sample %d differs at t = %g\n", p, t);
                return false;
            }
    }
    return true;
}

// Every width the processor runs gives the same bits as the widest.
bool WidthsAgree()
{
    // grid.Polygonize gives the output of the width the program picks. Each width then runs again
    // with a fresh staging buffer and triangle list and must reproduce that list byte for byte.
    for (float t : kFrameTimes) {
        PlaceBallsAt(t);
        Metaballs grid(kResolution, 1.0f, BallField);
        grid.Polygonize();
        for (int w = 0; w < 3; ++w) {
            const auto width = static_cast<VectorWidth>(w);
            if (!VectorWidthRuns(width))
                continue;
            std::vector<float> staging;
            TriangleList triangles;
            PolygonizeLatticeAt(width, grid.points, kResolution, 1.0f, triangles, staging);
            if (triangles.size() != grid.triangles.size() ||
                std::memcmp(triangles.data(), grid.triangles.data(),
                            triangles.size() * sizeof(IsoTriangle)) != 0) {
                std::fprintf(stderr, "the %s polygoniser differs at t = %g\n", kWidthNames[w], t);
                return false;
            }
        }
    }
    return true;
}

// Requires the same triangle count and order. Each vertex and normal component may differ from the
// reference by at most 1e-6.
bool TrianglesAgree()
{
    for (float t : kFrameTimes) {
        PlaceBallsAt(t);
        ReferenceLattice lattice;
        lattice.Sample();
        lattice.Polygonize();
        Metaballs grid(kResolution, 1.0f, BallField);
        grid.Polygonize();
        if (grid.triangles.size() != lattice.triangles.size()) {
            std::fprintf(stderr, "%zu triangles, the reference %zu at t = %g\n", grid.triangles.size(),
                         lattice.triangles.size(), t);
            return false;
        }
        for (size_t i = 0; i < grid.triangles.size(); ++i) {
            const IsoTriangle &a = grid.triangles[i];
            const IsoTriangle &b = lattice.triangles[i];
            const Vec3 pairs[4][2] = {{a.vertices[0], b.vertices[0]},
                                      {a.vertices[1], b.vertices[1]},
                                      {a.vertices[2], b.vertices[2]},
                                      {a.normal, b.normal}};
            for (const auto &pair : pairs)
                if (std::fabs(pair[0].x - pair[1].x) > 1e-6f || std::fabs(pair[0].y - pair[1].y) > 1e-6f ||
                    std::fabs(pair[0].z - pair[1].z) > 1e-6f) {
                    std::fprintf(stderr, "triangle %zu differs at t = %g\n", i, t);
                    return false;
                }
        }
    }
    return true;
}

// Prints every run as usual, then the ratios between the runs of this one
// process: medians of the repetitions, in CPU time (steadier than wall time
// on a shared machine): how much faster than the reference, how close to the
// divider.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps only error-free "median" aggregates, keyed as name/args, for example
    // "BM_PolygonizeSideBySide/2/1" or plain "BM_Sample". It then prints as usual.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                std::string key = run.run_name.function_name;
                if (!run.run_name.args.empty()) {
                    key += '/';
                    key += run.run_name.args;
                }
                // All these benchmarks use the default time unit, so the ratios of these times are
                // unitless.
                times[key] = run.GetAdjustedCPUTime();
                if (run.counters.count("ratio"))
                    sideBySide[key] = run.counters.at("ratio");
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // The lambda checks count before indexing, so a missing run (filtered out or errored) prints a
    // ratio of 0.00 instead of inserting an entry.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ratio = [&](const std::string &a, const std::string &b) {
            return times.count(a) && times.count(b) ? times[a] / times[b] : 0.0;
        };
        std::printf("\nRatios (same run):\n");
        std::printf("  field sampling: reference / optimised        = %.2f  (goal >= 3.5)\n",
                    ratio("BM_SampleReference", "BM_Sample"));
        std::printf("  field sampling: optimised / divider limit    = %.2f  (goal <= 1.2; %s vectors)\n",
                    ratio("BM_Sample", "BM_DividerLimit"), divideWidth);
        for (int frame = 0; frame < 4; ++frame) {
            char reference[64];
            char optimised[64];
            std::snprintf(reference, sizeof reference, "BM_PolygonizeReference/%d", frame);
            std::snprintf(optimised, sizeof optimised, "BM_Polygonize/%d", frame);
            std::printf("  polygonising, frame %d: reference / optimised = %.2f  (separate runs)\n", frame,
                        ratio(reference, optimised));
        }
        // The highest width index VectorWidthRuns accepts; its rows get the goal note.
        int widest = 0;
        for (int width = 0; width < 3; ++width)
            if (VectorWidthRuns(static_cast<VectorWidth>(width)))
                widest = width;
        for (int width = 0; width < 3; ++width)
            for (int frame = 0; frame < 4; ++frame) {
                char key[64];
                std::snprintf(key, sizeof key, "BM_PolygonizeSideBySide/%d/%d", frame, width);
                if (sideBySide.count(key))
                    std::printf(
                        "  polygonising side by side, %-9s frame %d: reference / optimised = %.2f%s\n",
                        kWidthNames[width], frame, sideBySide[key],
                        width == widest ? "  (goal >= 4; the width the program runs here)" : "");
            }
    }

  private:
    // Median CPU time per iteration, by the same key as in ReportRuns.
    std::map<std::string, double> times;
    std::map<std::string, double> sideBySide; // medians of the ratio counter
};

} // namespace

// The agreement checks run before benchmark::Initialize, so a mismatch exits with 1 before
// anything is timed.
int main(int argc, char **argv)
{
    // Divisors run from 0.5 to 1.011 (i = 511), so none is zero.
    for (int i = 0; i < 512; ++i)
        divisors[i] = 0.5 + i * 0.001;
    ResetMetaballs(); // the strengths the fields below are made of
    if (!SamplesAgree() || !TrianglesAgree() || !WidthsAgree())
        return 1;
    std::printf("Optimised samples are bit-identical and triangles agree within 1e-6, in order;\n"
                "every polygoniser width this processor runs gives the same bits.\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The custom reporter is passed so the ratio summary is printed after the usual console table.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
