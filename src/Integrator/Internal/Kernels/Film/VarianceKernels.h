#pragma once
// Streaming per-pixel variance of accumulated AOVs (Welford's update of the
// running mean and the sum of squared deviations M2 of the per-sample
// magnitude). Each variance AOV "<source>_var" or "<source>_mse" has a
// companion "<name>_aux" that keeps the source's rgb at the last update in
// xyz and the running sum of the per-sample magnitudes in w.
//
// Variance element, at the integrator resolution: (M2, M2, M2, n) for "_var"
// and (M2, M2, M2, n * n) for "_mse", so that x / w is M2 / n (the variance)
// or M2 / n^2 (the variance of the mean). An AOV with its own resolution may
// receive any number of samples per pass, so there the element is
// (M2, source weight at the last update, n, n or n * n) and a pixel is
// updated only when its weight changed.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace orvane {

struct VarianceTarget {
    uint32_t sourceOffset = 0;
    uint32_t auxOffset = 0;
    uint32_t varianceOffset = 0;
    uint32_t varianceKind = 0; // 1 variance, 2 mean squared error
    uint32_t width = 0;        // the source's own size; 0 x 0 = integrator resolution
    uint32_t height = 0;
};

// Every variance AOV whose source is registered, in registration order,
// grouped by the source's own size (ordered by width, then height).
std::map<std::pair<uint32_t, uint32_t>, std::vector<VarianceTarget>> CollectVarianceTargets(
    const DeviceFilm &film);

// The base offset of the first registered variance AOV of "beauty"; 0 (beauty
// itself) when there is none.
uint64_t BeautyVarianceOffset(const DeviceFilm &film);

// One pass of a pixel at the integrator resolution, frame index f (the pass
// adds exactly one sample).
inline void UpdateVariance(const compute::float4 &s, compute::float4 &a, compute::float4 &v, uint32_t f,
                           uint32_t kind) noexcept {
    const float x = compute::length(s.xyz() - a.xyz());
    const float n = static_cast<float>(f + 1u);
    const float sum = a.w + x;
    const float oldMean = f == 0u ? 0.0f : a.w / static_cast<float>(f);
    const float newMean = sum / n;
    const float m2 = v.x + (x - oldMean) * (x - newMean);
    a = compute::float4{s.xyz(), sum};
    v = compute::float4{m2, m2, m2, kind == 2u ? n * n : n};
}

// A pixel of an AOV with its own resolution; nothing when the source's
// weight has not changed since the last update. Returns whether it updated.
inline bool UpdateVarianceOwnResolution(const compute::float4 &s, compute::float4 &a, compute::float4 &v,
                                        uint32_t kind) noexcept {
    if (s.w == v.y) return false;
    const float dw = s.w - v.y;
    const float c = v.z;
    const float x = compute::length(s.xyz() - a.xyz()) / dw;
    const float sum = a.w + x;
    const float n = c + 1.0f;
    const float oldMean = c == 0.0f ? 0.0f : a.w / c;
    const float newMean = sum / n;
    const float m2 = v.x + (x - oldMean) * (x - newMean);
    a = compute::float4{s.xyz(), sum};
    v = compute::float4{m2, s.w, n, kind == 2u ? n * n : n};
    return true;
}

// The kernel of one group (argument: the frame index). At the integrator
// resolution, with a mask, a converged pixel keeps its statistics. The mask
// buffer is read when the kernel runs (the owner may replace it in place).
compute::Shader<2, uint32_t> BuildVarianceKernel(const compute::Device &device, const DeviceFilm *film,
                                                 std::vector<VarianceTarget> targets, bool atIntegratorResolution,
                                                 const compute::Buffer<int32_t> *convergenceMask);

} // namespace orvane
