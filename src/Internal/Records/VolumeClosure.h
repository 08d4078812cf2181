#pragma once
// The scattering description of a medium at a sample point, filled by volume
// shader nodes and read by the medium walk and volume light sampling.
// A kernel record: the field order is fixed.

#include <orvane/compute/Math.h>

namespace orvane {

struct VolumeClosure {
    // Single-scattering albedo (a color weight).
    compute::float3 albedo{};
    // Not written by the volume nodes; kept for the walk's own use.
    compute::float3 secondary{};
    // x: anisotropy of the first Henyey-Greenstein lobe, y: of the second
    // lobe, z: blend weight of the second lobe.
    compute::float3 phaseParameters{};
};
static_assert(sizeof(VolumeClosure) == 48);

} // namespace orvane
