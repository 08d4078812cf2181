#pragma once
// The guided halves of histogram-guided photon emission: a direction about
// a surface normal, or a start point on the scene disk, drawn with
// probability p from a light's guide distribution (over the unit square;
// directions through Cylinder2WorldDir, disk points across the square of
// side 2R around the disk) and otherwise by the base strategy (a cosine
// lobe, the concentric disk). Whichever drew it, the density returned is the
// one-sample mixture (1 - p) base + p guide, so the estimate stays unbiased
// for any guide. The draws come from the selection generator: one number to
// choose, two more for the guide's sample.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedLightEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>

namespace orvane {

inline float GuideLerp(float a, float b, float t) noexcept { return a + t * (b - a); }

// The guide of one light, or none: then every guided density is 0 and no
// sample is drawn from it.
struct GuideMixture {
    const Distribution2D *distribution = nullptr;
    float p = 0.0f;

    float Pdf(const compute::float2 &uv) const noexcept { return distribution != nullptr ? distribution->Pdf(uv) : 0.0f; }
    bool Chosen(SamplerState &selection) const noexcept {
        const float xi = selection.get1D();
        return distribution != nullptr && xi < p;
    }
    void Sample(SamplerState &selection, compute::float2 &uv, float &pdf) const noexcept {
        distribution->Sample(selection.get2D(), uv, pdf);
    }
};

// A direction about the surface normal n (frame F) from the mixture of the
// cosine lobe and the guide; cosine receives the photon's power factor.
inline void DirectionMixture(const GuideMixture &guide, const kernel_math::Onb &frame, const compute::float2 &uDir, SamplerState &selection,
                      compute::float3 &direction, float &dirPdf, float &cosine) {
    if (guide.Chosen(selection)) {
        compute::float2 uv{0.0f};
        float g = 0.0f;
        guide.Sample(selection, uv, g);
        direction = Cylinder2WorldDir(uv);
        g *= kPhotonInvFourPi;
        cosine = std::max(0.0f, dot(direction, frame.normal));
        if (cosine == 0.0f) g = 0.0f;
        dirPdf = GuideLerp(cosine * kPhotonInvPi, g, guide.p);
    } else {
        const compute::float3 local = CosineSampleHemisphere(uDir);
        direction = frame.GetInverseTransform(local);
        const float g = guide.Pdf(WorldDir2Cylinder(direction)) * kPhotonInvFourPi;
        dirPdf = GuideLerp(local.z * kPhotonInvPi, g, guide.p);
        cosine = local.z;
    }
}

// The start point of a directional light's photon from the mixture of the
// scene disk and the guide over the square around it; returns the area
// density factor.
inline float DiskMixture(const GuideMixture &guide, const SceneDisk &disk, const compute::float3 &direction, const compute::float2 &uDir,
                  SamplerState &selection, compute::float3 &position) {
    const float invArea = disk.InvArea();
    const float square = (disk.radius * 2.0f) * (disk.radius * 2.0f);
    float gA = 0.0f;
    compute::float2 d{0.0f};
    if (guide.Chosen(selection)) {
        compute::float2 uv{0.0f};
        float g = 0.0f;
        guide.Sample(selection, uv, g);
        d = uv * 2.0f - compute::float2{1.0f, 1.0f};
        // Outside the disk only the disk strategy's share counts.
        gA = std::sqrt(d.x * d.x + d.y * d.y) <= 1.0f ? g / square : 0.0f;
    } else {
        d = ConcentricSampleDisk(uDir);
        gA = guide.Pdf(d * 0.5f + compute::float2{0.5f, 0.5f}) / square;
    }
    position = disk.Point(direction, d);
    return GuideLerp(invArea, gA, guide.p);
}

// A point light's direction over the sphere from the mixture of the
// uniform sphere and the guide; returns its density.
inline float SphereMixture(const GuideMixture &guide, const compute::float2 &uDir, SamplerState &selection,
                           compute::float3 &direction) {
    float g = 0.0f;
    if (guide.Chosen(selection)) {
        compute::float2 uv{0.0f};
        guide.Sample(selection, uv, g);
        direction = Cylinder2WorldDir(uv);
    } else {
        direction = UniformSampleSphere(uDir);
        g = guide.Pdf(WorldDir2Cylinder(direction));
    }
    return GuideLerp(kPhotonInvFourPi, g * kPhotonInvFourPi, guide.p);
}

// The histogram guide as a guide of SampleGuidedLightEmission; dome
// photons keep the plain disk.
struct HistogramEmissionGuide {
    static constexpr bool kGuidesSky = false;
    const GuideMixture &guide;
    void CosineDirection(const compute::float3 &, const kernel_math::Onb &frame, const compute::float2 &uDir,
                         SamplerState &draws, compute::float3 &direction, float &dirPdf, float &cosine) {
        DirectionMixture(guide, frame, uDir, draws, direction, dirPdf, cosine);
    }
    float SphereDirection(const compute::float3 &, const compute::float2 &uDir, SamplerState &draws,
                          compute::float3 &direction) {
        return SphereMixture(guide, uDir, draws, direction);
    }
    float DiskPoint(const SceneDisk &disk, const compute::float3 &direction, const compute::float2 &uDisk,
                    SamplerState &draws, compute::float3 &position) {
        return DiskMixture(guide, disk, direction, uDisk, draws, position);
    }
};

} // namespace orvane
