/*
 * Answers ray queries with straight rays against the scene's accels: a closest-hit query behind
 * the trace methods, an any-hit query behind the occlusion ones. The two versions of each differ
 * in whether motion is on and at what time. An empty accel list is answered before any query is
 * made, as a miss or as unblocked. TraceVolumetric takes the plain closest hit and then hands the
 * segment to the volume handler. The tracer keeps no state between calls.
 */
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Internal/Records/DeviceResource.h"

#if __has_include("Integrator/Internal/Volume/VolumeHandler.h")
#include "Integrator/Internal/Volume/VolumeHandler.h"
#define ORVANE_HAS_VOLUME_HANDLER 1
#else
// Without the handler's header, VolumeHandler is just the forward declaration from RayTracer.h,
// and TraceVolumetric reduces to a plain Trace.
#define ORVANE_HAS_VOLUME_HANDLER 0
#endif

namespace orvane {

compute::CommittedHit LinearRayTracer::Trace(const DeviceResource *resource, compute::Ray &ray,
                                             const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                             const uint32_t &mask) const {
    // No accel: a zero record, which reads as a miss.
    if (resource->geometry.accels.empty()) return compute::CommittedHit{};
    return AccelClosestCommittedHit(resource, ray, skipInstance, skipPrimitive, MakeTraceOptions(resource, mask),
                                    false, 0.0f);
}

compute::CommittedHit LinearRayTracer::TraceTemporal(const DeviceResource *resource, compute::Ray &ray,
                                                     const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                     const uint32_t &mask, const float &time) const {
    if (resource->geometry.accels.empty()) return compute::CommittedHit{};
    return AccelClosestCommittedHit(resource, ray, skipInstance, skipPrimitive, MakeTraceOptions(resource, mask),
                                    true, time);
}

namespace {

// The any-hit query, passing over the surface the ray leaves.
bool AnyBlocker(const DeviceResource *resource, const compute::Ray &ray, uint32_t skipInstance,
                uint32_t skipPrimitive, uint32_t mask, bool motion, float time) {
    // Has to agree with Trace, which reports a miss for a scene without accels: nothing there can
    // block a shadow ray.
    if (resource->geometry.accels.empty()) return false;
    return AccelAnyHit(resource, ray, skipInstance, skipPrimitive, MakeTraceOptions(resource, mask), motion, time);
}

} // namespace

// Replaces the base version, which would find the closest hit through Trace just to learn whether
// one exists; an any-hit query may stop at the first surface it accepts.
bool LinearRayTracer::Occluded(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                               const uint32_t &skipPrimitive, const uint32_t &mask) const {
    return AnyBlocker(resource, ray, skipInstance, skipPrimitive, mask, false, 0.0f);
}

bool LinearRayTracer::OccludedTemporal(const DeviceResource *resource, compute::Ray &ray,
                                       const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                       const uint32_t &mask, const float &time) const {
    return AnyBlocker(resource, ray, skipInstance, skipPrimitive, mask, true, time);
}

compute::CommittedHit LinearRayTracer::TraceVolumetric(const DeviceResource *resource, compute::Ray &ray,
                                                       const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                       const uint32_t &mask, const compute::uint4 &depthRecord,
                                                       VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                                       SamplerState &sampler, VolumeSample &sample) const {
    // The surface query comes first because the media walk takes its hit as an input.
    const compute::CommittedHit hit = Trace(resource, ray, skipInstance, skipPrimitive, mask);
#if ORVANE_HAS_VOLUME_HANDLER
    // Media are walked at every depth: a path that stopped walking them
    // after its second rough or transmission bounce would pass through a
    // medium as through empty space (its shadow rays still charged), so a
    // thick scattering medium would lose most of its light.
    if (volumeHandler != nullptr) {
        // The walk gets its own copy, so nothing it does to the ray reaches the caller, who
        // expects a straight tracer to leave the ray unchanged. With a null handler, sample and
        // volumeState keep what the caller put in them.
        compute::Ray copy = ray;
        sample = volumeHandler->TraversePath(copy, hit, depthRecord, sampler, volumeState);
    }
#else
    (void)depthRecord;
    (void)volumeHandler;
    (void)volumeState;
    (void)sampler;
    (void)sample;
#endif
    return hit;
}

} // namespace orvane
