#include "GeometryState.h"
#include "ProceduralBoxes.h"
#include "QueryContext.h"

#include <orvane/compute/Log.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <cstring>
#include <limits>
#include <string>

namespace orvane::compute {

namespace detail {

bool ProceduralBoxes::crossed(uint prim, float time, const float org[3], const float dir[3], float t_min,
                              float t_max) const noexcept {
    AABB box = boxes[prim];
    if (keys >= 2) {
        // Embree's mapping of the ray time onto the key frames of the geometry.
        float local = time_end > time_start ? (time - time_start) / (time_end - time_start) : 0.0f;
        local = local >= 0.0f ? (local <= 1.0f ? local : 1.0f) : 0.0f;
        const float f = local * static_cast<float>(keys - 1);
        const uint k = f >= static_cast<float>(keys - 1) ? keys - 2 : static_cast<uint>(f);
        const float w = f - static_cast<float>(k);
        const AABB &a = boxes[k * count + prim], &b = boxes[(k + 1) * count + prim];
        for (int i = 0; i < 3; ++i) {
            box.packed_min[i] = a.packed_min[i] + (b.packed_min[i] - a.packed_min[i]) * w;
            box.packed_max[i] = a.packed_max[i] + (b.packed_max[i] - a.packed_max[i]) * w;
        }
    }
    float near = t_min, far = t_max;
    for (int i = 0; i < 3; ++i) {
        if (!(box.packed_min[i] <= box.packed_max[i])) return false; // empty or NaN
        const float inv = 1.0f / dir[i];
        float t0 = (box.packed_min[i] - org[i]) * inv, t1 = (box.packed_max[i] - org[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        // A NaN (ray in the slab's plane, direction 0) keeps the interval.
        near = t0 > near ? t0 : near;
        far = t1 < far ? t1 : far;
    }
    return near <= far;
}

namespace {

void box_bounds(const RTCBoundsFunctionArguments *args) {
    const auto *boxes = static_cast<const ProceduralBoxes *>(args->geometryUserPtr);
    const AABB &b = boxes->boxes[size_t{args->timeStep} * boxes->count + args->primID];
    RTCBounds *o = args->bounds_o;
    bool valid = true;
    for (int i = 0; i < 3; ++i) valid = valid && b.packed_min[i] <= b.packed_max[i];
    if (!valid) {
        // Embree leaves out primitives with non-finite bounds.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        *o = RTCBounds{nan, nan, nan, 0.0f, nan, nan, nan, 0.0f};
        return;
    }
    *o = RTCBounds{b.packed_min[0], b.packed_min[1], b.packed_min[2], 0.0f,
                   b.packed_max[0], b.packed_max[1], b.packed_max[2], 0.0f};
}

struct ProceduralState final : GeometryState {
    RawView source;
    std::shared_ptr<ProceduralBoxes> boxes; // of the last build; traced through the geometry's user pointer

    ProceduralState(RawView b, const AccelOption &o) : GeometryState{GeometryKind::procedural, o, "procedural primitive"}, source{b} {
        primitive_count = b.count / keyframe_count();
    }

    bool validate() const override {
        const uint keys = keyframe_count();
        if (source.count % keys != 0) {
            log(LogLevel::error, describe() + ": " + std::to_string(source.count) +
                                     " boxes do not divide into " + std::to_string(keys) + " key frames");
            return false;
        }
        if (source.count && (source.stride < sizeof(AABB) || !source.data)) {
            log(LogLevel::error, describe() + ": box stride " + std::to_string(source.stride) +
                                     " is below 24 bytes or the buffer has no storage");
            return false;
        }
        return true;
    }

    void copy_boxes(ProceduralBoxes &dst) const {
        for (size_t i = 0; i < source.count; ++i) std::memcpy(&dst.boxes[i], source.data + i * source.stride, sizeof(AABB));
    }

    RTCGeometry create(std::shared_ptr<const void> &data) override {
        if (primitive_count == 0) return nullptr;
        auto b = std::make_shared<ProceduralBoxes>();
        b->boxes.resize(source.count);
        b->count = primitive_count;
        b->keys = keyframe_count();
        b->time_start = option.motion.time_start;
        b->time_end = option.motion.time_end;
        copy_boxes(*b);
        RTCGeometry g = rtcNewGeometry(embree_device(), RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(g, static_cast<unsigned>(primitive_count));
        rtcSetGeometryTimeStepCount(g, keyframe_count());
        rtcSetGeometryUserData(g, b.get());
        rtcSetGeometryBoundsFunction(g, box_bounds, nullptr);
        rtcSetGeometryIntersectFunction(g, procedural_intersect);
        rtcSetGeometryOccludedFunction(g, procedural_occluded);
        boxes = b;
        data = std::move(b);
        return g;
    }

    // The refitted geometry keeps its user pointer: the boxes are rewritten in place.
    void refill(RTCGeometry) override {
        if (boxes) copy_boxes(*boxes);
    }
};

} // namespace
} // namespace detail

ProceduralPrimitive::ProceduralPrimitive(detail::RawView boxes, const AccelOption &option)
    : BottomLevel{std::make_shared<detail::ProceduralState>(boxes, option)} {}

} // namespace orvane::compute
