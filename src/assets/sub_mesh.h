#pragma once

#include <cstdint>

// One object of a mesh. Arrays are tightly packed so they go to GL as they are.
class SubMesh {
  public:
    SubMesh(int vertexCount, int triangleCount);
    ~SubMesh();
    SubMesh(const SubMesh &) = delete;
    SubMesh &operator=(const SubMesh &) = delete;

    // Area-weighted unit vertex normals from positions and indices; no allocation.
    void ComputeNormals();

    int vertexCount = 0;
    int triangleCount = 0;
    float *positions = nullptr;  // 3 per vertex
    float *normals = nullptr;    // 3 per vertex
    float *texCoords = nullptr;  // 2 per vertex
    uint32_t *indices = nullptr; // 3 per triangle, each below vertexCount
};
