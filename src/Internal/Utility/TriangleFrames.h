#pragma once
// The shading vectors of one triangle in the form a hit reads them: the
// normal and the tangent of each of its three corners as floats, decoded
// once, when the mesh is built, from the corners' packed VertexAttribute
// records (PackedVertex.h). A hit then reads them where it would otherwise
// undo the half-precision azimuth packing of six vectors (a cosine and two
// square roots each). They are the accessor's own results, so a hit shades
// with the same floats either way.
//
// 72 bytes a triangle in every mesh's MESH_SLOT_SHADING_FRAMES slot (the
// vectors a mesh lacks hold what its packed records hold). The vectors are
// three floats each, not the 16-byte float3 of the kernel records: that would
// add a third to the size.

#include "Internal/Utility/PackedVertex.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct TriangleFrames {
    float normals[3][3];
    float tangents[3][3];

    compute::float3 Normal(int corner) const noexcept {
        return {normals[corner][0], normals[corner][1], normals[corner][2]};
    }
    compute::float3 Tangent(int corner) const noexcept {
        return {tangents[corner][0], tangents[corner][1], tangents[corner][2]};
    }

    // The frames of the triangle whose three corner records are `corners`.
    static TriangleFrames Decode(const VertexAttribute (&corners)[3]) noexcept {
        TriangleFrames f;
        for (int k = 0; k < 3; ++k) {
            VertexAttribute a = corners[k];
            const VertexAttributeAccessor accessor{a};
            Store(f.normals[k], accessor.decode_normal());
            Store(f.tangents[k], accessor.decode_tangent());
        }
        return f;
    }

private:
    static void Store(float (&out)[3], const compute::float3 &v) noexcept {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
};
static_assert(sizeof(TriangleFrames) == 72);

} // namespace orvane
