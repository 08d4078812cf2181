#pragma once
// The integrator's (un)normalization kernels: turning accumulated sums into
// averages by the pixel weights and back, for images and for cryptomatte
// layers, and the in-place beauty normalization (with the "background" AOV
// composited under it) that the photon-mapping integrator runs after a pass.
//
// A pixel that was never sampled (weight 0) normalizes to black with alpha 1:
// the weight multiplies directly instead of being inverted.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

namespace orvane {

// 1 / w for a positive weight, w itself otherwise.
inline float NormalizationFactor(float w) noexcept { return w > 0.0f ? 1.0f / w : w; }

inline compute::float4 NormalizePixel(compute::float4 v, float w) noexcept {
    return compute::float4{v.xyz() * NormalizationFactor(w), 1.0f};
}
inline compute::float4 UnnormalizePixel(compute::float4 v, float w) noexcept {
    return compute::float4{v.xyz() * w, w};
}
// (id, coverage, id, coverage): the ids are copied bit for bit.
inline compute::float4 NormalizeCryptomattePixel(compute::float4 v, float w) noexcept {
    const float s = NormalizationFactor(w);
    return compute::float4{v.x, v.y * s, v.z, v.w * s};
}
inline compute::float4 UnnormalizeCryptomattePixel(compute::float4 v, float w) noexcept {
    return compute::float4{v.x, v.y * w, v.z, v.w * w};
}
// Beauty (all four channels) scaled by the factor, then the scaled background
// added where the beauty's coverage leaves room; coverage unchanged.
inline compute::float4 NormalizeBeautyPixel(compute::float4 beauty, float w) noexcept {
    return beauty * NormalizationFactor(w);
}
inline compute::float4 CompositeBackground(compute::float4 beauty, compute::float4 background, float w) noexcept {
    const compute::float4 g = background * NormalizationFactor(w);
    return compute::float4{beauty.xyz() + g.xyz() * (1.0f - beauty.w), beauty.w};
}

struct NormalizationKernels {
    using ImageShader = compute::Shader<1, compute::BufferView<compute::float4>>;
    compute::Shader<1> beauty; // no arguments; rewrites "beauty" in place
    ImageShader normalize;
    ImageShader unnormalize;
    ImageShader normalizeCryptomatte;
    ImageShader unnormalizeCryptomatte;
};

// Thread i handles pixel i (row-major over the integrator resolution). The
// offsets of "beauty" and "background" are taken now; the buffers are looked
// up in `film` when the kernels run.
NormalizationKernels BuildNormalizationKernels(const compute::Device &device, const DeviceFilm *film);

} // namespace orvane
