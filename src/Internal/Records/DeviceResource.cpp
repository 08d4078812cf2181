/*
 * Picks texture slots by rescanning the map, so a slot stays free until its entry is stored.
 */
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <vector>

namespace orvane {

DeviceResource::DeviceResource() = default;

DeviceResource::~DeviceResource() = default;

uint32_t NextTextureSlot(const DeviceTextures &textures) {
    // One flag more than entries, so at least one stays false: slots {0, 1, 3} give 2.
    std::vector<bool> taken(textures.textureSlots.size() + 1, false);
    for (const auto &[name, slot] : textures.textureSlots)
        if (slot < taken.size()) taken[slot] = true;
    return static_cast<uint32_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
}

} // namespace orvane
