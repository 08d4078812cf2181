#pragma once
// Shadow queries that step through surfaces whose material lets light
// through for shadows (the transparent-shadow materials of the resource,
// ShadowOpacity).
//
// Visibility walks a segment of given length from hit to hit with the shadow
// mask 2 and returns its transmission: (1, 1, 1) when free, multiplied by
// (1 - clamped opacity) at each transparent-shadow surface, (0, 0, 0) at the
// first other surface. Each segment after the first starts 1e-5 beyond the
// offset hit point; the walk ends when the transmission is zero in every
// channel or less than 1e-5 of the segment is left. Every surface reached
// while the set is not empty draws one get2D for the opacity evaluation.
//
// TraceVisible finds the first surface along a ray that is not passed: at a
// transparent-shadow surface it passes with probability 1 - mean opacity
// (one get2D for the material, one get1D for the decision), at any other
// surface it stops. The distance of the result is measured from the last
// pass-through point.
//
// Kernel-side: plain functions, any thread.

#include "Integrator/Internal/Kernels/Hit/ShadowOpacity.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

// Shadow-ray mask bit of RAY_MASK, and the segment step of the walks.
inline constexpr uint32_t kShadowRayMask = 2u;
inline constexpr float kShadowSegmentStep = 1e-5f;
// The last argument of FillShaderGlobal for shadow walks: fill everything.
inline constexpr unsigned kShadowFillMask = 0xFFFFFFFFu;

namespace detail {

// How a shadow walk treats the surfaces it reaches.
enum class ShadowWalkMode {
    // Multiplies the transmission at each surface (zero at a surface outside
    // the set) and ends when nothing is left.
    Binary,
    // Ends at once at a surface outside the set or one opaque in every
    // channel.
    Transparent,
};

// The shadow walk from `origin` along `direction` for `distance`, leaving
// the surface (instance, primitive). `time` is read when Timed.
template <ShadowWalkMode Mode, bool Timed>
inline compute::float3 ShadowWalk(const RayTracer &tracer, const DeviceResource *resource,
                                  const ShadowOpacity &opacity, SamplerState &sampler, compute::float3 origin,
                                  const compute::float3 &direction, float distance, const compute::uint4 &pathInfo,
                                  uint32_t instance, uint32_t primitive, float time) {
    using namespace compute;
    Ray ray = make_ray(origin, direction, 0.0f, distance);
    float3 T{1.0f, 1.0f, 1.0f};
    for (;;) {
        const uint32_t mask = kShadowRayMask;
        if (Mode == ShadowWalkMode::Binary && opacity.Empty()) {
            // Any surface blocks: one occlusion query answers.
            bool blocked;
            if constexpr (Timed) blocked = tracer.OccludedTemporal(resource, ray, instance, primitive, mask, time);
            else blocked = tracer.Occluded(resource, ray, instance, primitive, mask);
            return blocked ? float3{0.0f} : T;
        }
        CommittedHit hit;
        if constexpr (Timed) hit = tracer.TraceTemporal(resource, ray, instance, primitive, mask, time);
        else hit = tracer.Trace(resource, ray, instance, primitive, mask);
        if (hit.miss()) break;
        ShaderGlobals sg{};
        uint materialIndex = 0;
        if constexpr (Timed)
            FillShaderGlobal(resource, sg, hit, materialIndex, ray, pathInfo, kVisibilityRayKind, 0u, time,
                             kShadowFillMask);
        else
            FillShaderGlobal(resource, sg, hit, materialIndex, ray, pathInfo, kVisibilityRayKind, 0u,
                             kShadowFillMask);
        const float2 u = sampler.get2D();
        float3 o{1.0f};
        const bool passes = opacity.Evaluate(materialIndex, u, sg, o);
        if constexpr (Mode == ShadowWalkMode::Binary) {
            T = passes ? T * (float3{1.0f} - o) : float3{0.0f};
        } else {
            if (!passes || std::min(o.x, std::min(o.y, o.z)) >= 1.0f) {
                T = float3{0.0f};
                break;
            }
            T = T * (float3{1.0f} - o);
        }
        const float t = hit.committed_ray_t;
        origin = origin + direction * t;
        origin = offset_ray(origin, -sg.geometricNormal);
        distance = distance - t;
        if (distance <= kShadowSegmentStep || !(T.x > 0.0f || T.y > 0.0f || T.z > 0.0f)) break;
        ray = make_ray(origin, direction, kShadowSegmentStep, distance);
        instance = hit.inst;
        primitive = hit.prim;
    }
    return T;
}

template <bool Timed>
inline compute::CommittedHit TraceVisibleWalk(uint32_t skipInstance, uint32_t skipPrimitive,
                                              const DeviceResource *resource, const ShadowOpacity &opacity,
                                              SamplerState &sampler, const compute::Ray &ray, uint32_t &pathValue,
                                              float time) {
    using namespace compute;
    CommittedHit result{};
    float3 origin = ray_origin(ray);
    const float3 direction = ray_direction(ray);
    Ray working = ray;
    for (;;) {
        const uint32_t mask = kShadowRayMask;
        CommittedHit hit;
        if constexpr (Timed) hit = TraceTemporal(skipInstance, skipPrimitive, resource, working, pathValue, mask, time);
        else hit = Trace(skipInstance, skipPrimitive, resource, working, pathValue, mask);
        result = hit;
        if (hit.miss()) break;
        if (opacity.Empty()) break;
        ShaderGlobals sg{};
        uint materialIndex = 0;
        if constexpr (Timed)
            FillShaderGlobal(resource, sg, hit, materialIndex, working, uint4{0u}, kVisibilityRayKind, 0u, time,
                             kShadowFillMask);
        else
            FillShaderGlobal(resource, sg, hit, materialIndex, working, uint4{0u}, kVisibilityRayKind, 0u,
                             kShadowFillMask);
        const float2 u = sampler.get2D();
        bool passThrough = false;
        float3 o;
        if (opacity.Evaluate(materialIndex, u, sg, o))
            passThrough = sampler.get1D() < 1.0f - (o.x + o.y + o.z) / 3.0f;
        origin = origin + direction * hit.committed_ray_t;
        origin = offset_ray(origin, -sg.geometricNormal);
        if (!passThrough) break;
        working = make_ray(origin, direction);
        skipInstance = hit.inst;
        skipPrimitive = hit.prim;
    }
    return result;
}

} // namespace detail

// Transmission of the shadow segment [origin, origin + distance * direction]
// that leaves the surface (skipInstance, skipPrimitive), traced through
// `tracer`. pathInfo goes to the shading-record fill unchanged.
inline compute::float3 Visibility(const RayTracer *tracer, uint32_t skipInstance, uint32_t skipPrimitive,
                                  const DeviceResource *resource, const ShadowOpacity &opacity,
                                  SamplerState &sampler, compute::float3 origin, compute::float3 direction,
                                  float distance, const compute::uint4 &pathInfo) {
    return detail::ShadowWalk<detail::ShadowWalkMode::Binary, false>(
        *tracer, resource, opacity, sampler, origin, direction, distance, pathInfo, skipInstance, skipPrimitive, 0.0f);
}

// As above, with motion-blurred geometry at `time`.
inline compute::float3 Visibility(const RayTracer *tracer, uint32_t skipInstance, uint32_t skipPrimitive,
                                  const DeviceResource *resource, const ShadowOpacity &opacity,
                                  SamplerState &sampler, compute::float3 origin, compute::float3 direction,
                                  float distance, const compute::uint4 &pathInfo, const float &time) {
    return detail::ShadowWalk<detail::ShadowWalkMode::Binary, true>(
        *tracer, resource, opacity, sampler, origin, direction, distance, pathInfo, skipInstance, skipPrimitive, time);
}

// The first surface along `ray` (shadow mask) that is not passed through;
// the ray is copied, never written. `spare` is not read.
inline compute::CommittedHit TraceVisible(uint32_t skipInstance, uint32_t skipPrimitive,
                                          const DeviceResource *resource, const ShadowOpacity &opacity,
                                          SamplerState &sampler, const compute::Ray &ray, uint32_t &pathValue,
                                          const uint32_t &spare) {
    (void)spare;
    return detail::TraceVisibleWalk<false>(skipInstance, skipPrimitive, resource, opacity, sampler, ray, pathValue,
                                           0.0f);
}

// As above, with motion-blurred geometry at `time`.
inline compute::CommittedHit TraceVisible(uint32_t skipInstance, uint32_t skipPrimitive,
                                          const DeviceResource *resource, const ShadowOpacity &opacity,
                                          SamplerState &sampler, const compute::Ray &ray, uint32_t &pathValue,
                                          const uint32_t &spare, const float &time) {
    (void)spare;
    return detail::TraceVisibleWalk<true>(skipInstance, skipPrimitive, resource, opacity, sampler, ray, pathValue,
                                          time);
}

} // namespace orvane
