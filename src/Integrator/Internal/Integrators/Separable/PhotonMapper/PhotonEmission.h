#pragma once
// Where a photon path starts: the emission position, direction, power and
// density of one light of the table, per light shape. Shapes and their
// conventions are the light sampler's (Lights/*.h), so that a photon carries
// exactly the power that next-event estimation sees of the light:
//
//   point        uniform over the sphere of directions; power 1, density 1/(4 pi)
//   sphere       a uniform point of the sphere, a cosine direction about its
//                normal; power cos, density cos / (pi 4 pi r^2)
//   rectangle    a uniform point (width along cross(direction, up), height
//                along up), a cosine direction about +direction; power cos,
//                density cos / (pi w h)
//   directional  the light's direction, or a uniform direction of its cone
//                (power and density 1 / Omega, the light's irradiance being
//                the same whatever its angle), from a point of the scene disk
//   dome         the dome's own direction sampling (importance map or
//                uniform), the photon travelling inward, from the scene disk
//
// The scene disk is the disk of radius R (half the scene box's diagonal)
// through the box's centre, facing the direction, moved R back against it:
// every photon of an infinite light enters the scene's bounding sphere from
// outside, with the area density 1 / (pi R^2).
//
// Densities here leave out the light's selection probability; the callers
// multiply it in. Other shapes are not emitted (density 0).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"
#include "Integrator/Internal/LightSampler/Lights/DirectionalLight.h"
#include "Integrator/Internal/LightSampler/Lights/DomeLight.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

inline constexpr float kPhotonInvPi = 0.31830987f;
inline constexpr float kPhotonInvFourPi = 0.07957747f;
inline constexpr float kPhotonTwoPi = 6.2831855f;

// The disk infinite lights emit from, fixed when the kernel is built.
struct SceneDisk {
    compute::float3 centre{0.0f};
    float radius = 1.0f;
    float InvArea() const noexcept { return 1.0f / (radius * radius * 3.1415927f); }
    // The start point for direction w at disk coordinates d (unit disk).
    compute::float3 Point(const compute::float3 &w, const compute::float2 &d) const noexcept {
        kernel_math::Onb frame;
        frame.Construct(w);
        return centre + frame.GetInverseTransform(compute::float3{d.x, d.y, 0.0f}) * radius - w * radius;
    }
};

// A point of the rectangle at unit-square coordinates u.
inline compute::float3 RectEmissionPoint(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    const compute::float3 x = compute::cross(c.direction, c.up);
    return c.position + x * ((u.x - 0.5f) * c.size.x) + c.up * ((u.y - 0.5f) * c.size.y);
}

// The rectangle's emission frame: tangent along its width, binormal along
// its height, normal +direction.
inline kernel_math::Onb RectEmissionFrame(const LightShapeClosure &c) noexcept {
    kernel_math::Onb frame;
    frame.tangent = compute::cross(c.direction, c.up);
    frame.binormal = c.up;
    frame.normal = c.direction;
    return frame;
}

// Solid angle of a directional light's cone (0 for a delta light).
inline float DirectionalConeSolidAngle(const LightShapeClosure &c) noexcept {
    if (DirectionalLightIsDelta(c)) return 0.0f;
    return kPhotonTwoPi * (1.0f - std::cos(c.size.x * 0.5f * kLightDegToRad));
}

// A travel direction of a directional light for u (its own direction when
// it is a delta light).
inline compute::float3 DirectionalEmissionDirection(const LightShapeClosure &c, const compute::float2 &u) noexcept {
    if (DirectionalLightIsDelta(c)) return c.direction;
    const float cm = std::cos(c.size.x * 0.5f * kLightDegToRad);
    const float cosTheta = cm + u.x * (1.0f - cm);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = kPhotonTwoPi * u.y;
    kernel_math::Onb frame;
    frame.Construct(c.direction);
    return frame.GetInverseTransform(compute::float3{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta});
}

// The base strategy: everything of a photon sample except the light's
// selection, its link mask and its emission (power holds the geometric
// factor only; pdf 0 for a shape that is not emitted). uv receives the
// coordinates the light's emission is evaluated at. `domeImage` is the
// light's importance map, or null.
inline PhotonSample SampleLightShapeEmission(uint32_t shape, const LightShapeClosure &c, const compute::float2 &uPos,
                                             const compute::float2 &uDir, const SceneDisk &disk,
                                             const Distribution2D *domeImage, compute::float2 &uv) noexcept {
    PhotonSample s;
    uv = uPos;
    switch (shape) {
    case LIGHT_POINT:
        if (c.size.x == 0.0f) {
            s.position = c.position;
            s.direction = UniformSampleSphere(uDir);
            s.pdf = kPhotonInvFourPi;
            s.power = compute::float3{1.0f};
        } else {
            const float r = c.size.x;
            const compute::float3 n = UniformSampleSphere(uPos);
            s.position = c.position + n * r;
            kernel_math::Onb frame;
            frame.Construct(n);
            const compute::float3 local = CosineSampleHemisphere(uDir);
            s.direction = frame.GetInverseTransform(local);
            s.pdf = kPhotonInvFourPi / (r * r) * local.z * kPhotonInvPi;
            s.power = compute::float3{local.z};
        }
        break;
    case LIGHT_RECT: {
        s.position = RectEmissionPoint(c, uPos);
        const compute::float3 local = CosineSampleHemisphere(uDir);
        s.direction = RectEmissionFrame(c).GetInverseTransform(local);
        s.pdf = 1.0f / (c.size.x * c.size.y) * local.z * kPhotonInvPi;
        s.power = compute::float3{local.z};
        break;
    }
    case LIGHT_DIRECTIONAL: {
        const float omega = DirectionalConeSolidAngle(c);
        s.direction = DirectionalEmissionDirection(c, uPos);
        s.pdf = omega > 0.0f ? 1.0f / omega : 1.0f;
        s.power = compute::float3{s.pdf};
        s.position = disk.Point(s.direction, ConcentricSampleDisk(uDir));
        s.pdf *= disk.InvArea();
        break;
    }
    case LIGHT_DOME: {
        LightSample toward{};
        SampleDomeLight(toward, domeImage, c, compute::float3{0.0f}, uPos);
        s.direction = -toward.direction;
        s.pdf = toward.pdf;
        s.power = compute::float3{1.0f};
        uv = toward.uv;
        s.position = disk.Point(s.direction, ConcentricSampleDisk(uDir));
        s.pdf *= disk.InvArea();
        break;
    }
    default: break;
    }
    return s;
}

} // namespace orvane
