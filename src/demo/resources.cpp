/*
 * Derives the slime mesh's per-vertex lag from its first object's rest positions, and undoes the
 * per-frame deformation by copying each rest mesh over its deformed twin.
 */
#include "demo/resources.h"

#include <algorithm>
#include <cmath>

std::vector<float> SlimyRadius(const Mesh &slimy)
{
    std::vector<float> radius;
    if (slimy.objectCount < 1 || !slimy.objects || !slimy.objects[0])
        return radius;
    const SubMesh &rest = *slimy.objects[0];
    radius.resize(static_cast<size_t>(rest.vertexCount));
    for (int i = 0; i < rest.vertexCount; ++i) {
        // The squares are summed in long double and narrowed to float only at the end.
        const long double x = rest.positions[3 * i];
        const long double y = rest.positions[3 * i + 1];
        const long double z = rest.positions[3 * i + 2];
        // Two square roots: the lag grows with the root of the distance.
        radius[static_cast<size_t>(i)] = static_cast<float>(std::sqrt(std::sqrt(z * z + y * y + x * x)));
    }
    return radius;
}

namespace {
// Positions and normals of every object both meshes have, as far as both reach.
void CopyShape(const Mesh &rest, Mesh &deformed)
{
    // Objects beyond the shorter mesh are left as they are.
    for (int i = 0; i < std::min(rest.objectCount, deformed.objectCount); ++i) {
        const SubMesh &from = *rest.objects[i];
        SubMesh &to = *deformed.objects[i];
        // The smaller vertex count bounds the copy; the max with 0 makes a negative count copy
        // nothing rather than wrap to a huge size_t.
        const size_t floats = 3 * static_cast<size_t>(std::max(std::min(from.vertexCount, to.vertexCount), 0));
        std::copy_n(from.positions, floats, to.positions);
        std::copy_n(from.normals, floats, to.normals);
    }
}
} // namespace

void Resources::RestoreRestShapes()
{
    CopyShape(meshHisphereB, meshHisphere);
    CopyShape(meshSlimyB, meshSlimy);
    // With the offsets zeroed, the slime's lag starts from rest.
    std::fill(slimyOffset.begin(), slimyOffset.end(), Vec3{0.0f, 0.0f, 0.0f});
}
