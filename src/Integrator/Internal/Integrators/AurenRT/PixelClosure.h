#pragma once
// The per-pixel summary of the material at a pixel's primary hit, written by
// the primary-hit stage: the secondary-ray filter reads its roughness to set
// the blur width of the pixel's reflection, the probe training its BSDF type
// (how the bounce at a probe's surface counts) and the facing side of the hit
// that placed a probe.

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// Kernel record; the field order is fixed. A declared record is all zero.
struct alignas(16) PixelClosure {
    compute::float3 base{};     // base colour
    compute::float3 specular{}; // tint colour
    compute::float3 normal{};   // shading normal, world space
    float metallic = 0.0f;      // largest component of the specular colour
    float roughness = 0.0f;     // specular roughness
    uint32_t bsdf = 0;          // BSDF_TYPE of the hit's closure
    compute::float3 facing{};   // geometric normal, on the camera ray's side
};
static_assert(sizeof(PixelClosure) == 80 && alignof(PixelClosure) == 16);

} // namespace orvane
