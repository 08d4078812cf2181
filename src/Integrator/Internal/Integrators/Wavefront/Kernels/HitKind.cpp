#include "Integrator/Internal/Integrators/Wavefront/Kernels/HitKind.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"

#include <orvane/compute/BindlessArray.h>

#include <algorithm>

namespace orvane::wavefront {

using namespace compute;

HitKindTable::HitKindTable(const DeviceResource *r) : resource{r} {
    if (resource == nullptr || !resource->geometryBindless) {
        resource = nullptr;
        return;
    }
    if (!resource->materialBSDF.empty()) {
        kinds.clear();
        enabled = {};
        for (const uint32_t id : resource->materialBSDF) {
            kinds.push_back(1u + std::min(id, kSurfaceKinds - 1u));
            enabled[kinds.back() - 1u] = true;
        }
    }
    faceMaterials = !resource->meshFaceMaterials.empty();
    curves = !resource->curves.empty();
}

uint32_t HitKindTable::MaterialOf(const CommittedHit &hit) const noexcept {
    const BindlessArrayView bindless = resource->geometryBindless->view();
    const size_t slots = bindless.size();
    if (hit.is_triangle()) {
        const uint32_t entityIndex = bindless.buffer<uint32_t>(slots - 2u).read(hit.inst);
        const MeshEntity entity = bindless.buffer<MeshEntity>(slots - 1u).read(entityIndex);
        if (faceMaterials && (entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS) != 0u)
            return bindless.buffer<uint32_t>(5u * size_t{entity.dataIdx} + 4u).read(hit.prim);
        return entity.materialIdx;
    }
    if (hit.is_curve() && curves) {
        const uint32_t recordIndex = bindless.buffer<uint32_t>(slots - 4u).read(hit.inst);
        return bindless.buffer<CurveInstance>(slots - 3u).read(recordIndex).materialIdx;
    }
    return 0u;
}

uint32_t HitKindTable::KindOf(const CommittedHit &hit) const noexcept {
    if (hit.miss()) return 0u;
    const uint32_t material = resource != nullptr ? MaterialOf(hit) : 0u;
    return material < kinds.size() ? kinds[material] : kinds.front();
}

} // namespace orvane::wavefront
