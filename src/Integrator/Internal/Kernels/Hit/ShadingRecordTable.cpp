/*
 * Gathers, at construction, what the triangle fill would otherwise work out at every hit: normal
 * matrices by accel and instance, and typed views of the geometry slots. The matrices come first
 * and need only the accels, so they exist even when there is no bindless array to take views from.
 * The fill computes or looks up for itself whatever the table does not supply.
 */
#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"

#include "Internal/Records/DeviceGeometry.h"

#include <orvane/compute/Accel.h>

#include <algorithm>

namespace orvane {

namespace {

// An unoccupied slot yields a default view, so readers must check the mesh flags before reading
// optional data.
template <typename T>
compute::BufferView<T> SlotView(const compute::BindlessArrayView &bindless, size_t slot) {
    return bindless.has_buffer(slot) ? bindless.buffer<T>(slot) : compute::BufferView<T>{};
}

} // namespace

ShadingRecordTable::ShadingRecordTable(const DeviceGeometry *geometry) {
    if (geometry == nullptr) return;
    accels.resize(geometry->accels.size());
    for (size_t a = 0; a < geometry->accels.size(); ++a) {
        const compute::Accel *accel = geometry->accels[a].get();
        // A null accel keeps its empty list, so later accels stay at the index their global ids
        // select.
        if (accel == nullptr) continue;
        std::vector<Entry> &entries = accels[a];
        entries.resize(accel->size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // The same operations as the shading record's own fill.
            entries[i].source = compute::make_float3x3(accel->instance_transform(static_cast<uint32_t>(i)));
            entries[i].normalMatrix = compute::transpose(compute::inverse(entries[i].source));
        }
    }
    if (!geometry->geometryBindless) return;
    const compute::BindlessArrayView bindless = geometry->geometryBindless->view();
    const size_t slots = bindless.size();
    // Guards the unsigned slots - 2u below, which would wrap around.
    if (slots < 2u) return;
    // The generation first: an update applied while the views are taken
    // leaves the table stale, never wrong.
    generation = bindless.generation();
    source = bindless;
    views.instanceEntities = SlotView<uint32_t>(bindless, InstanceEntitiesSlot(slots));
    views.meshEntities = SlotView<MeshEntity>(bindless, MeshEntitiesSlot(slots));
    // With 2 + 3 * kGeometryEntitySlots slots and a meshEntityCount of 5, three meshes get views;
    // the fill reads higher data indices from the array.
    const size_t meshes = std::min<size_t>(geometry->meshEntityCount, (slots - 2u) / kGeometryEntitySlots);
    views.meshes.resize(meshes);
    for (uint32_t d = 0; d < meshes; ++d) {
        // Velocities have no view here; the timed fill reads MESH_SLOT_MOTION from the array.
        MeshViews &m = views.meshes[d];
        m.triangles = SlotView<compute::Triangle>(bindless, MeshSlot(d, MESH_SLOT_TRIANGLES));
        m.positions = SlotView<compute::float3>(bindless, MeshSlot(d, MESH_SLOT_POSITIONS));
        m.attributes = SlotView<VertexAttribute>(bindless, MeshSlot(d, MESH_SLOT_VERTEX_ATTRIBUTES));
        m.faceMaterials = SlotView<uint32_t>(bindless, MeshSlot(d, MESH_SLOT_FACE_MATERIALS));
        m.frames = SlotView<TriangleFrames>(bindless, MeshSlot(d, MESH_SLOT_SHADING_FRAMES));
    }
    viewsValid = true;
}

} // namespace orvane
