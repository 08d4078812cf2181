#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"

#include <cmath>

namespace orvane {

float LightVisibilityCache::CellSizeFor(float diagonal) noexcept {
    // log10 of a zero (or non-finite) diagonal has no meaning.
    if (!(diagonal >= 1e-6f) || !std::isfinite(diagonal)) return 1.0f;
    const float k = std::round(2.0f * std::log10(diagonal / 64.0f));
    return std::pow(10.0f, k * 0.5f);
}

void LightVisibilityCache::Reset(const compute::float3 &sceneLower, const compute::float3 &sceneUpper) {
    counts = std::make_unique<uint32_t[]>(2u * size_t{kPairs}); // value-initialised: zero
    const float D = compute::length(sceneUpper - sceneLower);
    sceneDiagonal = std::isfinite(D) ? D : 1.0f;
    sceneCenter = (sceneLower + sceneUpper) * 0.5f;
    cellSize = CellSizeFor(D);
    invCellSize = 1.0f / cellSize;
}

void LightVisibilityCache::Reset(const compute::float3 &centre, float diagonal, float cell) {
    counts = std::make_unique<uint32_t[]>(2u * size_t{kPairs});
    sceneCenter = centre;
    sceneDiagonal = diagonal;
    cellSize = cell;
    invCellSize = 1.0f / cell;
}

} // namespace orvane
