#pragma once
// The device record of one volume object, one per entry of the volume-instance
// buffer: written by the device scene build, read by the volume nodes, the
// medium walk and volume-light sampling. A kernel record: the field order is
// fixed.
//
// A transform is an affine map in three float4: element k holds column k of
// the 3x3 linear part in x, y, z and translation component k in w. A volume
// bounded by a mesh has no grid and no box; its record is all zero except
// transform[2].w, which holds kMeshBoundedVolumeTag. (For a box volume that
// element is the translation's z, so a box placed at exactly z = 0.93 reads
// as mesh-bounded: the tag test is the readers' convention, kept as it is.)

#include "Internal/Records/DeviceKeys.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// transform[2].w of a mesh-bounded (grid-less) volume.
inline constexpr float kMeshBoundedVolumeTag = 0.93f;

// Bits of VolumeInstance::materialIdx above the material tag (bits 0-15).
inline constexpr uint32_t kVolumeMaterialTagMask = 0xffffu;
inline constexpr uint32_t kVolumeHasDensityGrid = 1u << 16;
inline constexpr uint32_t kVolumeHasTemperatureGrid = 1u << 17;
inline constexpr uint32_t kVolumeHasHeatGrid = 1u << 18;
// A box volume of uniform density, whose bound names no grid asset (as the
// fog volume's): density 1 throughout the box, as inside a mesh-bounded
// volume. A bound whose named grid is missing stays empty.
inline constexpr uint32_t kVolumeUniformDensity = 1u << 19;

struct alignas(16) VolumeInstance {
    compute::float4 transform[3];
    compute::float4 invTransform[3];
    uint32_t materialIdx;
    // Box volume: the position of its own record; mesh-bounded volume: the
    // index of its mesh resource.
    uint32_t resourceIdx;
};
static_assert(sizeof(VolumeInstance) == 112 && alignof(VolumeInstance) == 16);

} // namespace orvane
