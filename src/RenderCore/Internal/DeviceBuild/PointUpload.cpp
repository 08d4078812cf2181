#include "RenderCore/Internal/DeviceBuild/PointUpload.h"

#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceBuild/MeshResource.h"
#include "Scene/Points.h"
#include "Scene/Scene.h"

#include <orvane/compute/Accel.h>

#include <algorithm>
#include <memory>

namespace orvane {

using compute::AABB;
using compute::AccelBuildRequest;
using compute::AccelMotionOption;
using compute::AccelOption;
using compute::AccelUsageHint;
using compute::Buffer;
using compute::float4;

namespace {

AccelOption PointsOption() {
    AccelOption option;
    option.hint = AccelUsageHint::FAST_TRACE;
    option.allow_compaction = false;
    option.allow_update = false;
    option.motion = AccelMotionOption{0u, 0.0f, 1.0f};
    return option;
}

} // namespace

std::vector<AABB> PointBounds(const Points &points) {
    std::vector<AABB> boxes;
    boxes.reserve(points.points.size());
    const float r = points.radius;
    for (const float4 &p : points.points)
        boxes.push_back(AABB{{p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r}});
    return boxes;
}

void RebuildPoints(GeometryBuildTarget &target) {
    DeviceResource &r = target.resource;
    compute::Device &device = target.device;
    compute::Stream &stream = target.stream;
    const uint32_t first = TotalAccelInstances(r);
    r.geometry.pointsInstanceBase = first;
    // The accels that placed earlier primitives were emptied by the rebuild.
    r.geometry.pointsBoxes.clear();
    r.geometry.pointsPrimitives.clear();

    std::vector<const Points *> sets;
    target.scene.GetAllPoints(sets);
    std::erase(sets, nullptr);

    std::vector<PointsInstance> records;
    std::vector<float4> positions;
    for (const Points *set : sets) {
        if (set->points.empty()) {
            logger::warning("Point set '{}' is not uploaded: it has no points.", set->id);
            continue;
        }
        PointsInstance record;
        record.radius = set->radius;
        record.materialIdx = MaterialIndexOf(r, set->materialId);
        record.flags = 0u;
        record.pointStart = static_cast<uint32_t>(positions.size());
        for (const float4 &p : set->points) positions.push_back(float4{p.x, p.y, p.z, 0.0f});

        const std::vector<AABB> bounds = PointBounds(*set);
        auto boxes = std::make_shared<Buffer<AABB>>(device.create_buffer<AABB>(bounds.size()));
        stream << boxes->copy_from(bounds.data());
        stream.synchronize();
        auto primitive = std::make_shared<compute::ProceduralPrimitive>(
            device.create_procedural_primitive(*boxes, PointsOption(), compute::ProceduralKind::sphere));
        stream << primitive->build(AccelBuildRequest::FORCE_BUILD);

        const uint32_t instance = first + static_cast<uint32_t>(records.size());
        AccelForInstance(r, device, instance)
            .emplace_back(*primitive, compute::make_float4x4(1.0f), set->GetVisibilityMask(), true, 1u);
        records.push_back(record);
        r.geometry.pointsBoxes[set->id] = std::move(boxes);
        r.geometry.pointsPrimitives[set->id] = std::move(primitive);
    }
    if (records.empty()) {
        r.geometry.pointsInstances.reset();
        r.geometry.pointData.reset();
        return;
    }
    r.geometry.pointsInstances =
        std::make_shared<Buffer<PointsInstance>>(device.create_buffer<PointsInstance>(records.size()));
    r.geometry.pointData = std::make_shared<Buffer<float4>>(device.create_buffer<float4>(positions.size()));
    stream << r.geometry.pointsInstances->copy_from(records.data())
           << r.geometry.pointData->copy_from(positions.data());
    for (const auto &accel : r.geometry.accels)
        if (accel) stream << accel->build(AccelBuildRequest::FORCE_BUILD);
    stream.synchronize();
}

} // namespace orvane
