#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"

#include "Internal/Records/DeviceGeometry.h"

#include <orvane/compute/Accel.h>

namespace orvane {

ShadingRecordTable::ShadingRecordTable(const DeviceGeometry *geometry) {
    if (geometry == nullptr) return;
    accels.resize(geometry->accels.size());
    for (size_t a = 0; a < geometry->accels.size(); ++a) {
        const compute::Accel *accel = geometry->accels[a].get();
        if (accel == nullptr) continue;
        std::vector<Entry> &entries = accels[a];
        entries.resize(accel->size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // The same operations as the shading record's own fill.
            entries[i].source = compute::make_float3x3(accel->instance_transform(static_cast<uint32_t>(i)));
            entries[i].normalMatrix = compute::transpose(compute::inverse(entries[i].source));
        }
    }
}

} // namespace orvane
