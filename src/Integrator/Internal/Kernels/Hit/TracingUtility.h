#pragma once
// Closest-hit and any-hit queries of one ray against the whole device scene.
//
// The device scene holds several top-level accels; an instance is named by a
// global id (GlobalInstanceId) whose upper 8 bits are its accel's position
// in DeviceGeometry::accels and whose lower 24 bits its position in it.
// AccelClosestHit searches every accel in turn, each only up to the closest
// hit found so far, so the result is the closest hit over all of them (of two
// hits at one distance, the one of the lower accel). It can skip one surface,
// the one a ray leaves: a hit whose global id and primitive both equal the
// skip pair is passed over and the search of that accel resumes beyond it
// (on a point's sphere only at the ray's origin: IsSkippedSurface).
//
// Hit kinds: triangle and curve hits come back as surface hits (hit_type 1; a
// curve hit has bary.y < 0), hits of sphere- and box-kind procedural
// primitives (point sets, volume boxes) keep the procedural kind (hit_type 2)
// so that the shading-record fill can tell them apart.
//
// Kernel-side code: plain functions, called per ray from any number of
// threads; they read the accel list of the resource at the call, and nothing
// is allocated.

#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/AccelOption.h>
#include <orvane/compute/Ray.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {

// The skip pair that skips nothing, and the miss marker of a SurfaceHit.
inline constexpr uint32_t kNoSkip = 0xFFFFFFFFu;
// Smallest advance past a skipped hit. Beyond about t = 256 this no longer
// changes a float, so the advance grows with the distance (see SkipPastHit).
inline constexpr float kSkipStep = 1e-5f;
// Retries of one accel's search past the skipped surface; a ray that keeps
// finding it (a surface folded onto itself at the float resolution of t) ends
// that accel's search instead of looping.
inline constexpr uint32_t kMaxSkipRetries = 16u;

// The start of the search interval after a skipped hit at distance t: at
// least kSkipStep beyond it, and at least a few units in the last place of t
// so that the interval always moves forward.
inline float SkipPastHit(float t) noexcept {
    const float relative = std::max(kSkipStep, std::abs(t) * 4.0f * 1.1920929e-7f);
    const float next = t + relative;
    return next > t ? next : std::nextafter(t, std::numeric_limits<float>::infinity());
}

// Whether global instance `instance` places a point set (its primitives
// are spheres).
inline bool IsPointsInstance(const DeviceResource *resource, uint32_t instance) noexcept {
    const DeviceGeometry &geometry = resource->geometry;
    return geometry.pointsInstances && geometry.pointData && instance >= geometry.pointsInstanceBase &&
           instance - geometry.pointsInstanceBase < geometry.pointsInstances->size();
}

// Whether a hit of the skip pair is the surface the ray left: always for a
// triangle or curve segment. A point's sphere (the only procedural
// primitive of the scene accels; an ellipsoid under its instance's
// transform) is left only where the ray crosses it at its origin: a ray
// leaving it outwards cannot meet it again, and one leaving it inwards meets
// its far side beyond the middle of its chord, which is not skipped. The
// middle is found in the set's own space, where the ray's parameter is the
// same.
inline bool IsSkippedSurface(const DeviceResource *resource, const compute::Ray &ray,
                             const compute::CommittedHit &hit, uint32_t instance) noexcept {
    if (!hit.is_procedural() || !IsPointsInstance(resource, instance)) return true;
    const DeviceGeometry &geometry = resource->geometry;
    const PointsInstance record = geometry.pointsInstances->read(instance - geometry.pointsInstanceBase);
    const compute::float3 centre = geometry.pointData->read(size_t{record.pointStart} + hit.prim).xyz();
    const compute::float4x4 m = AccelInstanceTransform(resource, instance);
    const compute::float3x3 toSet = compute::inverse(compute::make_float3x3(m));
    const compute::float3 d = toSet * compute::ray_direction(ray);
    const compute::float3 u = toSet * (compute::ray_origin(ray) - m[3].xyz()) - centre;
    const float middle = -compute::dot(u, d) / compute::dot(d, d); // at most 0 leaving outwards
    return !(middle > 0.0f) || hit.committed_ray_t <= middle;
}

// The curve bases a query of the resource must intersect: none without
// curves, else the one the Strand sets were built with (piecewise linear when
// the resource's linear-curve flag is set, cubic B-spline otherwise) and
// those of the sets of a basis of their own.
inline compute::CurveBasisSet TraceCurveBases(const DeviceResource *resource) noexcept {
    compute::CurveBasisSet bases = compute::CurveBasisSet::make_none();
    if (resource != nullptr && !resource->geometry.curves.empty()) {
        bases = resource->geometry.curveBases;
        bases.mark(resource->geometry.linearCurveMode ? compute::CurveBasis::PIECEWISE_LINEAR
                                             : compute::CurveBasis::CUBIC_BSPLINE);
    }
    return bases;
}

// Trace options with the visibility mask and the resource's curve basis.
inline compute::AccelTraceOptions MakeTraceOptions(const DeviceResource *resource, uint32_t mask) noexcept {
    compute::AccelTraceOptions options;
    options.visibility_mask = mask;
    options.curve_bases = TraceCurveBases(resource);
    return options;
}

// The closest hit over all accels as a CommittedHit: inst is the global id,
// hit_type 0 miss (inst 0xFFFFFFFF, committed_ray_t = the ray's t_max), 1
// triangle or curve, 2 procedural. A hit at exactly t_max is a miss.
inline compute::CommittedHit AccelClosestCommittedHit(const DeviceResource *resource, const compute::Ray &ray,
                                                      uint32_t skipInstance, uint32_t skipPrimitive,
                                                      const compute::AccelTraceOptions &options, bool motion,
                                                      float time) noexcept {
    compute::CommittedHit result{};
    result.inst = compute::miss_instance;
    result.hit_type = compute::HitType::miss;
    result.committed_ray_t = compute::ray_t_max(ray);
    const auto &accels = resource->geometry.accels;
    const size_t n = accels.size();
    float tMax = compute::ray_t_max(ray);
    for (size_t i = 0; i < n; ++i) {
        if (!accels[i]) continue;
        const compute::Accel &accel = *accels[i];
        compute::Ray search = ray;
        compute::ray_set_t_max(search, tMax);
        for (uint32_t retry = 0;; ++retry) {
            const compute::CommittedHit hit =
                motion ? accel.trace_closest(search, time, options) : accel.trace_closest(search, options);
            if (hit.hit_type == compute::HitType::miss) break;
            const uint32_t g = GlobalInstanceId(static_cast<uint32_t>(i), hit.inst);
            if (g != skipInstance || hit.prim != skipPrimitive || !IsSkippedSurface(resource, ray, hit, g)) {
                if (hit.committed_ray_t < result.committed_ray_t) {
                    result = hit;
                    result.inst = g;
                    tMax = hit.committed_ray_t;
                }
                break;
            }
            if (retry + 1u >= kMaxSkipRetries) break;
            compute::ray_set_t_min(search, SkipPastHit(hit.committed_ray_t));
            if (!(compute::ray_t_min(search) < tMax)) break;
        }
    }
    return result;
}

// Whether any accel has a hit on the ray's interval other than a hit of the
// skip pair (kNoSkip: any hit at all). A skipped triangle or curve segment
// is passed over inside the traversal, wherever along the ray the ray meets
// it; a skipped point's sphere only where the ray leaves it
// (IsSkippedSurface), which the closest-hit walk decides, so that a ray
// leaving it inwards is blocked by its far side.
inline bool AccelAnyHit(const DeviceResource *resource, const compute::Ray &ray, uint32_t skipInstance,
                        uint32_t skipPrimitive, const compute::AccelTraceOptions &options, bool motion,
                        float time) noexcept {
    if (skipInstance != kNoSkip && IsPointsInstance(resource, skipInstance))
        return !AccelClosestCommittedHit(resource, ray, skipInstance, skipPrimitive, options, motion, time).miss();
    const auto &accels = resource->geometry.accels;
    const size_t n = accels.size();
    for (size_t i = 0; i < n; ++i) {
        if (!accels[i]) continue;
        const compute::Accel &accel = *accels[i];
        bool blocked = false;
        if (skipInstance != kNoSkip && InstanceAccelIndex(skipInstance) == i) {
            const uint32_t local = InstanceLocalIndex(skipInstance);
            blocked = motion ? accel.trace_any(ray, time, options, local, skipPrimitive)
                             : accel.trace_any(ray, options, local, skipPrimitive);
        } else {
            blocked = motion ? accel.trace_any(ray, time, options) : accel.trace_any(ray, options);
        }
        if (blocked) return true;
    }
    return false;
}

// The closest hit over all accels as a SurfaceHit (the kernel language's
// record; the hit kind is dropped).
inline compute::SurfaceHit AccelClosestHit(const DeviceResource *resource, const compute::Ray &ray,
                                           const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                           const compute::AccelTraceOptions &options, bool motion,
                                           const float &time) noexcept {
    const compute::CommittedHit h =
        AccelClosestCommittedHit(resource, ray, skipInstance, skipPrimitive, options, motion, time);
    return compute::SurfaceHit{h.inst, h.prim, h.bary, h.committed_ray_t};
}

// The first surface along the ray that matches `mask`, static geometry.
// skipInstance, skipPrimitive and pathValue are accepted for the callers'
// convenience and not used: nothing is skipped (callers move the origin off
// the surface they leave).
inline compute::CommittedHit Trace(uint32_t skipInstance, uint32_t skipPrimitive, const DeviceResource *resource,
                                   const compute::Ray &ray, uint32_t &pathValue, uint32_t mask) noexcept {
    (void)skipInstance;
    (void)skipPrimitive;
    (void)pathValue;
    return AccelClosestCommittedHit(resource, ray, kNoSkip, kNoSkip, MakeTraceOptions(resource, mask), false, 0.0f);
}

// As Trace, with motion-blurred geometry at `time` in [0, 1].
inline compute::CommittedHit TraceTemporal(uint32_t skipInstance, uint32_t skipPrimitive,
                                           const DeviceResource *resource, const compute::Ray &ray,
                                           uint32_t &pathValue, uint32_t mask, const float &time) noexcept {
    (void)skipInstance;
    (void)skipPrimitive;
    (void)pathValue;
    return AccelClosestCommittedHit(resource, ray, kNoSkip, kNoSkip, MakeTraceOptions(resource, mask), true, time);
}

// Mask 255, no curves. Without any accel: a zero record (hit_type 0, inst 0).
inline compute::CommittedHit TraceSimple(const DeviceResource *resource, const compute::Ray &ray) noexcept {
    if (resource->geometry.accels.empty()) return compute::CommittedHit{};
    return AccelClosestCommittedHit(resource, ray, kNoSkip, kNoSkip, compute::AccelTraceOptions{}, false, 0.0f);
}

// Mask 255, no curves, motion-blurred geometry at `time`.
inline compute::CommittedHit TraceSimple(const DeviceResource *resource, const compute::Ray &ray,
                                         const float &time) noexcept {
    return AccelClosestCommittedHit(resource, ray, kNoSkip, kNoSkip, compute::AccelTraceOptions{}, true, time);
}

} // namespace orvane
