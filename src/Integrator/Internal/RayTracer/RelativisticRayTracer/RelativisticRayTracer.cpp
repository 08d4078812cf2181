/*
 * Bends a ray around the attractor in three stages: move its origin to the sphere of influence,
 * march it with a direction corrected at each step, then run one straight closest-hit query from
 * where it ended. The temporal and volumetric versions forward to Trace, and the inherited
 * occlusion tests do so too, so shadow rays bend the same way.
 */
#include "Integrator/Internal/RayTracer/RelativisticRayTracer/RelativisticRayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Internal/Records/DeviceResource.h"

#include <cmath>

namespace orvane {

using namespace compute;

// With a = 0.2 and c = 2, a distance of 0.4 gives 0.04 / 0.16 = 0.25 and a distance of 8 gives
// 0.000625; the clamp holds the weight at 1 inside the capture radius.
float GetSpaceDistortionLerpValue(float a, float b, float c) noexcept {
    return clamp(std::pow(a, c) / std::pow(b, c), 0.0f, 1.0f);
}

float ray_sphere_intersect(float3 o, float3 d, float3 c, float r) noexcept {
    const float3 L = c - o;
    const float cosTheta = dot(d, normalize(L));
    float result = -1.0f;
    if (cosTheta > 0.0f) {
        const float l = length(L);
        const float tca = l * cosTheta;
        // Rounding can push the difference slightly below zero for a ray aimed at the centre; the
        // max keeps the root from becoming NaN.
        const float rho = std::sqrt(std::max(0.0f, l * l - tca * tca));
        // For o = (5, 0, -10), d = +z, c = (0, 0, 2) and r = 8: l = 13, tca = 12, rho = 5, so the
        // result is 12 - sqrt(39), about 5.76.
        if (rho <= r) result = tca - std::sqrt(r * r - rho * rho);
    }
    return result;
}

CommittedHit RelativisticRayTracer::Trace(const DeviceResource *resource, Ray &ray, const uint32_t &skipInstance,
                                          const uint32_t &skipPrimitive, const uint32_t &mask) const {
    const float tMin = ray_t_min(ray), tMax = ray_t_max(ray);
    // The curve basis follows the resource's linear-curve flag, like every
    // straight query, so linear curves are not missed.
    const AccelTraceOptions options = MakeTraceOptions(resource, mask);

    float3 P = ray_origin(ray);
    float3 D = ray_direction(ray);
    bool inside = false;
    bool swallowed = false;
    // An outside origin jumps to the sphere's surface; if the ray misses the sphere, P and D stay
    // as they came and the query below is an ordinary straight one.
    if (length(P - kAttractorCentre) > kInfluenceRadius) {
        const float t = ray_sphere_intersect(P, D, kAttractorCentre, kInfluenceRadius);
        if (t > 0.0f) {
            P = P + D * t;
            inside = true;
        }
    } else {
        inside = true;
    }
    if (inside) {
        // The cap ends rays that keep circling: 512 steps of 0.3 cover 153.6 units, while a
        // straight crossing of the sphere's 16 takes about 54 steps. A ray stopped by the cap
        // still gets its straight query.
        for (int i = 0; i < kMarchSteps; ++i) {
            const float3 n = normalize(D);
            const float3 toward = normalize(kAttractorCentre - P);
            const float dist = length(kAttractorCentre - P);
            const float w = GetSpaceDistortionLerpValue(kCaptureRadius, dist, kFalloffExponent);
            D = normalize(lerp(n, toward, w));
            P = P + D * kMarchStep;
            const float r = length(P - kAttractorCentre);
            if (r < kCaptureRadius) {
                swallowed = true;
                break;
            }
            if (r > kInfluenceRadius) break;
        }
    }

    CommittedHit hit{};
    const Ray straight = make_ray(P, D, tMin, tMax);
    // A captured ray skips the scene query, so surfaces beyond the attractor cannot show through
    // it.
    if (swallowed) {
        hit.inst = miss_instance;
        hit.hit_type = HitType::miss;
    } else {
        hit = AccelClosestCommittedHit(resource, straight, skipInstance, skipPrimitive, options, false, 0.0f);
    }
    ray = straight;
    return hit;
}

CommittedHit RelativisticRayTracer::TraceTemporal(const DeviceResource *resource, Ray &ray,
                                                  const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                  const uint32_t &mask, const float &) const {
    return Trace(resource, ray, skipInstance, skipPrimitive, mask);
}

CommittedHit RelativisticRayTracer::TraceVolumetric(const DeviceResource *resource, Ray &ray,
                                                    const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                    const uint32_t &mask, const uint4 &, VolumeHandler *,
                                                    RayVolumeState &, SamplerState &, VolumeSample &) const {
    return Trace(resource, ray, skipInstance, skipPrimitive, mask);
}

} // namespace orvane
