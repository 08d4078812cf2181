// Traversal: closest-hit and any-hit traces, and ray queries whose candidates
// run the caller's callbacks from inside Embree's traversal.
//
// Surface candidates come from the intersect context's filter function, which
// Embree calls for every triangle and curve hit before it commits one: the
// filter commits hits of opaque instances, asks the callback for the others,
// and rejects what the callback does not commit. Procedural boxes are Embree
// user geometry: boxes of the callback kind run the procedural candidate
// callback from their intersect callback (and return at once in plain traces,
// which install no filter); spheres and boxes of the built-in kinds compute
// their exact hit and commit it in traces and queries alike.

#include "AccelState.h"
#include "ProceduralBoxes.h"
#include "QueryContext.h"

#include <orvane/compute/RayStatistics.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace orvane::compute {

namespace internal {

struct CandidateAccess {
    static SurfaceCandidate surface(const SurfaceHit &hit, const Ray &ray) noexcept { return {hit, ray}; }
    static ProceduralCandidate procedural(const ProceduralHit &hit, const Ray &ray, const Ray &object_ray) noexcept {
        return {hit, ray, object_ray};
    }
    static bool committed(const SurfaceCandidate &c) noexcept { return c._commit; }
    static bool terminated(const SurfaceCandidate &c) noexcept { return c._terminate; }
    static bool committed(const ProceduralCandidate &c) noexcept { return c._commit; }
    static bool terminated(const ProceduralCandidate &c) noexcept { return c._terminate; }
    static float distance(const ProceduralCandidate &c) noexcept { return c._distance; }
};

namespace {

constexpr float neg_inf = -std::numeric_limits<float>::infinity();

float clamp_time(float t) noexcept { return t >= 0.0f ? (t <= 1.0f ? t : 1.0f) : 0.0f; } // NaN -> 0

// Whether Embree can take the ray: origin and direction within its largest
// coordinate, no NaN in the interval (an infinite end is fine). The
// distribution's library asserts this in every traversal, and a failed
// assertion aborts the process; a ray that fails it meets nothing here.
bool traceable(const Ray &r) noexcept {
    constexpr float large = 1.844674352395373e18f; // Embree's FLT_LARGE
    bool ok = std::fabs(r.compressed_t_min) <= std::numeric_limits<float>::infinity() &&
              std::fabs(r.compressed_t_max) <= std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
        ok = ok && std::fabs(r.compressed_origin[i]) <= large && std::fabs(r.compressed_direction[i]) <= large;
    return ok;
}

// Says once a process that a ray was dropped: the value that made it comes
// from the caller, which the message sends to look for it.
void report_untraceable() {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true, std::memory_order_relaxed)) return;
    log(LogLevel::warning, "ray query: a ray with a non-finite or out-of-range origin, direction or interval "
                           "meets nothing (reported once)");
}

CommittedHit miss_hit(float t_max) noexcept {
    return CommittedHit{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, t_max};
}

void init_context(QueryContext &q, const AccelState *accel, const QueryCallbacks *callbacks, const Ray &ray) noexcept {
    rtcInitIntersectContext(&q.rtc);
    q.accel = accel;
    q.callbacks = callbacks;
    q.skip_instance = miss_instance;
    q.skip_primitive = miss_instance;
    q.world_ray = ray;
    q.committed_t = ray.compressed_t_max;
    q.any = false;
    q.terminated = false;
    q.found = false;
    q.hit = CommittedHit{};
}

void init_ray(RTCRay &r, const Ray &ray, float time, uint ray_mask) noexcept {
    r.org_x = ray.compressed_origin[0];
    r.org_y = ray.compressed_origin[1];
    r.org_z = ray.compressed_origin[2];
    r.tnear = ray.compressed_t_min;
    r.dir_x = ray.compressed_direction[0];
    r.dir_y = ray.compressed_direction[1];
    r.dir_z = ray.compressed_direction[2];
    r.time = time;
    r.tfar = ray.compressed_t_max;
    r.mask = ray_mask;
    r.id = 0;
    r.flags = 0;
}

// The geometry id inside a bottom-level scene is its kind.
float2 hit_bary(unsigned geom_id, float u, float v) noexcept {
    if (geom_id == static_cast<unsigned>(GeometryKind::curve)) return {u, -1.0f};
    if (geom_id == static_cast<unsigned>(GeometryKind::procedural)) return {0.0f, 0.0f};
    return {u, v};
}
uint hit_type(unsigned geom_id) noexcept {
    return geom_id == static_cast<unsigned>(GeometryKind::procedural) ? HitType::procedural : HitType::surface;
}

CommittedHit to_committed(const RTCRayHit &rh, float t_max) noexcept {
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return miss_hit(t_max);
    return CommittedHit{rh.hit.instID[0], rh.hit.primID, hit_bary(rh.hit.geomID, rh.hit.u, rh.hit.v),
                        hit_type(rh.hit.geomID), rh.ray.tfar};
}

Ray with_t_max(Ray r, float t_max) noexcept {
    r.compressed_t_max = t_max;
    return r;
}

// Filter of ray queries: runs for every triangle and curve hit the traversal
// finds (rtcIntersect1 and rtcOccluded1 call it with N = 1).
void surface_filter(const RTCFilterFunctionNArguments *args) {
    auto *q = reinterpret_cast<QueryContext *>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0) continue;
        if (q->terminated) {
            args->valid[i] = 0;
            continue;
        }
        const unsigned inst = RTCHitN_instID(args->hit, args->N, i, 0);
        const unsigned geom = RTCHitN_geomID(args->hit, args->N, i);
        const float t = RTCRayN_tfar(args->ray, args->N, i);
        const SurfaceHit hit{inst, RTCHitN_primID(args->hit, args->N, i),
                             hit_bary(geom, RTCHitN_u(args->hit, args->N, i), RTCHitN_v(args->hit, args->N, i)), t};
        bool commit = true;
        if (q->callbacks->surface && q->accel->opaque[inst] == 0u) {
            SurfaceCandidate c = CandidateAccess::surface(hit, with_t_max(q->world_ray, q->committed_t));
            q->callbacks->surface(q->callbacks->surface_data, c);
            commit = CandidateAccess::committed(c);
            if (CandidateAccess::terminated(c)) q->terminated = true;
        }
        if (!commit) {
            args->valid[i] = 0;
            continue;
        }
        q->committed_t = t;
        if (q->any) {
            q->found = true;
            q->hit = make_committed_hit(hit);
        }
    }
}

// Filter of any-hit traces that pass over one primitive: drops its hits.
void skip_filter(const RTCFilterFunctionNArguments *args) {
    const auto *q = reinterpret_cast<const QueryContext *>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != 0 && RTCHitN_primID(args->hit, args->N, i) == q->skip_primitive &&
            RTCHitN_instID(args->hit, args->N, i, 0) == q->skip_instance)
            args->valid[i] = 0;
    }
}

} // namespace

namespace {

// Sphere and box kinds: the exact hit commits at once, in traces and queries
// alike, as an opaque triangle's would. A query's bookkeeping (closest commit,
// terminate) is kept as the surface filter keeps it.
void built_in_intersect(const RTCIntersectFunctionNArguments *args, const ProceduralBoxes &boxes) {
    auto *q = reinterpret_cast<QueryContext *>(args->context);
    if (q->callbacks && q->terminated) return;
    RTCRayN *ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN *hit = RTCRayHitN_HitN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0) continue;
        const float org[3] = {RTCRayN_org_x(ray, args->N, i), RTCRayN_org_y(ray, args->N, i),
                              RTCRayN_org_z(ray, args->N, i)};
        const float dir[3] = {RTCRayN_dir_x(ray, args->N, i), RTCRayN_dir_y(ray, args->N, i),
                              RTCRayN_dir_z(ray, args->N, i)};
        float &t_max = RTCRayN_tfar(ray, args->N, i);
        float n[3];
        const float t = boxes.surface_hit(args->primID, RTCRayN_time(ray, args->N, i), org, dir,
                                          RTCRayN_tnear(ray, args->N, i), t_max, n);
        if (!(t == t)) continue; // NaN: no hit in the interval
        t_max = t;
        if (q->callbacks) q->committed_t = t;
        RTCHitN_Ng_x(hit, args->N, i) = n[0];
        RTCHitN_Ng_y(hit, args->N, i) = n[1];
        RTCHitN_Ng_z(hit, args->N, i) = n[2];
        RTCHitN_u(hit, args->N, i) = 0.0f;
        RTCHitN_v(hit, args->N, i) = 0.0f;
        RTCHitN_primID(hit, args->N, i) = args->primID;
        RTCHitN_geomID(hit, args->N, i) = args->geomID;
        RTCHitN_instID(hit, args->N, i, 0) = args->context->instID[0];
    }
}

void built_in_occluded(const RTCOccludedFunctionNArguments *args, const ProceduralBoxes &boxes) {
    auto *q = reinterpret_cast<QueryContext *>(args->context);
    if (q->callbacks && (q->terminated || q->found)) return;
    if (args->primID == q->skip_primitive && args->context->instID[0] == q->skip_instance) return;
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0) continue;
        const float org[3] = {RTCRayN_org_x(args->ray, args->N, i), RTCRayN_org_y(args->ray, args->N, i),
                              RTCRayN_org_z(args->ray, args->N, i)};
        const float dir[3] = {RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                              RTCRayN_dir_z(args->ray, args->N, i)};
        float &t_max = RTCRayN_tfar(args->ray, args->N, i);
        float n[3];
        const float t = boxes.surface_hit(args->primID, RTCRayN_time(args->ray, args->N, i), org, dir,
                                          RTCRayN_tnear(args->ray, args->N, i), t_max, n);
        if (!(t == t)) continue;
        if (q->callbacks) {
            q->found = true;
            q->hit = CommittedHit{args->context->instID[0], args->primID, float2{0.0f, 0.0f}, HitType::procedural, t};
        }
        t_max = neg_inf; // Embree's mark of an occluded ray: the traversal stops
    }
}

} // namespace

void procedural_intersect(const RTCIntersectFunctionNArguments *args) {
    const auto *boxes = static_cast<const ProceduralBoxes *>(args->geometryUserPtr);
    if (boxes->kind != ProceduralKind::callback) return built_in_intersect(args, *boxes);
    auto *q = reinterpret_cast<QueryContext *>(args->context);
    if (!q->callbacks || !q->callbacks->procedural) return;
    RTCRayN *ray = RTCRayHitN_RayN(args->rayhit, args->N);
    RTCHitN *hit = RTCRayHitN_HitN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0 || q->terminated) continue;
        const float org[3] = {RTCRayN_org_x(ray, args->N, i), RTCRayN_org_y(ray, args->N, i),
                              RTCRayN_org_z(ray, args->N, i)};
        const float dir[3] = {RTCRayN_dir_x(ray, args->N, i), RTCRayN_dir_y(ray, args->N, i),
                              RTCRayN_dir_z(ray, args->N, i)};
        const float t_min = RTCRayN_tnear(ray, args->N, i);
        float &t_max = RTCRayN_tfar(ray, args->N, i);
        if (!boxes->crossed(args->primID, RTCRayN_time(ray, args->N, i), org, dir, t_min, t_max)) continue;
        const unsigned inst = args->context->instID[0];
        const Ray object_ray{{org[0], org[1], org[2]}, t_min, {dir[0], dir[1], dir[2]}, t_max};
        ProceduralCandidate c = CandidateAccess::procedural(ProceduralHit{inst, args->primID},
                                                            with_t_max(q->world_ray, t_max), object_ray);
        q->callbacks->procedural(q->callbacks->procedural_data, c);
        if (CandidateAccess::terminated(c)) q->terminated = true;
        const float t = CandidateAccess::distance(c);
        if (!CandidateAccess::committed(c) || !(t >= t_min && t <= t_max)) continue;
        t_max = t;
        q->committed_t = t;
        RTCHitN_Ng_x(hit, args->N, i) = 0.0f;
        RTCHitN_Ng_y(hit, args->N, i) = 0.0f;
        RTCHitN_Ng_z(hit, args->N, i) = 0.0f;
        RTCHitN_u(hit, args->N, i) = 0.0f;
        RTCHitN_v(hit, args->N, i) = 0.0f;
        RTCHitN_primID(hit, args->N, i) = args->primID;
        RTCHitN_geomID(hit, args->N, i) = args->geomID;
        RTCHitN_instID(hit, args->N, i, 0) = inst;
    }
}

void procedural_occluded(const RTCOccludedFunctionNArguments *args) {
    const auto *boxes = static_cast<const ProceduralBoxes *>(args->geometryUserPtr);
    if (boxes->kind != ProceduralKind::callback) return built_in_occluded(args, *boxes);
    auto *q = reinterpret_cast<QueryContext *>(args->context);
    if (!q->callbacks || !q->callbacks->procedural) return;
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0 || q->terminated || q->found) continue;
        const float org[3] = {RTCRayN_org_x(args->ray, args->N, i), RTCRayN_org_y(args->ray, args->N, i),
                              RTCRayN_org_z(args->ray, args->N, i)};
        const float dir[3] = {RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                              RTCRayN_dir_z(args->ray, args->N, i)};
        const float t_min = RTCRayN_tnear(args->ray, args->N, i);
        float &t_max = RTCRayN_tfar(args->ray, args->N, i);
        if (!boxes->crossed(args->primID, RTCRayN_time(args->ray, args->N, i), org, dir, t_min, t_max)) continue;
        const unsigned inst = args->context->instID[0];
        const Ray object_ray{{org[0], org[1], org[2]}, t_min, {dir[0], dir[1], dir[2]}, t_max};
        ProceduralCandidate c = CandidateAccess::procedural(ProceduralHit{inst, args->primID},
                                                            with_t_max(q->world_ray, t_max), object_ray);
        q->callbacks->procedural(q->callbacks->procedural_data, c);
        if (CandidateAccess::terminated(c)) q->terminated = true;
        const float t = CandidateAccess::distance(c);
        if (!CandidateAccess::committed(c) || !(t >= t_min && t <= t_max)) continue;
        q->found = true;
        q->hit = CommittedHit{inst, args->primID, float2{0.0f, 0.0f}, HitType::procedural, t};
        t_max = neg_inf; // Embree's mark of an occluded ray: the traversal stops
    }
}

CommittedHit run_ray_query(const Accel &accel, const Ray &ray, float time, uint ray_mask, bool any,
                           const QueryCallbacks &callbacks) noexcept {
    count_ray(any);
    const AccelState *s = accel._state.get();
    if (!s->scene) return miss_hit(ray.compressed_t_max);
    if (!traceable(ray)) {
        report_untraceable();
        return miss_hit(ray.compressed_t_max);
    }
    QueryContext q;
    init_context(q, s, &callbacks, ray);
    q.any = any;
    // Without a surface callback, or without non-opaque instances, every
    // surface hit commits and needs no filter, except to record the first hit
    // of an any-query, or to drop hits after a procedural callback's
    // terminate().
    if (any || callbacks.procedural || (callbacks.surface && s->any_non_opaque)) q.rtc.filter = surface_filter;
    if (!any) {
        RTCRayHit rh;
        init_ray(rh.ray, ray, clamp_time(time), ray_mask);
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(s->scene, &q.rtc, &rh);
        return to_committed(rh, ray.compressed_t_max);
    }
    RTCRay r;
    init_ray(r, ray, clamp_time(time), ray_mask);
    rtcOccluded1(s->scene, &q.rtc, &r);
    return q.found ? q.hit : miss_hit(ray.compressed_t_max);
}

} // namespace internal

CommittedHit Accel::closest(const Ray &ray, float time, uint ray_mask) const noexcept {
    internal::count_ray(false);
    const internal::AccelState *s = _state.get();
    if (!s->scene) return internal::miss_hit(ray.compressed_t_max);
    if (!internal::traceable(ray)) {
        internal::report_untraceable();
        return internal::miss_hit(ray.compressed_t_max);
    }
    // Only procedural callbacks read the context beyond Embree's part, and
    // they stop at the null callback table.
    internal::QueryContext q;
    rtcInitIntersectContext(&q.rtc);
    q.callbacks = nullptr;
    RTCRayHit rh;
    internal::init_ray(rh.ray, ray, internal::clamp_time(time), ray_mask);
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(s->scene, &q.rtc, &rh);
    return internal::to_committed(rh, ray.compressed_t_max);
}

bool Accel::any(const Ray &ray, float time, uint ray_mask) const noexcept {
    return any(ray, time, ray_mask, miss_instance, miss_instance);
}

bool Accel::any(const Ray &ray, float time, uint ray_mask, uint skip_instance, uint skip_primitive) const noexcept {
    internal::count_ray(true);
    const internal::AccelState *s = _state.get();
    if (!s->scene) return false;
    if (!internal::traceable(ray)) {
        internal::report_untraceable();
        return false;
    }
    internal::QueryContext q;
    rtcInitIntersectContext(&q.rtc);
    q.callbacks = nullptr;
    q.skip_instance = skip_instance;
    q.skip_primitive = skip_primitive;
    // Only a skipping trace needs the filter (the scenes are built to call
    // the context's); the sphere and box kinds test the pair themselves.
    if (skip_instance != miss_instance) q.rtc.filter = internal::skip_filter;
    RTCRay r;
    internal::init_ray(r, ray, internal::clamp_time(time), ray_mask);
    rtcOccluded1(s->scene, &q.rtc, &r);
    return r.tfar == internal::neg_inf;
}

} // namespace orvane::compute
