#include "RenderCore/Internal/DeviceBuild/VertexAttributeEncoding.h"

namespace orvane {

using namespace compute;

VertexAttributeEncodingShader VertexAttributeEncodingKernel(const Device &device) {
    return device.compile<1>(
        [](uint mask, BufferView<float3> normals, BufferView<float2> uvs, BufferView<float3> tangents,
           BufferView<VertexAttribute> attributes, uint n) {
            const uint i = dispatch_x();
            if (i >= n) return;
            const float3 normal = (mask & 2u) ? normals.read(i) : float3{};
            const float2 uv = (mask & 1u) ? uvs.read(i) : float2{};
            const float3 tangent = (mask & 4u) ? tangents.read(i) : float3{};
            attributes.write(i, EncodeVertexAttribute(mask, normal, uv, tangent));
        },
        ShaderOption{.name = "VertexAttributeEncodingKernel"});
}

} // namespace orvane
