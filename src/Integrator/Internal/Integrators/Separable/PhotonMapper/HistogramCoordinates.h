#pragma once
// Where a stored photon falls in its light's 128 x 128 guide histogram: the
// unit-square coordinates of what the guide distribution samples for that
// light, computed from the photon's first hit h, by where the light's
// photons start (Lights/LightEmitter.h, PhotonStartOf):
//
//   on the light          the cylinder coordinates (WorldDir2Cylinder) of
//                         the direction from the light's position to h
//   along its axis        h across the square of side 2R around the scene
//                         disk's centre, in the frame of the light's
//                         direction (directional lights)
//   from the sky, none    none (dome lights are not guided)

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t kGuideResolution = 128;
inline constexpr uint32_t kGuideBins = kGuideResolution * kGuideResolution;

// The cylinder coordinates of the direction from b to a. Coincident points
// have no direction; they give the square's centre row instead of a NaN.
inline compute::float2 CylinderDirectionCase(const compute::float3 &a, const compute::float3 &b) noexcept {
    const compute::float3 d0 = a - b;
    if (!(dot(d0, d0) > 0.0f)) return compute::float2{0.0f, 0.5f};
    return WorldDir2Cylinder(normalize(d0));
}

// False for a light that is not guided; c then stays as it was.
inline bool HistogramCoordinates(uint32_t type, const LightShapeClosure &closure, const SceneDisk &disk,
                                 const compute::float3 &h, compute::float2 &c) noexcept {
    switch (PhotonStartOf(type)) {
    case PhotonStart::onLight: c = CylinderDirectionCase(h, closure.position); return true;
    case PhotonStart::alongAxis: {
        kernel_math::Onb frame;
        frame.Construct(closure.direction);
        const compute::float3 v = h - disk.centre;
        c = compute::float2{dot(v, frame.tangent) / disk.radius * 0.5f + 0.5f,
                            dot(v, frame.binormal) / disk.radius * 0.5f + 0.5f};
        return true;
    }
    case PhotonStart::fromSky:
    case PhotonStart::none: return false;
    }
    return false;
}

// The bin of c, by truncation, clamped to the histogram.
inline compute::uint2 HistogramBin(const compute::float2 &c) noexcept {
    const float n = static_cast<float>(kGuideResolution);
    return compute::uint2{std::min(float_to_uint(std::max(c.x, 0.0f) * n), kGuideResolution - 1u),
                          std::min(float_to_uint(std::max(c.y, 0.0f) * n), kGuideResolution - 1u)};
}

// Adds n to the 2 x 2 footprint of bins whose lower corner is `bin` in one
// light's histogram (kGuideBins counts, rows contiguous); at the upper edges
// the footprint folds onto row and column 127. Atomic: many photons share
// bins (in integer counts the sum is the same in any order).
template <typename Count>
inline void AddHistogramFootprint(Count *histogram, const compute::uint2 &bin, Count n) noexcept {
    for (uint32_t dy = 0; dy < 2u; ++dy)
        for (uint32_t dx = 0; dx < 2u; ++dx) {
            const uint32_t x = std::min(bin.x + dx, kGuideResolution - 1u);
            const uint32_t y = std::min(bin.y + dy, kGuideResolution - 1u);
            compute::AtomicRef<Count>{histogram[size_t{y} * kGuideResolution + x]}.fetch_add(n);
        }
}

} // namespace orvane
