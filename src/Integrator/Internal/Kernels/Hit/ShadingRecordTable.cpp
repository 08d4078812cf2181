#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"

#include "Internal/Records/DeviceGeometry.h"

#include <orvane/compute/Accel.h>

#include <cstring>

namespace orvane {

namespace {

// Bitwise, so that -0 and 0 (or two NaNs) count as different matrices.
bool SameBits(const compute::float3 &a, const compute::float3 &b) noexcept {
    return std::memcmp(&a.x, &b.x, 3 * sizeof(float)) == 0;
}

} // namespace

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

const compute::float3x3 *ShadingRecordTable::NormalMatrix(uint32_t instanceId,
                                                          const compute::float3x3 &m3) const noexcept {
    const uint32_t a = InstanceAccelIndex(instanceId), i = InstanceLocalIndex(instanceId);
    if (a >= accels.size() || i >= accels[a].size()) return nullptr;
    const Entry &e = accels[a][i];
    if (!SameBits(e.source[0], m3[0]) || !SameBits(e.source[1], m3[1]) || !SameBits(e.source[2], m3[2]))
        return nullptr;
    return &e.normalMatrix;
}

} // namespace orvane
