#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <vector>

namespace orvane {

DeviceResource::DeviceResource() { lightLinkSets.emplace("default", 0u); }

// Members go in the reverse of their declaration order, which is what the
// implicit member destruction does: the AOV buffers first, the volume
// structures last.
DeviceResource::~DeviceResource() = default;

uint32_t NextTextureSlot(const DeviceResource &resource) {
    std::vector<bool> taken(resource.textureSlots.size() + 1, false);
    for (const auto &[name, slot] : resource.textureSlots)
        if (slot < taken.size()) taken[slot] = true;
    return static_cast<uint32_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
}

} // namespace orvane
