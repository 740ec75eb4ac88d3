#pragma once

#include <vector>

#include "assets/geometry.h"

struct Metaball {
    float strength;
    float x;
    float y;
    float z;
};

constexpr int kBallCount = 10;
// Strengths fixed, positions rewritten by AnimateBalls; all zero until
// ResetMetaballs() puts the start-up table in.
extern Metaball balls[kBallCount];

using FieldFunction = float (*)(float x, float y, float z);

// Sum over the balls of strength^4 / (dx^4 + dy^4 + dz^4), in double; a
// point at a ball's centre gives +infinity (never a trap).
float BallField(float x, float y, float z);

struct GridPoint {
    float x;
    float y;
    float z;
    float value;
};

struct GridCell {
    GridPoint *corners[8];
};

struct IsoTriangle {
    Vec3 vertices[3];
    Vec3 normal;
};

// The triangles of the last polygonisation, in cell order.
using TriangleList = std::vector<IsoTriangle>;

// A regular lattice over the cube -1..1 on which a field is sampled and
// polygonised by marching cubes. Resolutions outside 1..kMaxResolution, or a
// lattice that cannot be allocated, leave both arrays absent: every operation
// then does nothing.
class Metaballs {
  public:
    static constexpr int kMaxResolution = 128;

    // No lattice: nothing is allocated until Build. (Not constexpr: GCC 10's
    // std::vector, with which the portable release builds, has no constexpr
    // constructor.)
    Metaballs() = default;
    Metaballs(int resolution, float isoLevel, FieldFunction field);
    ~Metaballs();
    Metaballs(const Metaballs &) = delete;
    Metaballs &operator=(const Metaballs &) = delete;

    // Takes the settings, drops the triangles, and allocates, samples and
    // links a lattice afresh.
    void Build(int resolution, float isoLevel, FieldFunction field);
    void AllocateGrid();
    void FreeGrid();
    void Sample();
    void LinkCells();

    // Rebuilds `triangles` in cell order (i, then j, then k); returns their count.
    int Polygonize();
    // Appends the cell's triangles in the order of its table row; returns how many.
    int PolygonizeCell(const GridCell &cell, float isoLevel);
    static Vec3 Interpolate(float isoLevel, const GridPoint &first, const GridPoint &second);
    // The unit normal (P0 - P1) x (P0 - P2); a zero-area triangle gets (0, 0, 1).
    static void FaceNormal(IsoTriangle &triangle);

    // The triangles' vertices as one GL_LINES stream, coloured by their squared
    // distance from the centre, one normal per triangle.
    void Draw();

    // points[i][j][k] at ((i * (n+1)) + j) * (n+1) + k; cells likewise with n.
    GridPoint &Point(int i, int j, int k);
    GridCell &Cell(int i, int j, int k);

    int resolution = 0;
    float isoLevel = 0.0f;
    GridPoint *points = nullptr;
    GridCell *cells = nullptr;
    FieldFunction field = nullptr;
    TriangleList triangles;

  private:
    std::vector<float> polygonizerStaging; // kept so that no frame allocates
};

// The one metaball object: resolution 30, iso level 1, BallField once
// ResetMetaballs() has built it; before that it has no lattice and draws nothing.
extern Metaballs metaballs;

// The effect's whole state is `balls` and `metaballs`, and this sets both up:
// the balls at their start-up places, the lattice built anew with no triangles.
// Called at the presentation's start; nothing is set up before it.
void ResetMetaballs();

// One frame of the effect: sample, polygonise, then move the balls to time t.
void AnimateBalls(float t);
// The balls to time t alone: the surface stays as it was (a frame that does
// not show it, or one stepped through without drawing).
void MoveBalls(float t);

// Clears, sets the effect's few states and draws the current triangles.
void DrawMetaballs();
