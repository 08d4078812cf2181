/*
 * Gathers the scene's point sets into procedural sphere primitives, adds their instances to the
 * shared accels and uploads two tables for hit lookup: one record per instance and one position
 * with radius per point. Instance ids continue from those already present, so the instance total
 * has to be read before the first point instance is placed. Within a set, boxes, uploaded points
 * and per-point primvars share one order, which lets a single index address all three. Host arrays
 * feed queued copies, so the stream is synchronized before they go out of scope.
 */
#include "RenderCore/Internal/DeviceBuild/PointUpload.h"

#include "RenderCore/Internal/DeviceBuild/GeometryPrimvars.h"

#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "Scene/Points.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

namespace orvane {

using compute::AABB;
using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::Buffer;
using compute::float4;
using compute::float4x4;

namespace {

// Updates are disabled, so a changed set needs a new primitive; RebuildPoints makes one per set on
// each run.
AccelOption PointsOption() {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    option.motion = AccelMotionOption{0u, 0.0f, 1.0f};
    return option;
}

// A point set's primvars: constant, per instance, and of a value per point,
// read by the hit point's index.
void BindPointPrimvars(GeometryBuildTarget &target, const Points &set, uint32_t firstInstance, uint32_t endInstance) {
    std::unordered_set<std::string> names;
    for (const auto &[name, primvar] : set.primvars) names.insert(name);
    const uint32_t points = static_cast<uint32_t>(set.points.size());
    BindGeometryPrimvars(target, set, "point set", names, firstInstance, endInstance,
                         [&](const Primvar &primvar) -> std::optional<PrimvarLayout> {
                             // A hit reports the box index, which equals the point index, so a
                             // per-point value can be read like a per-primitive one. That is why
                             // the layout says Uniform with one element per point.
                             if (primvar.varyingType == PrimvarVaryingType::PerVertex)
                                 return PrimvarLayout{PrimvarVaryingType::Uniform, points};
                             return std::nullopt;
                         });
}

} // namespace

std::vector<AABB> PointBounds(const Points &points) {
    std::vector<AABB> boxes;
    boxes.reserve(points.points.size());
    // Box i must stay the box of point i: skipping or reordering a point here would shift the
    // index a hit reports. A point at (1, 2, 3) with radius 0.5 gives the box (0.5, 1.5, 2.5) to
    // (1.5, 2.5, 3.5).
    for (size_t i = 0; i < points.points.size(); ++i) {
        const float4 &p = points.points[i];
        const float r = points.RadiusOf(i);
        boxes.push_back(AABB{{p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r}});
    }
    return boxes;
}

void RebuildPoints(GeometryBuildTarget &target) {
    DeviceResource &r = target.resource;
    compute::Device &device = target.device;
    compute::Stream &stream = target.stream;
    // Read before the loop below adds instances, since the total grows with them. It is stored
    // even when no set has points.
    const uint32_t first = TotalAccelInstances(r);
    r.geometry.pointsInstanceBase = first;
    // The accels that placed earlier primitives were emptied by the rebuild.
    r.geometry.pointsBoxes.clear();
    r.geometry.pointsPrimitives.clear();

    std::vector<const Points *> sets;
    target.scene.GetAllPoints(sets);
    // The loop below dereferences each entry without a test.
    std::erase(sets, nullptr);

    std::vector<PointsInstance> records;
    std::vector<float4> positions;
    for (const Points *set : sets) {
        // Skipped before anything is appended, so an empty set leaves no gap in the instance ids
        // or the records.
        if (set->points.empty()) {
            logger::warning("Point set '{}' is not uploaded: it has no points.", set->id);
            continue;
        }
        PointsInstance record;
        record.radius = set->radius;
        record.materialIdx = MaterialIndexOf(r, set->materialId);
        record.flags = 0u;
        // Positions of all sets lie in one array: sets of 100 and 50 points start at 0 and 100.
        record.pointStart = static_cast<uint32_t>(positions.size());
        for (size_t i = 0; i < set->points.size(); ++i) {
            const float4 &p = set->points[i];
            // The radius comes from the same RadiusOf call as in PointBounds, so each sphere fits
            // its box exactly.
            positions.push_back(float4{p.x, p.y, p.z, set->RadiusOf(i)});
        }

        const std::vector<AABB> bounds = PointBounds(*set);
        auto boxes = std::make_shared<Buffer<AABB>>(device.create_buffer<AABB>(bounds.size()));
        stream << boxes->copy_from(bounds.data());
        // The copy reads from bounds, which dies at the end of this iteration, so it has to finish
        // here.
        stream.synchronize();
        auto primitive = std::make_shared<compute::ProceduralPrimitive>(
            device.create_procedural_primitive(*boxes, PointsOption(), compute::ProceduralKind::sphere));
        stream << primitive->build(AccelBuildRequest::FORCE_BUILD);

        // One record per instance, so that an instance's record is found at
        // its offset from the first point instance.
        const uint32_t instance = first + static_cast<uint32_t>(records.size());
        const size_t count = std::max<size_t>(1u, set->instanceTransforms.size());
        for (size_t k = 0; k < count; ++k) {
            const float4x4 matrix =
                set->instanceTransforms.empty() ? compute::make_float4x4(1.0f) : set->instanceTransforms[k].matrix;
            AccelForInstance(r, device, instance + static_cast<uint32_t>(k))
                .emplace_back(*primitive, matrix, set->GetVisibilityMask(), true, 1u);
            // Pushed once per placed instance; the next set's first id is derived from the number
            // of records.
            records.push_back(record);
        }
        // The end passed is one past the set's last instance.
        BindPointPrimvars(target, *set, instance, instance + static_cast<uint32_t>(count));
        r.geometry.pointsBoxes[set->id] = std::move(boxes);
        r.geometry.pointsPrimitives[set->id] = std::move(primitive);
    }
    // Clears the tables of an earlier rebuild, so that none outlive the point sets they described.
    if (records.empty()) {
        r.geometry.pointsInstances.reset();
        r.geometry.pointData.reset();
        return;
    }
    r.geometry.pointsInstances =
        std::make_shared<Buffer<PointsInstance>>(device.create_buffer<PointsInstance>(records.size()));
    r.geometry.pointData = std::make_shared<Buffer<float4>>(device.create_buffer<float4>(positions.size()));
    // Both source arrays are locals, so the synchronize at the end must come before the function
    // returns.
    stream << r.geometry.pointsInstances->copy_from(records.data())
           << r.geometry.pointData->copy_from(positions.data());
    if (r.geometry.geometryBindless) stream << r.geometry.geometryBindless->update(); // the primvar buffers
    for (const auto &accel : r.geometry.accels)
        if (accel) stream << accel->build(AccelBuildRequest::FORCE_BUILD);
    stream.synchronize();
}

} // namespace orvane
