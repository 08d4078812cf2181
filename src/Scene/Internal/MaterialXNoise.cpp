#include "Scene/Internal/MaterialXNoise.h"

namespace orvane {

// Out of line on purpose: the Worley loops call one copy for all 27 cells
// instead of expanding the distance code at every call site.
float WorleyDistance(const compute::float3 &p, int32_t x, int32_t y, int32_t z, int32_t X, int32_t Y, int32_t Z,
                     float jitter, int32_t metric) noexcept {
    const compute::float3 d = WorleyCellPoint(x, y, z, X, Y, Z, jitter) - p;
    if (metric == 2) return std::abs(d.x) + std::abs(d.y) + std::abs(d.z);
    if (metric == 3) return std::max(std::abs(d.x), std::max(std::abs(d.y), std::abs(d.z)));
    return compute::dot(d, d);
}

} // namespace orvane
