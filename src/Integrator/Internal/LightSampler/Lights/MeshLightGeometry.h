#pragma once
// The world-space triangles of a mesh light, as the light table keeps them.
// Apart from MeshLight.h so that the table's entry can hold them without
// seeing the mesh light's sampling code.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

struct MeshLightTriangle {
    compute::float3 p0, p1, p2; // world space
    compute::float2 uv0, uv1, uv2;
};

// One mesh light's triangles, in the order of the mesh's primitive indices.
struct MeshLightGeometry {
    const MeshLightTriangle *triangles = nullptr;
    uint32_t count = 0;
    uint32_t materialIndex = 0;
    bool hasUv = false; // else every point has uv (0.5, 0.5)
};

} // namespace orvane
