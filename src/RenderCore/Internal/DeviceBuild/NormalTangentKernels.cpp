/*
 * Computes smooth normals and tangents for a mesh in two pairs of kernels. An accumulation kernel
 * adds area-weighted face vectors into a per-vertex buffer, and the matching resolve kernel turns
 * those sums into unit vectors per triangle corner. The accumulator must be zeroed before the
 * first and complete before the second, which reads the same memory as float3.
 */
#include "RenderCore/Internal/DeviceBuild/NormalTangentKernels.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildKernels.h"

namespace orvane {

using namespace compute;

namespace {

// Triangles below this area are skipped before their cross product is normalized, which would
// otherwise divide by a length at or near zero.
constexpr float kMinArea = 1e-20f;

} // namespace

NormalAccumulationShader NormalAccumulationKernel(const Device &device) {
    return device.compile<1>(
        [](bool, BufferView<float3> positions, BufferView<uint> accumulator, BufferView<Triangle> triangles, uint n) {
            const uint t = dispatch_x();
            // Makes a dispatch larger than the triangle count harmless.
            if (t >= n) return;
            const Triangle tri = triangles.read(t);
            const float3 p0 = positions.read(tri.i0);
            const float3 c = cross(positions.read(tri.i1) - p0, positions.read(tri.i2) - p0);
            const float area = 0.5f * length(c);
            if (area < kMinArea) return;
            // Corners (0,0,0), (2,0,0) and (0,2,0) give c = (0,0,4), area 2 and w = (0,0,2), so
            // larger triangles pull the shared normal harder.
            const float3 w = normalize(c) * area;
            // Atomic because triangles sharing a vertex run in parallel and plain adds would lose
            // contributions.
            AtomicAddFloat3(accumulator, tri.i0, w);
            AtomicAddFloat3(accumulator, tri.i1, w);
            AtomicAddFloat3(accumulator, tri.i2, w);
        },
        ShaderOption{.name = "NormalAccumulationKernel"});
}

ResolveShader NormalResolveKernel(const Device &device) {
    return device.compile<1>(
        [](BufferView<float3> accumulator, BufferView<Triangle> triangles, BufferView<float3> normals, uint n) {
            const uint t = dispatch_x();
            if (t >= n) return;
            const Triangle tri = triangles.read(t);
            const uint corners[3] = {tri.i0, tri.i1, tri.i2};
            for (uint k = 0; k < 3u; ++k) {
                const float3 sum = accumulator.read(corners[k]);
                const float l = length(sum);
                // Slots 3t to 3t + 2 belong to this triangle alone, so plain writes suffice.
                normals.write(3u * t + k, l > 0.0f ? sum / l : float3{0.0f, 1.0f, 0.0f});
            }
        },
        ShaderOption{.name = "NormalResolveKernel"});
}

TangentAccumulationShader TangentAccumulationKernel(const Device &device) {
    return device.compile<1>(
        [](bool hasUV, BufferView<float3> positions, BufferView<Triangle> triangles, BufferView<float2> uvs,
           BufferView<uint> accumulator, uint n) {
            const uint t = dispatch_x();
            if (t >= n) return;
            const Triangle tri = triangles.read(t);
            const float3 p0 = positions.read(tri.i0);
            const float3 p1 = positions.read(tri.i1);
            const float3 p2 = positions.read(tri.i2);
            const float3 c = cross(p1 - p0, p2 - p0);
            const float area = 0.5f * length(c);
            if (area < kMinArea) return;
            // Uvs are stored per corner and read at 3t + k, while positions are read through the
            // vertex indices.
            float3 tangent = hasUV ? FaceTangent(p0, p1, p2, uvs.read(3u * t), uvs.read(3u * t + 1u),
                                                 uvs.read(3u * t + 2u), c)
                                   : FallbackTangent(c);
            // A single NaN would spoil the sums of three vertices and so the neighbouring
            // triangles too.
            if (AnyNaN(tangent)) tangent = float3{1.0f, 0.0f, 0.0f};
            tangent = tangent * area;
            AtomicAddFloat3(accumulator, tri.i0, tangent);
            AtomicAddFloat3(accumulator, tri.i1, tangent);
            AtomicAddFloat3(accumulator, tri.i2, tangent);
        },
        ShaderOption{.name = "TangentAccumulationKernel"});
}

ResolveShader TangentResolveKernel(const Device &device) {
    return device.compile<1>(
        [](BufferView<float3> accumulator, BufferView<Triangle> triangles, BufferView<float3> tangents, uint n) {
            const uint t = dispatch_x();
            if (t >= n) return;
            const Triangle tri = triangles.read(t);
            // A zero or NaN sum fails the length test in SafeNormalize and becomes (1, 0, 0). NaN
            // is left when a component is infinite, as infinity divided by infinity.
            const float3 s0 = SafeNormalize(accumulator.read(tri.i0));
            const float3 s1 = SafeNormalize(accumulator.read(tri.i1));
            const float3 s2 = SafeNormalize(accumulator.read(tri.i2));
            const bool bad0 = AnyNaN(s0), bad1 = AnyNaN(s1), bad2 = AnyNaN(s2);
            // The order m0, m2, m1 matters, as later picks fall back on earlier ones. If corners 0
            // and 2 are bad, m0 takes s1, m2 takes m0 and m1 keeps s1, so the three corners agree.
            const float3 m0 = !bad0 ? s0 : !bad1 ? s1 : !bad2 ? s2 : float3{1.0f, 0.0f, 0.0f};
            const float3 m2 = !bad2 ? s2 : m0;
            const float3 m1 = !bad1 ? s1 : m2;
            tangents.write(3u * t, m0);
            tangents.write(3u * t + 1u, m1);
            tangents.write(3u * t + 2u, m2);
        },
        ShaderOption{.name = "TangentResolveKernel"});
}

} // namespace orvane
