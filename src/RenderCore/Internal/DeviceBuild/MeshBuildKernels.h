#pragma once
// The kernels that turn polygon faces into the two triangle lists of a device
// mesh, and what every mesh-build kernel shares.
//
// Face tables (built on the host by the mesh resource build): per face its
// first triangle (sum of max(0, count - 2) over the earlier faces) and its first
// corner (sum of the earlier corner counts), the flat face-vertex index list
// and the per-face corner counts. Each mesh has two triangle lists of equal
// length: `triangles` index the vertex positions (the list the acceleration
// structure gets), `cornerTriangles` index the face corners (face-varying data
// is gathered through them); for every corner k, triangles[t].ik =
// faceVertexIndices[cornerTriangles[t].ik]. Triangle t of a face sits at the
// face's first triangle + t in both lists.
//
// Per-corner layout: every per-corner buffer (normals, tangents, uvs, vertex
// attributes, mapped primvars) holds entry 3t + k for corner k of triangle t.
//
// Dispatch: every count-driven kernel here and in the other mesh-build files is
// one-dimensional, one thread per item, and returns at once for an item index
// at or above the count it is given.

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Mesh.h>

namespace orvane {

using TriangulationShader =
    compute::Shader<1, bool, compute::BufferView<compute::uint2>, compute::BufferView<compute::uint>,
                    compute::BufferView<compute::uint>, compute::BufferView<compute::Triangle>,
                    compute::BufferView<compute::Triangle>, compute::BufferView<compute::float3>, compute::uint>;

// Faces of more corners go to the fan: the ear clipper keeps its working state
// in fixed arrays of this many entries.
inline constexpr compute::uint kEarClippingMaxCorners = 16u;

// Adds v to the float whose bits are word w of an accumulator seen as 32-bit
// words, with a compare-and-swap loop (several triangles add into one vertex).
inline void AtomicAddFloat(compute::BufferView<compute::uint> words, size_t w, float v) noexcept {
    compute::AtomicRef<compute::uint> word = words.atomic(w);
    compute::uint old = word.load();
    for (;;) {
        const compute::uint desired = compute::as<compute::uint>(compute::as<float>(old) + v);
        const compute::uint seen = word.compare_exchange(old, desired);
        if (seen == old) return;
        old = seen;
    }
}

// Adds x, y, z of v, in this order, to element e of an accumulator of 16-byte
// elements (four words each).
inline void AtomicAddFloat3(compute::BufferView<compute::uint> words, size_t e, compute::float3 v) noexcept {
    AtomicAddFloat(words, 4u * e + 0u, v.x);
    AtomicAddFloat(words, 4u * e + 1u, v.y);
    AtomicAddFloat(words, 4u * e + 2u, v.z);
}

// Whether p lies in the triangle (a, b, c) or on its boundary, in x and y
// only, whatever the triangle's orientation: false only when two of the three
// edge functions have opposite strict signs.
inline bool PointInTriangle2D(compute::float3 p, compute::float3 a, compute::float3 b, compute::float3 c) noexcept {
    auto edge = [](compute::float3 u, compute::float3 v, compute::float3 w) {
        return (u.x - w.x) * (v.y - w.y) - (v.x - w.x) * (u.y - w.y);
    };
    const float d1 = edge(p, a, b);
    const float d2 = edge(p, b, c);
    const float d3 = edge(p, c, a);
    const bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(negative && positive);
}

// Arguments of both triangulation kernels: winding flag (reverses every
// triangle: corners 2 and 3 of a fan triangle, first and last of an ear),
// face table, face-vertex indices, face sizes, triangles (written),
// corner-index triangles (written), vertex positions, face count. One thread
// per face; a face writes only its own triangle range.
//
// Fan: triangle i of a face with first corner c0 is (c0, c0 + i + 1, c0 + i + 2).
// Positions are not read.
TriangulationShader FanTriangulationKernel(const compute::Device &device);

// Ear clipping for faces of at most 16 corners (a triangle face is written as
// the fan writes it). The corners are projected into the plane of the face's
// Newell normal, in which the polygon runs counter-clockwise; each pass clips
// the lowest-numbered convex corner whose triangle holds no other remaining
// corner (on its boundary included). A face where no ear is found keeps its
// unfilled triangles as (0, 0, 0) in both lists.
TriangulationShader EarClippingTriangulationKernel(const compute::Device &device);

// (first, second, output, count): output[i] = first[i] + second[i]; the
// end-of-shutter positions of a mesh with velocities.
using AddFloat3Shader = compute::Shader<1, compute::BufferView<compute::float3>, compute::BufferView<compute::float3>,
                                        compute::BufferView<compute::float3>, compute::uint>;
AddFloat3Shader AddFloat3Kernel(const compute::Device &device);

} // namespace orvane
