#pragma once
// Ray queries: a traversal of an accel whose candidates run callbacks.
//
//   CommittedHit hit = accel.query_all(ray, mask)
//       .on_surface_candidate([&](SurfaceCandidate &c) { if (alpha(c.hit()) > 0.5f) c.commit(); })
//       .on_procedural_candidate([&](ProceduralCandidate &c) { if (auto t = hit_sphere(c)) c.commit(*t); })
//       .trace();
//
// Surface candidates are triangle and curve hits of instances placed with
// opaque = false, in the order the traversal finds them (not sorted by
// distance); hits of opaque instances are committed without a call. Without a
// surface callback every surface candidate is committed. A commit takes the
// candidate's distance, and later candidates lie no farther than the closest
// commit so far.
//
// Procedural candidates are the boxes of callback-kind procedural primitives
// that the ray crosses within its interval (sphere- and box-kind hits commit
// without a call, like opaque triangles). The callback intersects whatever the box holds
// and commits a distance; a distance outside [t_min, closest commit so far]
// (or NaN) is ignored. Without a procedural callback boxes are never hit.
//
// query_all returns the closest commit; query_any stops at the first commit
// and returns it. terminate() ends the query with the commits made so far:
// later candidates are neither reported nor committed.
//
// The callbacks run on the calling thread, inside the traversal; they may not
// trace the same accel recursively. Nothing is allocated per query.

#include <orvane/compute/Ray.h>

#include <type_traits>
#include <utility>

namespace orvane::compute {

class Accel;

namespace internal {
struct CandidateAccess;
}

class SurfaceCandidate {
public:
    // committed_ray_t of the hit is the candidate's distance; bary is (u, -1)
    // for a curve.
    const SurfaceHit &hit() const noexcept { return _hit; }
    // The query's world-space ray; its t_max is the closest commit so far.
    const Ray &ray() const noexcept { return _ray; }
    void commit() noexcept { _commit = true; }
    void terminate() noexcept { _terminate = true; }

private:
    friend struct internal::CandidateAccess;
    SurfaceCandidate(const SurfaceHit &hit, const Ray &ray) noexcept : _hit{hit}, _ray{ray} {}
    SurfaceHit _hit;
    Ray _ray;
    bool _commit = false;
    bool _terminate = false;
};

class ProceduralCandidate {
public:
    const ProceduralHit &hit() const noexcept { return _hit; }
    // The query's world-space ray; its t_max is the closest commit so far.
    const Ray &ray() const noexcept { return _ray; }
    // The same ray in the instance's object space (the space of the boxes);
    // distances along it equal those along the world ray.
    const Ray &object_ray() const noexcept { return _object_ray; }
    void commit(float distance) noexcept {
        _commit = true;
        _distance = distance;
    }
    void terminate() noexcept { _terminate = true; }

private:
    friend struct internal::CandidateAccess;
    ProceduralCandidate(const ProceduralHit &hit, const Ray &ray, const Ray &object_ray) noexcept
        : _hit{hit}, _ray{ray}, _object_ray{object_ray} {}
    ProceduralHit _hit;
    Ray _ray;
    Ray _object_ray;
    float _distance = 0.0f;
    bool _commit = false;
    bool _terminate = false;
};

namespace internal {

// The callbacks of one query, type-erased to a function pointer and the
// address of the callable each (no allocation).
struct QueryCallbacks {
    void (*surface)(void *, SurfaceCandidate &) = nullptr;
    void *surface_data = nullptr;
    void (*procedural)(void *, ProceduralCandidate &) = nullptr;
    void *procedural_data = nullptr;
};

// The query on the accel's current build. ray_mask is the accel's encoding of
// the visibility mask and the curve bases.
CommittedHit run_ray_query(const Accel &accel, const Ray &ray, float time, uint ray_mask, bool any,
                           const QueryCallbacks &callbacks) noexcept;

struct NoCandidateCallback {};

} // namespace internal

template <bool Any, typename Surface = internal::NoCandidateCallback,
          typename Procedural = internal::NoCandidateCallback>
class RayQuery {
public:
    RayQuery(const Accel &accel, const Ray &ray, float time, uint ray_mask, Surface surface = {},
             Procedural procedural = {}) noexcept
        : _accel{&accel}, _ray{ray}, _time{time}, _ray_mask{ray_mask}, _surface{std::move(surface)},
          _procedural{std::move(procedural)} {}

    template <typename F>
    RayQuery<Any, std::decay_t<F>, Procedural> on_surface_candidate(F &&f) const {
        static_assert(std::is_invocable_v<std::decay_t<F> &, SurfaceCandidate &>,
                      "the surface callback takes a SurfaceCandidate &");
        return {*_accel, _ray, _time, _ray_mask, std::forward<F>(f), _procedural};
    }
    template <typename F>
    RayQuery<Any, Surface, std::decay_t<F>> on_procedural_candidate(F &&f) const {
        static_assert(std::is_invocable_v<std::decay_t<F> &, ProceduralCandidate &>,
                      "the procedural callback takes a ProceduralCandidate &");
        return {*_accel, _ray, _time, _ray_mask, _surface, std::forward<F>(f)};
    }

    CommittedHit trace() {
        internal::QueryCallbacks callbacks;
        if constexpr (!std::is_same_v<Surface, internal::NoCandidateCallback>) {
            callbacks.surface = [](void *f, SurfaceCandidate &c) { (*static_cast<Surface *>(f))(c); };
            callbacks.surface_data = &_surface;
        }
        if constexpr (!std::is_same_v<Procedural, internal::NoCandidateCallback>) {
            callbacks.procedural = [](void *f, ProceduralCandidate &c) { (*static_cast<Procedural *>(f))(c); };
            callbacks.procedural_data = &_procedural;
        }
        return internal::run_ray_query(*_accel, _ray, _time, _ray_mask, Any, callbacks);
    }

private:
    const Accel *_accel;
    Ray _ray;
    float _time;
    uint _ray_mask;
    Surface _surface;
    Procedural _procedural;
};

using RayQueryAll = RayQuery<false>;
using RayQueryAny = RayQuery<true>;

} // namespace orvane::compute
