#pragma once
// Smooth normals and tangents of a device mesh that brought none: each in two
// passes over the triangles. The accumulation adds a per-triangle value,
// weighted by the triangle's area, into a per-vertex accumulator (float3
// elements of 16 bytes, zero-filled before, seen as 32-bit words and added to
// with the compare-and-swap float add); the resolve normalizes the sums of a
// triangle's three vertices into the per-corner output (entry 3t + k).
// Triangles of area below 1e-20 add nothing.

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Mesh.h>

namespace orvane {

// (winding flag, not read; positions; accumulator words; triangles; triangle count)
using NormalAccumulationShader =
    compute::Shader<1, bool, compute::BufferView<compute::float3>, compute::BufferView<compute::uint>,
                    compute::BufferView<compute::Triangle>, compute::uint>;
// (accumulator; triangles; per-corner output; triangle count)
using ResolveShader = compute::Shader<1, compute::BufferView<compute::float3>, compute::BufferView<compute::Triangle>,
                                      compute::BufferView<compute::float3>, compute::uint>;
// (has-uv flag; positions; triangles; per-corner uvs; accumulator words; triangle count)
using TangentAccumulationShader =
    compute::Shader<1, bool, compute::BufferView<compute::float3>, compute::BufferView<compute::Triangle>,
                    compute::BufferView<compute::float2>, compute::BufferView<compute::uint>, compute::uint>;

// v / |v| when |v| > 1e-8, otherwise (1, 0, 0).
inline compute::float3 SafeNormalize(compute::float3 v) noexcept {
    const float l = compute::length(v);
    return l > 1e-8f ? v / l : compute::float3{1.0f, 0.0f, 0.0f};
}

inline bool AnyNaN(compute::float3 v) noexcept {
    return compute::isnan(v.x) || compute::isnan(v.y) || compute::isnan(v.z);
}

// The tangent of a face without usable uvs, from its (unnormalized) normal c:
// a perpendicular p taken from whichever of the x or z components dominates,
// then normalize(cross(p, c)).
inline compute::float3 FallbackTangent(compute::float3 c) noexcept {
    const compute::float3 p = std::abs(c.x) > std::abs(c.z) ? compute::float3{-c.y, c.x, 0.0f}
                                                            : compute::float3{0.0f, -c.z, c.y};
    return compute::normalize(compute::cross(SafeNormalize(p), c));
}

// The face tangent from the uv parametrization: with dp the position and du
// the uv differences of corners 0 and 1 from corner 2 (the uv differences
// scaled by 10), T = (dp_a * du_b.y - dp_b * du_a.y) / det(du_a, du_b), safely
// normalized; the fallback tangent when 1 / det is not finite.
inline compute::float3 FaceTangent(compute::float3 p0, compute::float3 p1, compute::float3 p2, compute::float2 uv0,
                                   compute::float2 uv1, compute::float2 uv2, compute::float3 c) noexcept {
    const compute::float2 duA = 10.0f * (uv0 - uv2);
    const compute::float2 duB = 10.0f * (uv1 - uv2);
    const compute::float3 dpA = p0 - p2;
    const compute::float3 dpB = p1 - p2;
    const float det = duA.x * duB.y - duA.y * duB.x;
    const float r = 1.0f / det;
    if (compute::isnan(r) || compute::isinf(r)) return FallbackTangent(c);
    return SafeNormalize((dpA * duB.y - dpB * duA.y) * r);
}

// w = normalize(c) * area added to the three vertices.
NormalAccumulationShader NormalAccumulationKernel(const compute::Device &device);
// Corner normal = the normalized vertex sum; a zero sum (the vertex has only
// degenerate or cancelling triangles) resolves to (0, 1, 0), the default
// normal of the attribute encoding.
ResolveShader NormalResolveKernel(const compute::Device &device);
// The face tangent (uv-derived with the has-uv flag, the fallback tangent
// otherwise; (1, 0, 0) when NaN) times the area, added to the three vertices.
TangentAccumulationShader TangentAccumulationKernel(const compute::Device &device);
// Corner tangent = the safely normalized vertex sum; a NaN corner takes the
// value of another corner of its triangle (corner 0 from 1, else 2, else
// (1, 0, 0); corner 2 from 0; corner 1 from 2). Not made orthogonal to the
// normals.
ResolveShader TangentResolveKernel(const compute::Device &device);

} // namespace orvane
