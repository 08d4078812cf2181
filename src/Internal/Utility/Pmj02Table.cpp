#include "Internal/Utility/BlueNoise.h"
#include "Internal/Utility/Pmj02Table.h"

// Generated at build time (tools/pmj02_tables). The references are weak so
// that a build without the generation step still links; the accessors then
// return empty tables and the PMJ02 sampler reports them missing.
extern "C" {
extern const uint32_t orvane_pmj02bn_points[] __attribute__((weak));
extern const uint16_t orvane_blue_noise_masks[] __attribute__((weak));
}

namespace orvane {

std::span<const uint32_t> Pmj02bnPoints() noexcept {
    if (orvane_pmj02bn_points == nullptr) return {};
    return {orvane_pmj02bn_points, size_t{2} * kPmj02SetCount * kPmj02PointsPerSet};
}

std::span<const uint16_t> BlueNoiseMasks() noexcept {
    if (orvane_blue_noise_masks == nullptr) return {};
    return {orvane_blue_noise_masks, size_t{kBlueNoiseLayers} * kBlueNoiseSize * kBlueNoiseSize};
}

} // namespace orvane
