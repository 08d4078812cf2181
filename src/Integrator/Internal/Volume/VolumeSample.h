#pragma once
// The result of walking the participating media along one traced segment:
// filled by VolumeHandler::TraversePath, read by the path tracers. Its first
// three members form the VolumeClosure that light sampling in media takes
// (Closure()). A kernel record: the field order is fixed and a declared
// record is all zero. A walk that never enters a medium leaves it so (but
// for the emission); a walk through a medium holds the last segment's
// sample: weight (1, 1, 1) and both light factors 1 unless it scattered.

#include "Internal/Records/VolumeClosure.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct VolumeSample {
    // Path-throughput factor at the scatter point: the scattering medium's
    // albedo (delta tracking makes the rest of the estimate 1).
    compute::float3 weight{};
    // The closure's second vector, for the walk's own use.
    compute::float3 secondary{};
    // x: anisotropy g of the first Henyey-Greenstein lobe, y: of the second,
    // z: probability of the second lobe.
    compute::float3 phaseParameters{};
    // Where the path scatters in the medium (valid when `scattered`).
    compute::float3 position{};
    // Kept for the walk's own use; no path tracer reads it.
    compute::float3 extra{};
    // Light sampling at the scatter point is weighted by
    // lightNumerator / lightDenominator; it needs lightDenominator > 0.
    float lightNumerator = 0.0f;
    float lightDenominator = 0.0f;
    // The walk stopped at a scattering event inside a medium.
    bool scattered = false;
    // Radiance gathered along the segment.
    compute::float3 emission{};

    VolumeClosure Closure() const { return VolumeClosure{weight, secondary, phaseParameters}; }

    // How far along the ray (origin, direction) the scatter point lies, in
    // units of the direction, as a hit's committed distance is.
    float ScatterDistance(const compute::float3 &origin, const compute::float3 &direction) const {
        return compute::dot(position - origin, direction) / compute::dot(direction, direction);
    }
};

} // namespace orvane
