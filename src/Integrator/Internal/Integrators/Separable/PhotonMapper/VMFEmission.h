#pragma once
// Photon emission guided by a light's learned 32-lobe von Mises-Fisher
// mixture (VMFMixture.h), as a guide of SampleGuidedLightEmission: with the
// fraction alpha a direction (lights in the scene) or a start on the scene
// disk (directional lights) is drawn from the mixture,
// otherwise by the light's own strategy, and its density is the one-sample
// mixture (1 - alpha) own + alpha learned whichever drew it. Dome photons
// keep the plain disk.
//
// For a directional light the mixture is a density over the scene disk
// through the equal-area cylinder map: a unit direction m goes to uv =
// WorldDir2Cylinder(m) in the unit square (area 1 for the sphere's 4 pi),
// the square to [-R, R]^2 in the disk's frame about the photon's direction
// (q = 2 uv - 1 times R), so the learned area density is
// 4 pi pdf(m) / (2R)^2. A learned start outside the disk (|q| > 1) misses
// the scene's bounding sphere; the own density is 0 there.
//
// The same maps take a used photon back to the direction its light's
// mixture learns from (VMFTrainingDirection).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedLightEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFMixture.h"
#include "Internal/Records/LightShape.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// The share of learned directions in emission pass k: none at first, 0.75
// from pass 75 on.
inline float VMFGuidingFraction(uint32_t pass) noexcept { return std::min(0.75f, 0.01f * static_cast<float>(pass)); }

// The learning rate of the training step after emission pass k: just under
// 0.2 at first, falling towards 0.05 over about 40 passes.
inline float VMFLearningRate(uint32_t pass) noexcept {
    return 0.15f * std::exp(-0.1f * 0.25f * static_cast<float>(pass)) + 0.05f;
}

inline float VMFLerp(float own, float learned, float alpha) noexcept { return own + alpha * (learned - own); }

// The area density over the scene disk that the mixture gives the point at
// disk coordinates q (in units of R).
inline float VMFDiskDensity(const VMFMixture &m, const SceneDisk &disk, const compute::float2 &q) noexcept {
    const compute::float2 uv = q * 0.5f + compute::float2{0.5f};
    const float side = 2.0f * disk.radius;
    return 4.0f * 3.14159265f * m.pdf(Cylinder2WorldDir(uv)) / (side * side);
}

struct VMFEmissionGuide {
    static constexpr bool kGuidesSky = false;
    const VMFMixture &mixture;
    float alpha;

    compute::float3 Draw(SamplerState &draws) const {
        const float xi = draws.get1D();
        const compute::float2 u = draws.get2D();
        return mixture.sample(xi, u);
    }

    void CosineDirection(const compute::float3 &, const kernel_math::Onb &frame, const compute::float2 &uDir,
                         SamplerState &draws, compute::float3 &direction, float &dirPdf, float &cosine) const {
        if (draws.get1D() < alpha) {
            direction = Draw(draws);
            cosine = std::max(0.0f, compute::dot(direction, frame.normal));
            // Below the light's surface: no power and no density.
            const float m = cosine > 0.0f ? mixture.pdf(direction) : 0.0f;
            dirPdf = VMFLerp(cosine * kPhotonInvPi, m, alpha);
        } else {
            const compute::float3 local = CosineSampleHemisphere(uDir);
            direction = frame.GetInverseTransform(local);
            cosine = local.z;
            dirPdf = VMFLerp(local.z * kPhotonInvPi, mixture.pdf(direction), alpha);
        }
    }

    float SphereDirection(const compute::float3 &, const compute::float2 &uDir, SamplerState &draws,
                          compute::float3 &direction) const {
        direction = draws.get1D() < alpha ? Draw(draws) : UniformSampleSphere(uDir);
        return VMFLerp(kPhotonInvFourPi, mixture.pdf(direction), alpha);
    }

    float DiskPoint(const SceneDisk &disk, const compute::float3 &direction, const compute::float2 &uDisk,
                    SamplerState &draws, compute::float3 &position) const {
        compute::float2 q;
        if (draws.get1D() < alpha) {
            const compute::float2 uv = WorldDir2Cylinder(Draw(draws));
            q = uv * 2.0f - compute::float2{1.0f};
        } else {
            q = ConcentricSampleDisk(uDisk);
        }
        kernel_math::Onb frame;
        frame.Construct(direction);
        position = disk.centre + frame.GetInverseTransform(compute::float3{q.x, q.y, 0.0f}) * disk.radius -
                   direction * disk.radius;
        const float own = q.x * q.x + q.y * q.y <= 1.0f ? disk.InvArea() : 0.0f;
        return VMFLerp(own, VMFDiskDensity(mixture, disk, q), alpha);
    }
};

// The direction a used photon with first hit p teaches its light's
// mixture: from the light's position to p for a light whose photons start
// on it, or for a directional light the cylinder direction of p's place on
// the scene disk (across the light's direction). False for lights whose
// photons the mixture does not steer and for a hit at the position.
inline bool VMFTrainingDirection(uint32_t type, const LightShapeClosure &c, const SceneDisk &disk,
                                 const compute::float3 &p, compute::float3 &w) noexcept {
    switch (PhotonStartOf(type)) {
    case PhotonStart::onLight: {
        const compute::float3 d = p - c.position;
        const float l = compute::length(d);
        if (!(l > 0.0f) || !std::isfinite(l)) return false;
        w = d / l;
        return true;
    }
    case PhotonStart::alongAxis: {
        kernel_math::Onb frame;
        frame.Construct(c.direction);
        const compute::float3 d = p - disk.centre;
        const compute::float2 q{compute::dot(d, frame.tangent) / disk.radius,
                                compute::dot(d, frame.binormal) / disk.radius};
        const compute::float2 uv = q * 0.5f + compute::float2{0.5f};
        if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)) return false;
        w = Cylinder2WorldDir(uv);
        return true;
    }
    case PhotonStart::fromSky:
    case PhotonStart::none: return false;
    }
    return false;
}

} // namespace orvane
