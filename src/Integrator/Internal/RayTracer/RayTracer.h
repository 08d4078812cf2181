#pragma once
// How a ray travels through the scene before it meets a surface. Every
// integrator kernel traces through one RayTracer: straight rays (the linear
// tracer, the default), rays bent around an attractor (relativistic) or camera
// rays bent by a vector grid (vector field).
//
// The trace operations are kernel-side: const, called per ray from any number
// of threads. Each returns a CommittedHit whose hit_type is 0 exactly when no
// surface was accepted (1 for triangles and curves, 2 for procedural
// primitives), whose inst is the global instance id, and whose distance is
// measured along the ray as the operation leaves it. A hit on exactly the
// instance and primitive to skip is passed over. Straight tracers leave the
// ray unchanged; the bending tracers rewrite it to the last straight segment
// they traced (IsVectorField / OverwriteRay tells the caller to copy it back).

#include <orvane/compute/Ray.h>
#include <orvane/compute/Vector.h>

#include <cstdint>
#include <memory>

namespace orvane::compute {
class Device;
}

namespace orvane {

class DeviceResource;
class SamplerState;
class VolumeHandler;
struct RayVolumeState;
struct VolumeSample;

enum RAY_TRACER_TYPE : uint32_t {
    RAY_TRACER_LINEAR = 0,
    RAY_TRACER_RELATIVISTIC = 1,
    RAY_TRACER_VECTOR_FIELD = 2,
};

class RayTracer {
public:
    virtual ~RayTracer() = default;

    // The closest surface along the ray whose instances match `mask`.
    virtual compute::CommittedHit Trace(const DeviceResource *resource, compute::Ray &ray,
                                        const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                        const uint32_t &mask) const = 0;
    // As Trace, with motion-blurred geometry at `time` in [0, 1].
    virtual compute::CommittedHit TraceTemporal(const DeviceResource *resource, compute::Ray &ray,
                                                const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                const uint32_t &mask, const float &time) const = 0;
    // As Trace, and walks the participating media along the segment into
    // `sample` (left as it was when the tracer does not walk media for this
    // path). depthRecord is the path's DepthRecord word set, volumeState its
    // nested-volume state.
    virtual compute::CommittedHit TraceVolumetric(const DeviceResource *resource, compute::Ray &ray,
                                                  const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                  const uint32_t &mask, const compute::uint4 &depthRecord,
                                                  VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                                  SamplerState &sampler, VolumeSample &sample) const = 0;
    // Whether any surface whose instances match `mask` lies on the ray's
    // interval, the surface to skip aside: the question of a shadow ray that
    // any surface blocks. The default asks Trace (TraceTemporal); straight
    // tracers answer with the cheaper any-hit query.
    virtual bool Occluded(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                          const uint32_t &skipPrimitive, const uint32_t &mask) const {
        return !Trace(resource, ray, skipInstance, skipPrimitive, mask).miss();
    }
    virtual bool OccludedTemporal(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                                  const uint32_t &skipPrimitive, const uint32_t &mask, const float &time) const {
        return !TraceTemporal(resource, ray, skipInstance, skipPrimitive, mask, time).miss();
    }
    // Whether the trace rewrites the ray (the caller then copies the ray's
    // origin and direction back into its own path state).
    virtual bool IsVectorField() const { return false; }
    bool OverwriteRay() const { return IsVectorField(); }

    // 0 linear, 1 relativistic, 2 vector field (on `device`); any other
    // value gives an empty pointer.
    static std::unique_ptr<RayTracer> CreateTracer(compute::Device *device, RAY_TRACER_TYPE type);

protected:
    RayTracer() = default;
};

// The kernel language's conversion of a closest-hit record: hit_type 0 for a
// miss, 1 otherwise. (Queries that must keep the procedural kind use
// AccelClosestCommittedHit directly.)
inline compute::CommittedHit SurfaceHit2CommittedHit(const compute::SurfaceHit &hit) noexcept {
    return compute::make_committed_hit(hit);
}

} // namespace orvane
