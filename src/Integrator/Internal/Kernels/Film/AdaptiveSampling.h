#pragma once
// Adaptive sampling: every 8 passes from the minimum sample count on, a pixel
// whose beauty error (M2 / n^2 of the beauty variance AOV, the squared
// standard error of the mean) is below the threshold may stop sampling; it
// does so only when every pixel of its 32 x 32 tile does. A converged tile
// stays converged until the mask is cleared. A NaN error never converges.
//
// The kernel runs per tile in two phases: all pixels vote, then all pixels
// take the tile's verdict.

#include "Internal/Records/DeviceFilm.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <optional>

namespace orvane {

inline constexpr uint32_t kAdaptiveTileSize = 32;
inline constexpr uint32_t kAdaptiveTestInterval = 8;

// One pixel's vote: already converged, or tested in this pass (f >= m, f a
// multiple of 8) with err = m2 / (f + 1) / (f + 1) below e.
inline bool PixelConverged(bool converged, float m2, uint32_t m, float e, uint32_t f) noexcept {
    if (converged) return true;
    if (f < m || f % kAdaptiveTestInterval != 0u) return false;
    const float n = static_cast<float>(f + 1u);
    const float err = m2 / n / n;
    return !compute::isnan(err) && err < e;
}

// Arguments (minimum sample m, error threshold e, frame index f, mask).
// Reads M2 from the element at beautyVarianceOffset; with a "debugAdaptive"
// offset, writes (c, c, c, c) there, c = f for a converged pixel, else 0.
compute::Shader<2, uint32_t, float, uint32_t, compute::BufferView<int32_t>> BuildAdaptiveSamplingKernel(
    const compute::Device &device, const DeviceFilm *film, uint64_t beautyVarianceOffset,
    std::optional<uint64_t> debugAdaptiveOffset);

} // namespace orvane
