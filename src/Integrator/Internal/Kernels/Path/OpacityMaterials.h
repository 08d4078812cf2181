#pragma once
// Whether a material has an opacity shader, by material index: the
// resource's opacity-material set turned into a table when a kernel is
// built, so that a hit reads one entry instead of searching the set.

#include "Internal/Records/DeviceResource.h"

#include <cstdint>
#include <vector>

namespace orvane {

class OpacityMaterials {
public:
    OpacityMaterials() = default;
    explicit OpacityMaterials(const DeviceResource *resource) {
        if (resource == nullptr) return;
        for (uint32_t id : resource->shading.opacityMaterials) {
            if (id >= table.size()) table.resize(size_t{id} + 1, false);
            table[id] = true;
        }
    }

    bool Has(uint32_t materialIndex) const noexcept { return materialIndex < table.size() && table[materialIndex]; }
    bool Any() const noexcept { return !table.empty(); }

private:
    std::vector<bool> table;
};

} // namespace orvane
