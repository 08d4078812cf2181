#pragma once
// Rays bent around one fixed attractor. Inside a sphere of influence around
// the attractor a ray is marched in short fixed steps, its direction turned
// toward the centre by a weight that falls off with the square of the
// distance; a ray that comes closer than the capture radius is swallowed (it
// sees nothing); every other ray then continues as one straight closest-hit
// query from where the march ended. The part of the ray before and inside the
// sphere is not tested against the scene. Nothing is configurable.
//
// Motion blur and participating media play no part: TraceTemporal and
// TraceVolumetric are Trace, and the volume sample is left untouched. The
// ray is rewritten to the last straight segment, but IsVectorField stays
// false, so callers do not read it back.

#include "Integrator/Internal/RayTracer/RayTracer.h"

#include <orvane/compute/Math.h>

namespace orvane {

class RelativisticRayTracer : public RayTracer {
public:
    static constexpr compute::float3 kAttractorCentre{0.0f, 0.0f, 2.0f};
    static constexpr float kInfluenceRadius = 8.0f;
    static constexpr float kCaptureRadius = 0.2f;
    static constexpr float kFalloffExponent = 2.0f;
    static constexpr float kMarchStep = 0.3f;
    static constexpr int kMarchSteps = 512;

    RelativisticRayTracer() = default;

    compute::CommittedHit Trace(const DeviceResource *resource, compute::Ray &ray, const uint32_t &skipInstance,
                                const uint32_t &skipPrimitive, const uint32_t &mask) const override;
    compute::CommittedHit TraceTemporal(const DeviceResource *resource, compute::Ray &ray,
                                        const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                        const uint32_t &mask, const float &time) const override;
    compute::CommittedHit TraceVolumetric(const DeviceResource *resource, compute::Ray &ray,
                                          const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                          const uint32_t &mask, const compute::uint4 &depthRecord,
                                          VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                          SamplerState &sampler, VolumeSample &sample) const override;
};

// clamp(a^c / b^c, 0, 1): the bending weight of a march position at distance
// b from the attractor, with a the capture radius and c the falloff exponent.
float GetSpaceDistortionLerpValue(float a, float b, float c) noexcept;

// Distance along the unit direction d from o to the near intersection with
// the sphere (c, r), or -1 when the centre lies behind o or the ray passes the
// sphere by (a ray touching it, at distance exactly r, meets it). An origin
// inside the sphere gives a negative distance.
float ray_sphere_intersect(compute::float3 o, compute::float3 d, compute::float3 c, float r) noexcept;

} // namespace orvane
