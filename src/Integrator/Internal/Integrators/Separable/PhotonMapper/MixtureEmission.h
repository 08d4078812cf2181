#pragma once
// Photon emission guided by a light's mixture of 32 Gaussians in guiding
// space (world space times guidingScale). With the guiding fraction w a
// photon's direction (lights in the scene) or its start on the scene disk
// (directional and dome lights) is drawn from the mixture,
// otherwise by the light's own strategy (PhotonEmission.h), and its density
// is the one-sample mixture (1 - w) own + w mixture whichever drew it, so
// the estimate stays unbiased for any mixture. Powers and the other
// factors are the base strategy's, so a guided photon carries what the
// light's next-event estimate sees of it.
//
// Directions are the same in both spaces; a planar density in guiding
// space is multiplied by guidingScale^2 to become one per world area. The
// own disk density is 1 / (pi R^2) inside the disk and 0 outside it: a
// mixture sample off the disk starts on a line that misses the scene's
// bounding sphere.
//
// The choice and the mixture's own draws come from `draws`; uPos and uDir
// are the base strategy's two pairs.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedLightEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using EmissionMixture = G3DMixture<32>;

inline float MixtureLerp(float own, float guided, float w) noexcept { return own + w * (guided - own); }

// A direction about the frame's normal from a cosine lobe or the mixture
// seen from x (world); cosine receives the photon's power factor (0 below
// the surface, which also zeroes the density).
inline void MixtureCosineDirection(EmissionMixture &mixture, float w, float guidingScale, const compute::float3 &x,
                                   const kernel_math::Onb &frame, const compute::float2 &uDir, SamplerState &draws,
                                   compute::float3 &direction, float &dirPdf, float &cosine) {
    construct_directional(mixture, x * guidingScale);
    if (draws.get1D() < w) {
        float m = 0.0f;
        sample_directional(mixture, draws, direction, m);
        cosine = std::max(0.0f, compute::dot(direction, frame.normal));
        if (cosine == 0.0f) m = 0.0f;
        dirPdf = MixtureLerp(cosine * kPhotonInvPi, m, w);
    } else {
        const compute::float3 local = CosineSampleHemisphere(uDir);
        direction = frame.GetInverseTransform(local);
        dirPdf = MixtureLerp(local.z * kPhotonInvPi, pdf_directional(mixture, direction), w);
        cosine = local.z;
    }
}

// A direction over the whole sphere (a point light) from x.
inline float MixtureSphereDirection(EmissionMixture &mixture, float w, float guidingScale, const compute::float3 &x,
                                    const compute::float2 &uDir, SamplerState &draws, compute::float3 &direction) {
    construct_directional(mixture, x * guidingScale);
    float m = 0.0f;
    if (draws.get1D() < w) {
        sample_directional(mixture, draws, direction, m);
    } else {
        direction = UniformSampleSphere(uDir);
        m = pdf_directional(mixture, direction);
    }
    return MixtureLerp(kPhotonInvFourPi, m, w);
}

// The start of a photon travelling along `direction` from the scene disk
// or the mixture projected onto the disk's plane; returns the area density.
inline float MixtureDiskPoint(EmissionMixture &mixture, float w, float guidingScale, const SceneDisk &disk,
                              const compute::float3 &direction, const compute::float2 &uDisk, SamplerState &draws,
                              compute::float3 &position) {
    mixture.construct_pos(disk.centre * guidingScale, direction);
    compute::float3 onPlane{0.0f};
    if (draws.get1D() < w) {
        onPlane = mixture.sample_pos(draws) / guidingScale;
    } else {
        kernel_math::Onb frame;
        frame.Construct(direction);
        const compute::float2 d = ConcentricSampleDisk(uDisk);
        onPlane = disk.centre + frame.GetInverseTransform(compute::float3{d.x, d.y, 0.0f}) * disk.radius;
    }
    const float q = mixture.pdf_pos(onPlane * guidingScale) * guidingScale * guidingScale;
    const float own = compute::length(onPlane - disk.centre) <= disk.radius ? disk.InvArea() : 0.0f;
    position = onPlane - direction * disk.radius;
    return MixtureLerp(own, q, w);
}

// The mixture as a guide of SampleGuidedLightEmission.
struct G3DEmissionGuide {
    static constexpr bool kGuidesSky = true;
    EmissionMixture &mixture;
    float w;
    float guidingScale;
    void CosineDirection(const compute::float3 &x, const kernel_math::Onb &frame, const compute::float2 &uDir,
                         SamplerState &draws, compute::float3 &direction, float &dirPdf, float &cosine) {
        MixtureCosineDirection(mixture, w, guidingScale, x, frame, uDir, draws, direction, dirPdf, cosine);
    }
    float SphereDirection(const compute::float3 &x, const compute::float2 &uDir, SamplerState &draws,
                          compute::float3 &direction) {
        return MixtureSphereDirection(mixture, w, guidingScale, x, uDir, draws, direction);
    }
    float DiskPoint(const SceneDisk &disk, const compute::float3 &direction, const compute::float2 &uDisk,
                    SamplerState &draws, compute::float3 &position) {
        return MixtureDiskPoint(mixture, w, guidingScale, disk, direction, uDisk, draws, position);
    }
};

// Everything of a guided photon sample of the start e but the light's
// selection, link mask and emission (see SampleGuidedLightEmission).
inline PhotonSample SampleMixtureEmission(const LightEmitter &e, EmissionMixture &mixture, float w,
                                          float guidingScale, const compute::float2 &uDir, SamplerState &draws,
                                          const SceneDisk &disk) {
    G3DEmissionGuide guide{mixture, w, guidingScale};
    return SampleGuidedLightEmission(e, guide, uDir, draws, disk);
}

} // namespace orvane
