/*
 * Follows a path through a scattering medium step by step: Walk picks a colour channel, draws a
 * free flight, probes the scene with a ray, then either leaves at the hit or scatters and repeats.
 * In short mode the first step also calls SubsurfaceNEE, which picks a light and a point on the
 * chord and returns the light scattered there. For rect and disk lights that point comes from
 * EquiangularDistance, which may narrow its interval with QuadraticAngleRange. Results travel
 * through reference arguments, and the sampler advances with the draws, so reordering them changes
 * the random numbers later steps receive.
 */
#include "Integrator/Internal/SubsurfaceWalker/UniformSubsurfaceWalker.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>
#include <cmath>

using namespace orvane;
using namespace orvane::compute;

namespace {

// Visibility mask of the probe rays.
constexpr uint32_t kProbeMask = 2u;
// The probe ray of the short mode, which has no end of its own.
constexpr float kUnboundedProbe = 1e12f;
// The nudge past a surface of another object met inside the walked one.
constexpr float kPassOtherSurface = 0.0001f;
constexpr uint32_t kFullModeSteps = 256;
constexpr uint32_t kShortModeSteps = 4;
constexpr float kDegrees = 0.017453292f;
// Spread angles below this narrow the equiangular interval to the cone.
constexpr float kConeClippingSpread = 60.0f;

// A null time selects the static trace; otherwise the ray is traced at that shutter time. No
// surface is skipped, so the caller has to move the origin itself when it wants to get past one.
CommittedHit Probe(const SubsurfaceWalkContext &context, const float *time, const float3 &origin,
                   const float3 &direction, float tMax) {
    Ray ray = make_ray(origin, direction, 0.0f, tMax);
    if (time != nullptr)
        return context.rayTracer->TraceTemporal(context.resource, ray, kNoSkip, kNoSkip, kProbeMask, *time);
    return context.rayTracer->Trace(context.resource, ray, kNoSkip, kNoSkip, kProbeMask);
}

float Sign(float x) noexcept { return std::copysign(1.0f, x); }

} // namespace

namespace orvane {

// On exit, position stays at the start of the last flight instead of moving to the surface, so the
// returned hit distance is measured from position along direction.
CommittedHit UniformSubsurfaceWalker::Walk(const float *time, const SubsurfaceWalkContext &context,
                                           SamplerState &sampler, SubsurfaceProfile &profile, float3 &position,
                                           float3 &direction, const float3 &pathWeight, float3 &throughput,
                                           float3 &radiance, WalkerPathState &) const {
    CommittedHit result{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, 0.0f};
    const float3 sigma = profile.sigma_t;
    const float3 meanFreePath = float3{1.0f} / sigma;
    const bool shortMode = profile.mode == 0u;
    const uint32_t maxSteps = shortMode ? kShortModeSteps : kFullModeSteps;
    for (uint32_t step = 0; step < maxSteps; ++step) {
        float3 p{0.0f};
        // The channel is chosen afresh at each step from the throughput so far, so a channel that
        // absorption has dimmed steers fewer flights. p is kept because both weights below divide
        // by the density averaged over the channels.
        const int channel = SelectSubsurfaceChannel(pathWeight * throughput, sampler.get1D(), p);
        // ln(1 - u): u may be 0 but never 1, so the distance stays finite.
        float t = -std::log(1.0f - sampler.get1D()) * meanFreePath[channel];
        result = Probe(context, time, position, direction, shortMode ? kUnboundedProbe : t);
        const bool entered = !result.miss();
        const float hitT = result.committed_ray_t;
        // Full mode cuts the probe at t, so a hit already means the surface comes first. The short
        // mode's probe runs on past t, so the distances have to be compared: with t = 0.5 and a
        // hit at 0.8 the path scatters, with t = 1.2 it leaves at 0.8.
        const bool leaves = shortMode ? t >= hitT : entered;
        if (leaves) t = hitT;
        // Tested before the weights, so passing a foreign surface leaves throughput and direction
        // as they were. It still uses up one of the maxSteps, which bounds the loop, and the next
        // step draws a new channel and distance.
        if (!shortMode && entered && result.inst != profile.instance) {
            // Another object inside this one: step onto it and go on.
            position = position + direction * t + float3{kPassOtherSurface};
            continue;
        }
        // Runs before throughput takes this step's weight and before position and direction
        // change, because the estimate covers the whole first chord, from the entry to hitT, and
        // applies its own attenuation.
        if (shortMode && step == 0u)
            radiance = radiance + throughput * SubsurfaceNEE(context.resource, context.lightSampler, sampler,
                                                             context.rayTracer, context.visibilityTester, position,
                                                             direction, hitT, profile);
        const float3 Tr = exp(-sigma * t);
        // The chance of reaching the surface is Tr per channel, averaged with p. With equal
        // extinctions Tr / q is 1, so leaving costs nothing; where the channels differ, the ratio
        // corrects the colour. If Tr underflows to 0 in the channels that p favours, q is 0 and
        // the weight becomes 0 instead of NaN.
        if (leaves) {
            const float q = dot(p, Tr);
            throughput = throughput * (q > 0.0f ? Tr / q : float3{0.0f});
            break;
        }
        // Scattering density is sigma * Tr per channel, averaged with p. When the three
        // extinctions are equal, sigma * Tr cancels and the weight is the albedo: 0.8 stays 0.8
        // whatever t was.
        throughput = throughput * (profile.albedo * sigma * Tr) / dot(p, sigma * Tr);
        position = position + direction * t;
        // Done after position has moved, since the move needs the old direction.
        kernel_math::sample_hg(direction, direction, sampler.get2D(), profile.anisotropy);
    }
    return result;
}

} // namespace orvane

// Puts origin + s * direction into dot(x - apex, axis)^2 = cos^2(angle) * |x - apex|^2 and solves
// k2 s^2 + B s + k0 = 0. Example: apex 0, axis +z, 45 degrees, origin (-2, 0, 1), direction +x
// gives k2 = -0.5, B = 2, k0 = -1.5, disc = 1 and the range [1, 3].
float2 QuadraticAngleRange(const float3 &origin, const float3 &direction, const float3 &apex, const float3 &axis,
                           float angle, float maxDistance) {
    float2 result{0.0f, maxDistance};
    const float3 v = origin - apex;
    const float c = std::cos(std::max(1.0f, angle) * kDegrees);
    const float c2 = c * c;
    const float da = dot(direction, axis), va = dot(v, axis);
    const float k2 = da * da - c2 * dot(direction, direction);
    const float B = 2.0f * (va * da - c2 * dot(v, direction));
    const float k0 = va * va - c2 * dot(v, v);
    const float disc = B * B - 4.0f * k2 * k0;
    if (disc > 0.0f) {
        const float s = std::sqrt(disc);
        const float r1 = (-B - s) / (2.0f * k2), r2 = (-B + s) / (2.0f * k2);
        // A negative k2 swaps the roots, as in the example where r1 = 3 and r2 = 1, hence the min
        // and max before clipping.
        result = float2{std::max(0.0f, std::min(r1, r2)), std::min(maxDistance, std::max(r1, r2))};
    }
    return result;
}

// Draws the angle under which the light's centre sees the segment uniformly, which puts more
// points near the light. Example without narrowing: D = 1, tc = 1, distance = 2 gives angles from
// -45 to 45 degrees; u = 0.5 lands on t = 1 with pdf 1 / (pi / 2), about 0.64.
float EquiangularDistance(const LightShapeClosure &closure, uint32_t type, const float3 &position,
                          const float3 &direction, float distance, float u, float &pdf) {
    const float3 c = closure.position;
    // tc is the parameter of the point on the line closest to the light's centre; it may lie
    // outside [0, distance]. D is that closest distance, floored so that the density stays finite
    // when the line runs through the centre.
    const float tc = dot(c - position, direction) / dot(direction, direction);
    const float D = std::max(length(position + tc * direction - c), 0.0001f);
    float tMin = 0.0f, tMax = distance;
    const float spread = closure.size.z;
    if (spread < kConeClippingSpread) {
        // The light's cone, seen from its corners (rect) or from both ends of
        // the disk's diameter across the segment.
        const float3 n = closure.direction, a = closure.up, b = cross(n, a);
        // The segment's direction projected into the light's plane, used for the disk's two end
        // points.
        const float3 w = normalize(direction - dot(n, direction) * n);
        float3 points[4];
        uint32_t count = 0;
        if (type == LIGHT_RECT) {
            // The record holds the full width (along b) and height (along a).
            const float3 e1 = b * (0.5f * closure.size.x), e2 = a * (0.5f * closure.size.y);
            points[0] = e1 + e2;
            points[1] = -e1 + e2;
            points[2] = -e1 - e2;
            points[3] = e1 - e2;
            count = 4;
        } else {
            points[0] = w * closure.size.x;
            points[1] = -w * closure.size.x;
            count = 2;
        }
        // Starts inverted so that the first real crossing replaces it. Ends equal to 0 or distance
        // are passed over, as they were clipped or the cone was not crossed. With distance 10,
        // ranges [3, 6] and [2, 5] merge to [2, 6].
        float2 acc{distance, 0.0f};
        const float3 unit = normalize(direction), axis = normalize(n);
        for (uint32_t k = 0; k < count; ++k) {
            const float2 r = QuadraticAngleRange(position, unit, c + points[k], axis, spread, distance);
            if (r.x != 0.0f) acc.x = std::min(r.x, acc.x);
            if (r.y != distance) acc.y = std::max(r.y, acc.y);
        }
        // If either end was never replaced, the full segment is kept.
        if (acc.x != distance && acc.y != 0.0f) {
            tMin = acc.x;
            tMax = acc.y;
        }
    }
    // Signed angles of the interval's ends about the closest point: negative before tc, positive
    // after it.
    const float thetaA = Sign(tMin - tc) * std::atan2(std::abs(tMin - tc), D);
    const float thetaB = Sign(tMax - tc) * std::atan2(std::abs(tMax - tc), D);
    const float theta = lerp(thetaA, thetaB, u);
    const float x = D * std::tan(theta);
    // The uniform angle density 1 / (thetaB - thetaA) times the derivative of atan(x / D), which
    // turns it into a density over distance.
    pdf = D / ((thetaB - thetaA) * (D * D + x * x));
    return tc + x;
}

float3 SubsurfaceNEE(const DeviceResource *resource, const LightSampler *lightSampler, SamplerState &sampler,
                     const RayTracer *rayTracer, const VisibilityTester *visibilityTester, const float3 &position,
                     const float3 &direction, float distance, const SubsurfaceProfile &profile) {
    if (resource == nullptr || lightSampler == nullptr || visibilityTester == nullptr ||
        !lightSampler->LightingAvailable() || lightSampler->LightCount() == 0u)
        return float3{0.0f};
    // The light is chosen among the sampler's table, which the indices below
    // name: the scene's list may hold lights the table left out, and orders
    // them otherwise.
    const uint32_t n = lightSampler->LightCount();
    // The product can round up to n when u is close to 1, so the index is capped at the last
    // light.
    const uint32_t light = std::min(static_cast<uint32_t>(static_cast<float>(n) * sampler.get1D()), n - 1u);
    LightShapeClosure closure;
    const uint32_t type = lightSampler->FillLightShape(light, resource, closure);
    const bool planar = type == LIGHT_RECT || type == LIGHT_DISK;

    // Distance along the chord: the exponential of the channels' mean
    // extinction, truncated to [0, distance].
    const float u2 = sampler.get1D();
    // Inverts the exponential's CDF rescaled by covered, the probability that it falls inside the
    // segment, so t stays within distance. Example: sigma = 1, distance = 1, u2 = 0.5 gives
    // covered 0.632, t = 0.38 and pdf 1.08.
    const float sigma = reduce_sum(profile.sigma_t) * 0.3333333f;
    const float covered = 1.0f - std::exp(-sigma * distance);
    float t = -std::log(1.0f - u2 * covered) / sigma;
    float pdf = sigma * std::exp(-sigma * t) / covered;
    // Replaces both t and pdf, reusing u2, so the two must be taken from the same strategy.
    if (planar) t = EquiangularDistance(closure, type, position, direction, distance, u2, pdf);

    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    const float3 x = position + t * direction;
    sg.position = x;
    LightSample sample;
    // Has to run before the shadow ray, which uses the direction and distance it writes to sample.
    lightSampler->SampleLightEmission(resource, light, sample, sg, sampler, sampler);
    // Attenuates the stretch from position to x; the leg from x to the light is left to
    // Visibility.
    const float3 Tr = exp(-profile.sigma_t * t);
    sample.transmittance = visibilityTester->Visibility(x, sample.direction, sample.distance, uint4{0u}, kNoSkip,
                                                        kNoSkip, sampler, rayTracer);
    const float phase = kernel_math::hg_pdf(direction, sample.direction, profile.anisotropy);
    sample.radiance = sample.radiance * (((profile.albedo * Tr) * phase) * sample.transmittance);
    // Joint density of the three choices: distance, light (1 / n) and the sample on that light.
    // With 1.08, n = 4 and a light pdf of 2 it is 0.54. A zero density returns zero instead of
    // dividing by it.
    pdf = pdf * (sample.pdf / static_cast<float>(n));
    return (pdf == 0.0f || sample.pdf == 0.0f) ? float3{0.0f} : sample.radiance / pdf;
}
