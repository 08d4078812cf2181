#pragma once
// The per-vertex shading record on the device: normal and tangent as an azimuth
// angle and a y component in half precision each (a unit vector in spherical
// coordinates about +y, azimuth measured from +x towards +z), the texture
// coordinate as two full floats. 16 bytes instead of 40.
//
// VertexAttributeAccessor is the only code that knows the packing; the mesh build
// packs through it and decodes each triangle's normals and tangents through it
// into the TriangleFrames (TriangleFrames.h) that the hit and AOV fills read;
// light and material code unpack through it.

#include <orvane/compute/HalfBits.h>
#include <orvane/compute/Math.h>

namespace orvane {

using half4 = compute::Vector<compute::half, 4>;

struct alignas(16) VertexAttribute {
    half4 normal_tangent; // (normal azimuth, normal y, tangent azimuth, tangent y)
    compute::float2 uv;
};
static_assert(sizeof(VertexAttribute) == 16 && alignof(VertexAttribute) == 16);

class VertexAttributeAccessor {
public:
    explicit VertexAttributeAccessor(VertexAttribute &attribute) noexcept : attribute(attribute) {}

    compute::float3 decode_normal() const noexcept {
        return Decode(attribute.normal_tangent.x, attribute.normal_tangent.y);
    }
    compute::float3 decode_tangent() const noexcept {
        return Decode(attribute.normal_tangent.z, attribute.normal_tangent.w);
    }
    compute::float2 decode_uv() const noexcept { return attribute.uv; }

    // Expects a unit vector; nothing is normalized or clamped when encoding.
    void set_normal(const compute::float3 &n) noexcept {
        attribute.normal_tangent.x = compute::half(std::atan2(n.z, n.x));
        attribute.normal_tangent.y = compute::half(n.y);
    }
    void set_tangent(const compute::float3 &t) noexcept {
        attribute.normal_tangent.z = compute::half(std::atan2(t.z, t.x));
        attribute.normal_tangent.w = compute::half(t.y);
    }
    void set_uv(const compute::float2 &uv) noexcept { attribute.uv = uv; }

private:
    static compute::float3 Decode(compute::half azimuth, compute::half y) noexcept {
        // (The widening inline: a face's hit decodes up to a dozen of them.)
        const float a = compute::widen_half_bits(azimuth.bits);
        // A stored y outside [-1, 1] came from a vector that was not of unit length.
        const float c = compute::clamp(compute::widen_half_bits(y.bits), -1.0f, 1.0f);
        const float s = std::sqrt(1.0f - c * c);
        const float p = std::cos(a);
        // sin(a) from its cosine and the sign of the angle: one trigonometric call.
        const float q = std::sqrt(1.0f - p * p) * (a >= 0.0f ? 1.0f : -1.0f);
        return {p * s, c, q * s};
    }

    VertexAttribute &attribute;
};

} // namespace orvane
