#pragma once
// The packing of every triangle corner's normal, uv and tangent into one
// 16-byte VertexAttribute record (normal and tangent as azimuth and y in half
// precision, the uv unchanged), the per-corner shading data that hit shading
// decodes, and the decoding of each triangle's packed normals and tangents
// into the TriangleFrames that hits read.

#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/TriangleFrames.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

namespace orvane {

// (attribute mask; per-corner normals; per-corner uvs; per-corner tangents;
// vertex attributes, written; corner count)
using VertexAttributeEncodingShader =
    compute::Shader<1, compute::uint, compute::BufferView<compute::float3>, compute::BufferView<compute::float2>,
                    compute::BufferView<compute::float3>, compute::BufferView<VertexAttribute>, compute::uint>;

// The record of one corner: normal (0, 1, 0), uv (0, 0) and tangent (1, 0, 0)
// unless the mask has bit 2 (normal), 1 (uv) or 4 (tangent); set through the
// accessor in the order normal, uv, tangent, nothing normalized.
inline VertexAttribute EncodeVertexAttribute(compute::uint mask, compute::float3 normal, compute::float2 uv,
                                             compute::float3 tangent) noexcept {
    VertexAttribute attribute{};
    VertexAttributeAccessor accessor{attribute};
    accessor.set_normal((mask & 2u) ? normal : compute::float3{0.0f, 1.0f, 0.0f});
    accessor.set_uv((mask & 1u) ? uv : compute::float2{0.0f, 0.0f});
    accessor.set_tangent((mask & 4u) ? tangent : compute::float3{1.0f, 0.0f, 0.0f});
    return attribute;
}

// One thread per corner; an input whose mask bit is clear is not read (a
// placeholder buffer may stand in for it).
VertexAttributeEncodingShader VertexAttributeEncodingKernel(const compute::Device &device);

// (vertex attributes, three per triangle; frames, written; triangle count)
using TriangleFramesShader =
    compute::Shader<1, compute::BufferView<VertexAttribute>, compute::BufferView<TriangleFrames>, compute::uint>;

// One thread per triangle: TriangleFrames::Decode of its three records.
TriangleFramesShader TriangleFramesKernel(const compute::Device &device);

} // namespace orvane
