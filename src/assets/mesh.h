#pragma once

#include "assets/sub_mesh.h"

// A model read from a .ebr file. A missing or damaged file is reported
// (caption: the path) and leaves the mesh with no objects.
class Mesh {
  public:
    explicit Mesh(const char *path);
    ~Mesh();
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;

    void Draw();     // lit, textured triangles through client arrays
    void DrawWire(); // the index list read in pairs as line segments
    void RecomputeNormals();

    int objectCount = 0;
    SubMesh **objects = nullptr;
};
