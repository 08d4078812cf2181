#pragma once
// The texture table of a DeviceResource: the texture bindless array, which
// every texture read in kernels goes through, the slot of each name in it and
// the device images of the scene's textures. The texture build fills it
// (clearing textureSlots and textureImages first); the volume upload and the
// light pdf builders add slots of their own (dense volume textures, NanoVDB
// grids, light importance maps) to the same array.

#include "Internal/Records/DeviceTableTypes.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Image.h>

#include <cstdint>
#include <memory>

namespace orvane {

// Slots of the texture bindless array.
inline constexpr size_t textureBindlessSlots = 65536;

struct DeviceTextures {
    template <typename T>
    using Map = DeviceMap<T>;

    std::shared_ptr<compute::BindlessArray> textureBindless; // textureBindlessSlots slots
    // Texture name (or dense volume texture name, or LightDistributionKey) to
    // its slot in textureBindless; a new entry takes NextTextureSlot.
    Map<uint32_t> textureSlots;
    Map<std::shared_ptr<compute::Image<float>>> textureImages;
};

// The lowest slot of textureBindless that no textureSlots entry holds.
uint32_t NextTextureSlot(const DeviceTextures &textures);

} // namespace orvane
