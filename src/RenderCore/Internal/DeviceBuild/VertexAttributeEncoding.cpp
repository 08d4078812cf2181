/*
 * Compiles the two kernels that prepare triangle shading data on the device. The first packs
 * corner attributes into records and the second decodes those records into triangle frames, so it
 * has to run after the first.
 */
#include "RenderCore/Internal/DeviceBuild/VertexAttributeEncoding.h"

namespace orvane {

using namespace compute;

VertexAttributeEncodingShader VertexAttributeEncodingKernel(const Device &device) {
    return device.compile<1>(
        [](uint mask, BufferView<float3> normals, BufferView<float2> uvs, BufferView<float3> tangents,
           BufferView<VertexAttribute> attributes, uint n) {
            const uint i = dispatch_x();
            if (i >= n) return;
            // The zeros stand in for unread inputs; EncodeVertexAttribute swaps them for its
            // defaults by the same mask.
            const float3 normal = (mask & 2u) ? normals.read(i) : float3{};
            const float2 uv = (mask & 1u) ? uvs.read(i) : float2{};
            const float3 tangent = (mask & 4u) ? tangents.read(i) : float3{};
            attributes.write(i, EncodeVertexAttribute(mask, normal, uv, tangent));
        },
        ShaderOption{.name = "VertexAttributeEncodingKernel"});
}

TriangleFramesShader TriangleFramesKernel(const Device &device) {
    return device.compile<1>(
        [](BufferView<VertexAttribute> attributes, BufferView<TriangleFrames> frames, uint n) {
            const uint i = dispatch_x();
            if (i >= n) return;
            // Triangle 4 reads records 12, 13 and 14; widening before the multiplication keeps the
            // index from wrapping at 32 bits.
            const size_t c = 3u * size_t{i};
            const VertexAttribute corners[3] = {attributes.read(c), attributes.read(c + 1u), attributes.read(c + 2u)};
            frames.write(i, TriangleFrames::Decode(corners));
        },
        ShaderOption{.name = "TriangleFramesKernel"});
}

} // namespace orvane
