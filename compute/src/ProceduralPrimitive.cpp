#include "GeometryState.h"
#include "ProceduralBoxes.h"
#include "QueryContext.h"

#include <orvane/compute/Log.h>
#include <orvane/compute/ProceduralPrimitive.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvane::compute {

namespace internal {

AABB ProceduralBoxes::box_at(uint prim, float time) const noexcept {
    if (keys < 2) return boxes[prim];
    // Embree's mapping of the ray time onto the key frames of the geometry.
    float local = time_end > time_start ? (time - time_start) / (time_end - time_start) : 0.0f;
    local = local >= 0.0f ? (local <= 1.0f ? local : 1.0f) : 0.0f;
    const float f = local * static_cast<float>(keys - 1);
    const uint k = f >= static_cast<float>(keys - 1) ? keys - 2 : static_cast<uint>(f);
    const float w = f - static_cast<float>(k);
    const AABB &a = boxes[k * count + prim], &b = boxes[(k + 1) * count + prim];
    AABB box;
    for (int i = 0; i < 3; ++i) {
        box.packed_min[i] = a.packed_min[i] + (b.packed_min[i] - a.packed_min[i]) * w;
        box.packed_max[i] = a.packed_max[i] + (b.packed_max[i] - a.packed_max[i]) * w;
    }
    return box;
}

namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

bool empty(const AABB &box) noexcept {
    for (int i = 0; i < 3; ++i)
        if (!(box.packed_min[i] <= box.packed_max[i])) return true; // inverted or NaN
    return false;
}

// The slab test: the ray's parameter interval inside the box, unclipped;
// near > far when the line misses it. A NaN of one slab (direction 0 with the
// origin on the slab's plane) leaves the interval as it is.
void slabs(const AABB &box, const float org[3], const float dir[3], float &near, float &far, int &near_axis,
           int &far_axis) noexcept {
    near = -std::numeric_limits<float>::infinity();
    far = std::numeric_limits<float>::infinity();
    near_axis = far_axis = 0;
    for (int i = 0; i < 3; ++i) {
        const float inv = 1.0f / dir[i];
        float t0 = (box.packed_min[i] - org[i]) * inv, t1 = (box.packed_max[i] - org[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > near) near = t0, near_axis = i;
        if (t1 < far) far = t1, far_axis = i;
    }
}

// The ray's crossings of the sphere |p - c| = r, t0 <= t1, or false. The
// discriminant is taken from the distance of the line to the centre rather
// than from b^2 - ac, which cancels catastrophically for small spheres far
// away, and the smaller root avoids the cancellation of -b + sqrt(d)
// (Haines et al., "Precision Improvements for Ray/Sphere Intersection", Ray
// Tracing Gems, ch. 7).
bool sphere_roots(const float c[3], float r, const float org[3], const float dir[3], float &t0, float &t1) noexcept {
    const float f[3] = {org[0] - c[0], org[1] - c[1], org[2] - c[2]};
    const float a = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    const float b = -(f[0] * dir[0] + f[1] * dir[1] + f[2] * dir[2]); // a * (parameter of the closest point)
    const float cc = f[0] * f[0] + f[1] * f[1] + f[2] * f[2] - r * r;
    const float s = b / a;
    const float l[3] = {f[0] + s * dir[0], f[1] + s * dir[1], f[2] + s * dir[2]};
    const float disc = a * (r * r - (l[0] * l[0] + l[1] * l[1] + l[2] * l[2]));
    if (!(disc >= 0.0f)) return false; // also a zero direction (NaN)
    const float q = b + std::copysign(std::sqrt(disc), b);
    if (q == 0.0f) {
        t0 = t1 = 0.0f; // tangent at the origin
        return true;
    }
    t0 = cc / q;
    t1 = q / a;
    if (t0 > t1) std::swap(t0, t1);
    return true;
}

} // namespace

bool ProceduralBoxes::crossed(uint prim, float time, const float org[3], const float dir[3], float t_min,
                              float t_max) const noexcept {
    const AABB box = box_at(prim, time);
    if (empty(box)) return false;
    float near, far;
    int near_axis, far_axis;
    slabs(box, org, dir, near, far, near_axis, far_axis);
    near = near > t_min ? near : t_min;
    far = far < t_max ? far : t_max;
    return near <= far;
}

float ProceduralBoxes::surface_hit(uint prim, float time, const float org[3], const float dir[3], float t_min,
                                   float t_max, float n[3]) const noexcept {
    const AABB box = box_at(prim, time);
    if (empty(box)) return nan_f;
    float t0, t1;
    if (kind == ProceduralKind::sphere) {
        const float c[3] = {(box.packed_min[0] + box.packed_max[0]) * 0.5f,
                            (box.packed_min[1] + box.packed_max[1]) * 0.5f,
                            (box.packed_min[2] + box.packed_max[2]) * 0.5f};
        float r = box.packed_max[0] - box.packed_min[0];
        r = std::min(r, box.packed_max[1] - box.packed_min[1]);
        r = std::min(r, box.packed_max[2] - box.packed_min[2]);
        r *= 0.5f;
        if (!sphere_roots(c, r, org, dir, t0, t1)) return nan_f;
        const float t = t0 >= t_min ? t0 : t1;
        if (!(t >= t_min && t <= t_max)) return nan_f;
        for (int i = 0; i < 3; ++i) n[i] = org[i] + t * dir[i] - c[i];
        return t;
    }
    // A region: hit where the interval first lies inside it.
    int near_axis, far_axis;
    slabs(box, org, dir, t0, t1, near_axis, far_axis);
    if (!(t0 <= t1 && t1 >= t_min)) return nan_f;
    const bool entry = t0 >= t_min;
    const float t = entry ? t0 : t_min;
    if (!(t <= t_max)) return nan_f;
    // The entry face's outward normal; none from inside.
    n[0] = n[1] = n[2] = 0.0f;
    if (entry) n[near_axis] = dir[near_axis] < 0.0f ? 1.0f : -1.0f;
    return t;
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

    ProceduralKind kind;

    ProceduralState(RawView b, const AccelOption &o, ProceduralKind k)
        : GeometryState{GeometryKind::procedural, o, "procedural primitive"}, source{b}, kind{k} {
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
        if (kind != ProceduralKind::callback && kind != ProceduralKind::sphere && kind != ProceduralKind::box) {
            log(LogLevel::error, describe() + ": unknown intersection kind " +
                                     std::to_string(static_cast<uint32_t>(kind)));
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
        b->kind = kind;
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
} // namespace internal

ProceduralPrimitive::ProceduralPrimitive(internal::RawView boxes, const AccelOption &option, ProceduralKind kind)
    : BottomLevel{std::make_shared<internal::ProceduralState>(boxes, option, kind)} {}

ProceduralKind ProceduralPrimitive::kind() const noexcept {
    return _state ? static_cast<const internal::ProceduralState &>(*_state).kind : ProceduralKind::callback;
}

} // namespace orvane::compute
