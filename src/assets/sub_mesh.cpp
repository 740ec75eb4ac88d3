/*
 * Owns one mesh part's vertex and index arrays, zero-filled at construction and freed at
 * destruction. Vertex normals are built by adding each triangle's unnormalised cross product to
 * its three corners and then scaling every sum to unit length.
 */
#include "assets/sub_mesh.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "assets/geometry.h"

SubMesh::SubMesh(int vertices, int triangles)
    : vertexCount(vertices > 0 ? vertices : 0), triangleCount(triangles > 0 ? triangles : 0)
{
    const size_t v = static_cast<size_t>(vertexCount);
    const size_t t = static_cast<size_t>(triangleCount);
    positions = new float[3 * v]();
    normals = new float[3 * v]();
    texCoords = new float[2 * v]();
    indices = new uint32_t[3 * t]();
}

SubMesh::~SubMesh()
{
    delete[] positions;
    delete[] normals;
    delete[] texCoords;
    delete[] indices;
}

void SubMesh::ComputeNormals()
{
    const size_t v = static_cast<size_t>(vertexCount);
    // The normals are zeroed first so that a second call starts afresh instead of adding to the
    // previous result.
    for (size_t i = 0; i < 3 * v; ++i)
        normals[i] = 0.0f;

    const size_t t = static_cast<size_t>(triangleCount);
    for (size_t j = 0; j < t; ++j) {
        const uint32_t a = indices[3 * j];
        const uint32_t b = indices[3 * j + 1];
        const uint32_t c = indices[3 * j + 2];
        const float *p0 = positions + 3 * size_t{a};
        const float *p1 = positions + 3 * size_t{b};
        const float *p2 = positions + 3 * size_t{c};
        // For corners (0,0,0), (1,0,0) and (0,1,0), the edges are (1,0,0) and (0,1,0), so n is
        // (0,0,1). Its length of 1 is twice the area of 0.5. Listing the corners in the opposite
        // order flips n.
        const Vec3 e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const Vec3 e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        // Not normalised: its length is twice the area, so larger triangles weigh more.
        const Vec3 n = Cross(e1, e2);
        for (const uint32_t corner : {a, b, c}) {
            float *sum = normals + 3 * size_t{corner};
            sum[0] += n.x;
            sum[1] += n.y;
            sum[2] += n.z;
        }
    }

    for (size_t k = 0; k < v; ++k) {
        float *n = normals + 3 * k;
        // The sum is taken in double so that squaring large float components does not overflow. A
        // sum that is infinite or NaN fails the isfinite check and takes the +z fallback.
        const double length = std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
        if (length > 0.0 && std::isfinite(length)) {
            n[0] = static_cast<float>(n[0] / length);
            n[1] = static_cast<float>(n[1] / length);
            n[2] = static_cast<float>(n[2] / length);
        } else {
            // A vertex of no triangle, or only of flat ones, has no direction
            // of its own; it faces +z rather than shading as NaN.
            n[0] = 0.0f;
            n[1] = 0.0f;
            n[2] = 1.0f;
        }
    }
}
