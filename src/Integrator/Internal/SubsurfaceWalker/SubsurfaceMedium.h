#pragma once
// The medium a subsurface random walk travels through, as a path kernel
// keeps it per path between the stage that enters a surface and the stage
// that walks it: the instance whose interior it is, the per-channel
// single-scattering albedo and scattering distance (the walk's extinction
// is its reciprocal), and the phase function's anisotropy. A kernel record:
// the byte layout is fixed (instanceId at 0, albedo at 16, distance at 32,
// g at 48; 64 bytes per element of a per-path buffer). A declared record is
// all zero.

#include <orvane/compute/Math.h>

#include <cstddef>
#include <cstdint>

namespace orvane {

struct alignas(16) SubsurfaceMedium {
    uint32_t instanceId = 0;
    compute::float3 albedo{0.0f};
    compute::float3 distance{0.0f};
    float g = 0.0f;
};
static_assert(sizeof(SubsurfaceMedium) == 64 && alignof(SubsurfaceMedium) == 16);
static_assert(offsetof(SubsurfaceMedium, albedo) == 16 && offsetof(SubsurfaceMedium, distance) == 32 &&
              offsetof(SubsurfaceMedium, g) == 48);

} // namespace orvane
