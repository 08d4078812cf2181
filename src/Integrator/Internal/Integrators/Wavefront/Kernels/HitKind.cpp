/*
 * Turns a committed hit into the number of the surface kernel that shades it. The constructor
 * condenses the scene's BSDF ids into a per-material table and a few shortcut flags; KindOf tries
 * the shortcuts first and goes through the bindless geometry buffers (MaterialOf) only when the
 * materials differ in kind.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/HitKind.h"

#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"

#include <orvane/compute/BindlessArray.h>

#include <algorithm>

namespace orvane::wavefront {

using namespace compute;

HitKindTable::HitKindTable(const DeviceResource *r) : resource{r} {
    // Without geometry the member defaults stand: onlyKind is 1, so KindOf returns before it would
    // need the resource.
    if (resource == nullptr || !resource->geometry.geometryBindless) {
        resource = nullptr;
        return;
    }
    if (!resource->shading.materialBSDF.empty()) {
        kinds.clear();
        enabled = {};
        for (const uint32_t id : resource->shading.materialBSDF) {
            // Ids 0, 1 and 2 give kinds 1, 2 and 3, and id 5 gives 1 + min(5, 3) = 4. Kind 0 stays
            // free for misses.
            kinds.push_back(1u + std::min(id, kSurfaceKinds - 1u));
            enabled[kinds.back() - 1u] = true;
        }
    }
    onlyKind = kinds.front();
    // Kinds 2, 2, 2 keep onlyKind at 2; kinds 2, 3, 2 clear it, and it stays cleared because no
    // kind is 0.
    for (const uint32_t kind : kinds)
        if (kind != onlyKind) onlyKind = 0u;
    faceMaterials = !resource->geometry.meshFaceMaterials.empty();
    curves = !resource->geometry.curves.empty();
}

uint32_t HitKindTable::MaterialOf(const CommittedHit &hit) const noexcept {
    const BindlessArrayView bindless = resource->geometry.geometryBindless->view();
    const size_t slots = bindless.size();
    if (hit.is_triangle()) {
        const uint32_t entityIndex = bindless.buffer<uint32_t>(InstanceEntitiesSlot(slots)).read(hit.inst);
        const MeshEntity entity = bindless.buffer<MeshEntity>(MeshEntitiesSlot(slots)).read(entityIndex);
        if (faceMaterials && (entity.meshFlags & MESH_ATTRIBUTE_FACE_MATERIALS) != 0u)
            return bindless.buffer<uint32_t>(MeshSlot(entity.dataIdx, MESH_SLOT_FACE_MATERIALS)).read(hit.prim);
        return entity.materialIdx;
    }
    if (hit.is_curve() && curves) {
        const uint32_t recordIndex = bindless.buffer<uint32_t>(CurveIndicesSlot(slots)).read(hit.inst);
        return bindless.buffer<CurveInstance>(CurveInstancesSlot(slots)).read(recordIndex).materialIdx;
    }
    return 0u;
}

uint32_t HitKindTable::KindOf(const CommittedHit &hit) const noexcept {
    if (hit.miss()) return 0u;
    if (onlyKind != 0u) return onlyKind;
    const uint32_t material = resource != nullptr ? MaterialOf(hit) : 0u;
    return material < kinds.size() ? kinds[material] : kinds.front();
}

} // namespace orvane::wavefront
