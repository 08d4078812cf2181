/*
 * Turns a film position into a camera ray and a weight. Both public overloads end in Generate,
 * which maps the position into the frame window and then takes one of four exits: panorama,
 * orthographic, thin lens or pinhole. The untimed path reads the camera state at index 0, while
 * the timed one blends indices 0 and 1. The weight stays 1 except on the lens exit, where
 * LensSampleWeight can turn it to 0 for a ray the aperture blocks.
 */
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/Curves.h"
#include "Internal/Utility/Warp.h"
#include "Scene/Camera.h"

#include <cmath>

namespace orvane {

using namespace compute;

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Truncates toward zero, so the result takes the sign of x; callers wanting a result in [0, y)
// must pass a non-negative x.
float FMod(float x, float y) { return x - y * std::trunc(x / y); }
} // namespace

float2 ThinLensCamera::FitGate(const KernelCamera &camera, float aspect) noexcept {
    return FitFilm(camera.apertureSize, camera.cropAperture, aspect);
}

float3 ThinLensCamera::OrthographicOrigin(const float3 &P, const float3 &R, const float3 &U, float2 film,
                                          float2 gate, const KernelCamera &camera) noexcept {
    return P + (film.x * gate.x + camera.filmOffset.x) * R + (film.y * gate.y + camera.filmOffset.y) * U;
}

float ThinLensCamera::GenerateCameraRay(uint, uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                                        float2 filmPosition, float3 &origin, float3 &direction, float time,
                                        CameraPathState &) const {
    return Generate(resolution, camera, sampler, filmPosition, origin, direction, true, time);
}

float ThinLensCamera::GenerateCameraRay(uint, uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                                        float2 filmPosition, float3 &origin, float3 &direction,
                                        CameraPathState &) const {
    return Generate(resolution, camera, sampler, filmPosition, origin, direction, false, 0.0f);
}

float ThinLensCamera::Generate(uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                               float2 film, float3 &origin, float3 &direction, bool timed, float t) const {
    float weight = 1.0f;
    // Film window: the tile of a tiled render, (0, 0, 1, 1) otherwise.
    float u = camera.frame.x + film.x * (camera.frame.z - camera.frame.x);
    // A frame of (0.5, 0, 1, 1) sends film.x 0.5 to u 0.75.
    float v = camera.frame.y + film.y * (camera.frame.w - camera.frame.y);

    if (camera.panorama != CAMERA_PROJECTION_PERSPECTIVE && camera.panorama != CAMERA_PROJECTION_ORTHOGRAPHIC) {
        const float phi = kTwoPi * u;
        // The cosine is linear in v, so equal steps of v cover equal solid angles: v = 0.25 gives
        // c = 0.5 and a direction with y = -0.5. The clamp keeps the square root below real.
        const float c = std::clamp(1.0f - 2.0f * v, -1.0f, 1.0f);
        const float s = std::sqrt(1.0f - c * c);
        direction = float3{s * std::cos(phi), -c, s * std::sin(phi)};
        origin = timed ? lerp(camera.position[0], camera.position[1], t) : camera.position[0];
        return weight;
    }

    u -= 0.5f;
    v -= 0.5f;
    float f = camera.focalLength;
    float aspect = static_cast<float>(resolution.x) / static_cast<float>(resolution.y);
    if (targetRatio > 0.0f) aspect = targetRatio;
    float2 gate = FitGate(camera, aspect);
    float w = gate.x, h = gate.y;

    float3 P = camera.position[0], F = camera.forward[0], R = camera.right[0], U = camera.up[0];
    if (timed) {
        P = lerp(camera.position[0], camera.position[1], t);
        F = normalize(kernel_math::slerp(camera.forward[0], camera.forward[1], t));
        R = normalize(kernel_math::slerp(camera.right[0], camera.right[1], t));
        // The two axes are interpolated separately and need not stay perpendicular, so R loses its
        // part along F before U is rebuilt from both.
        R = normalize(R - dot(R, F) * F);
        U = normalize(cross(R, F));
    }

    // The film's centre sits filmOffset off the axis (a lens shift).
    const float2 offset = camera.filmOffset;
    if (camera.panorama == CAMERA_PROJECTION_ORTHOGRAPHIC) {
        origin = OrthographicOrigin(P, R, U, float2{u, v}, gate, camera);
        direction = normalize(F);
        return weight;
    }

    if (camera.depthOfField > 0u) {
        // The film lies behind the lens, so its offsets are subtracted; the ray through P then
        // leans toward +R for positive u.
        const float3 S = P - (u * w + offset.x) * R - (v * h + offset.y) * U - f * F;
        const float3 d0 = normalize(P - S);
        // Dividing by the cosine to the axis puts the focus on a plane, not a sphere:
        // focusDistance 10 at cosine 0.8 reaches 12.5 along d0.
        const float3 Q = P + d0 * (camera.focusDistance / dot(d0, F));
        const float r = f / (2.0f * camera.fstop);
        const float2 lens = kernel_math::ConcentricSampleDisk(sampler.get2D());
        const float3 L = P + r * lens.x * R + r * lens.y * U;
        origin = L;
        direction = normalize(Q - L);
        // If either condition fails, the whole disk counts with weight 1.
        if (std::abs(camera.apertureDistance) > 0.001f && camera.apertureBlades > 2u)
            weight = LensSampleWeight(camera, origin, direction, r);
        return weight;
    }

    // Pinhole: the film scaled to a fixed distance of 100 from the eye.
    const float k = 100.0f / f;
    // Gate, offset and distance must all grow by the same k, or the direction would change; f = 50
    // gives k = 2.
    w *= k;
    h *= k;
    f = 100.0f;
    u = u * w + offset.x * k;
    v = v * h + offset.y * k;
    const float3 S = P - f * F - u * R - v * U;
    origin = P;
    direction = normalize(origin - S);
    return weight;
}

float ThinLensCamera::LensSampleWeight(const KernelCamera &camera, const float3 &p, const float3 &d,
                                       float r) noexcept {
    const float3 n = camera.forward[0];
    const float3 b = normalize(cross(n, camera.right[0]));
    const float3 e = cross(n, b);
    const float blades = static_cast<float>(camera.apertureBlades);
    const float3 q = p - camera.position[0];
    const float qx = dot(q, e), qy = dot(q, b);
    // atan2 can be negative; adding a full turn first keeps FMod's result in [0, 2 pi).
    const float phi = FMod(std::atan2(qy, qx) + kTwoPi, kTwoPi);
    const float rho = std::sqrt(qx * qx + qy * qy);
    const float sector = kTwoPi / blades;
    const float phiS = FMod(phi, sector);
    const float half = kPi / blades;
    // The radius is r at a corner (phiS = 0) and r cos(half) in the middle of an edge. With six
    // blades that is 0.866 r, which an apertureCurve of 0.5 lifts to 0.933 r.
    const float polygonRadius = r * std::cos(half) / std::cos(half - phiS);
    const float boundary = polygonRadius + camera.apertureCurve * (r - polygonRadius);
    if (!(rho <= boundary)) return 0.0f;
    // The second test moves the point along the ray and compares its distance from the axis with
    // the same r.
    const float3 q2 = p + d * camera.apertureDistance - camera.position[0];
    const float x2 = dot(q2, e), y2 = dot(q2, b);
    return std::sqrt(x2 * x2 + y2 * y2) <= r ? 1.0f : 0.0f;
}

} // namespace orvane
