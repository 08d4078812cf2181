#pragma once
// The rough dielectric with multiple scattering between microfacets
// (BSDF_TYPE 5, the "dielectric" node), in the dielectric form of Heitz,
// Hanika, d'Eon and Dachsbacher, "Multiple-Scattering Microfacet BSDFs with
// the Smith Model" (2016): a direction is sampled by a random walk in height
// and direction over the microsurface of Microsurface.h, each event
// reflecting or refracting on a visible microfacet with the Fresnel
// reflectance as the probability of reflection. Since the walk's path
// throughput is 1, the BSDF is sample-only: samples carry weight 1 and pdf 1
// as delta samples, evaluation is zero, and light reaches paths through it
// only along sampled directions.
//
// The walk functions work in the local frame (z the macro normal); eta is
// the relative index seen from above (the side the macro normal points into).
// Every random number is one get1D of the sampler handed to the walk; a step
// draws four: the height, two for the microfacet normal, one for the choice.
//
// Every walk ends: after kMaxDielectricWalkEvents events a walk stops where
// it is, and a NaN height or direction ends it at once.

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/Microsurface.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Math.h>

#include <cmath>

// Upper bound of the events of one walk. Walks of a few events carry almost
// all the energy; the bound only stops a walk that a degenerate microsurface
// would keep going forever (the published walk has none).
inline constexpr int kMaxDielectricWalkEvents = 256;

// Unpolarised Fresnel reflectance at the microfacet wm for wi (pointing away
// from it); 1 under total internal reflection.
inline float FresnelDielectric(const orvane::compute::float3 &wi, const orvane::compute::float3 &wm,
                               const float &eta) noexcept {
    const float c = orvane::compute::dot(wi, wm);
    const float ct2 = 1.0f - (1.0f - c * c) / (eta * eta);
    if (!(ct2 > 0.0f)) return 1.0f;
    const float ct = std::sqrt(ct2);
    const float Rs = (c - eta * ct) / (c + eta * ct);
    const float Rp = (eta * c - ct) / (eta * c + ct);
    return 0.5f * (Rs * Rs + Rp * Rp);
}

// The refraction of wi through the microfacet wm, both pointing away from
// the facet; not normalized.
inline orvane::compute::float3 Refract(const orvane::compute::float3 &wi, const orvane::compute::float3 &wm,
                                       const float &eta) noexcept {
    const float c = orvane::compute::dot(wi, wm);
    const float ct2 = 1.0f - (1.0f - c * c) / (eta * eta);
    const float ct = -std::sqrt(std::max(0.0f, ct2));
    return wm * (orvane::compute::dot(wi, wm) / eta + ct) - wi / eta;
}

// Density of one scattering event from wi (pointing back along the walk) to
// wo; the flags say on which side of the interface each lies.
inline float DielectricEvalPhaseFunction(const orvane::compute::float3 &wi, const orvane::compute::float3 &wo,
                                         const float &alpha_x, const float &alpha_y, const float &m_eta,
                                         const bool &wi_outside, const bool &wo_outside) noexcept {
    using namespace orvane::compute;
    const float eta = wi_outside ? m_eta : 1.0f / m_eta;
    if (wi_outside == wo_outside) {
        const float3 wh = normalize(wi + wo);
        if (wi_outside)
            return 0.25f * GGX_D_wi(wi, wh, alpha_x, alpha_y) / dot(wi, wh) * FresnelDielectric(wi, wh, eta);
        return 0.25f * GGX_D_wi(-wi, -wh, alpha_x, alpha_y) / dot(-wi, -wh) * FresnelDielectric(-wi, -wh, eta);
    }
    float3 wh = -normalize(wi + wo * eta);
    wh = wh * (wi_outside ? Sign(wh.z) : -Sign(wh.z));
    if (!(dot(wh, wi) >= 0.0f)) return 0.0f;
    if (wi_outside) {
        const float d = dot(wi, wh) + eta * dot(wo, wh);
        return eta * eta * (1.0f - FresnelDielectric(wi, wh, eta)) * GGX_D_wi(wi, wh, alpha_x, alpha_y) *
               std::max(0.0f, -dot(wo, wh)) / (d * d);
    }
    const float d = dot(-wi, -wh) + eta * dot(-wo, -wh);
    return eta * eta * (1.0f - FresnelDielectric(-wi, -wh, eta)) * GGX_D_wi(-wi, -wh, alpha_x, alpha_y) *
           std::max(0.0f, -dot(-wo, -wh)) / (d * d);
}

// One scattering event: the next direction of the walk and its side.
inline orvane::compute::float3 DielectricSamplePhaseFunction(const orvane::compute::float3 &wi, const float &alpha_x,
                                                             const float &alpha_y, const float &m_eta,
                                                             const bool &wi_outside, bool &wo_outside,
                                                             const float &U1, const float &U2,
                                                             const float &U3) noexcept {
    using namespace orvane::compute;
    const float eta = wi_outside ? m_eta : 1.0f / m_eta;
    const float3 wm = wi_outside ? GGXSampleD_wi(wi, alpha_x, alpha_y, U1, U2)
                                 : -GGXSampleD_wi(-wi, alpha_x, alpha_y, U1, U2);
    const float F = FresnelDielectric(wi, wm, eta);
    if (U3 < F) {
        wo_outside = wi_outside;
        return -wi + 2.0f * wm * dot(wi, wm);
    }
    wo_outside = !wi_outside;
    return normalize(Refract(wi, wm, eta));
}

// The sampling walk. wi points away from the surface on the upper side; the
// result is the exit direction, upwards (reflection) or downwards
// (transmission), and scatteringOrder the number of events. A NaN direction
// or height ends the walk with (0, 0, 1).
inline orvane::compute::float3 DielectricSample(const orvane::compute::float3 &wi, int &scatteringOrder,
                                                const float &alpha_x, const float &alpha_y, const float &eta,
                                                orvane::SamplerState &sampler) noexcept {
    using namespace orvane::compute;
    float3 wr = -wi;
    float hr = 1.0f + UniformHeightInvC1(0.999f);
    bool outside = true;
    scatteringOrder = 0;
    while (scatteringOrder < kMaxDielectricWalkEvents) {
        const float U = sampler.get1D();
        // Below the interface the walk is the mirror image of one above it.
        hr = outside ? MicrosurfaceSampleHeight(wr, hr, U, alpha_x, alpha_y)
                     : -MicrosurfaceSampleHeight(-wr, -hr, U, alpha_x, alpha_y);
        if (hr <= -kMicrosurfaceEscape || hr >= kMicrosurfaceEscape) break;
        if (std::isnan(hr)) {
            wr = float3{0.0f, 0.0f, 1.0f};
            break;
        }
        ++scatteringOrder;
        const float U1 = sampler.get1D();
        const float U2 = sampler.get1D();
        const float U3 = sampler.get1D();
        bool wo_outside = outside;
        wr = DielectricSamplePhaseFunction(-wr, alpha_x, alpha_y, eta, outside, wo_outside, U1, U2, U3);
        outside = wo_outside;
        if (std::isnan(wr.z)) {
            wr = float3{0.0f, 0.0f, 1.0f};
            break;
        }
    }
    return wr;
}

// One-sample estimate of the model's value (with the cosine of wo) for the
// pair wi, wo: scatteringOrder 0 sums every order, n > 0 keeps only the n-th
// event. Zero when the walk meets a NaN direction or height. No operation of
// the renderer calls it; it is the model the sampling walk follows.
inline float DielectricEval(const orvane::compute::float3 &wi, const orvane::compute::float3 &wo,
                            const int &scatteringOrder, const float &alpha_x, const float &alpha_y, const float &eta,
                            orvane::SamplerState &sampler) noexcept {
    using namespace orvane::compute;
    float3 wr = -wi;
    float hr = 1.0f + UniformHeightInvC1(0.999f);
    bool outside = true;
    float sum = 0.0f;
    int current = 0;
    while ((scatteringOrder == 0 || current <= scatteringOrder) && current < kMaxDielectricWalkEvents) {
        const float U = sampler.get1D();
        hr = outside ? MicrosurfaceSampleHeight(wr, hr, U, alpha_x, alpha_y)
                     : -MicrosurfaceSampleHeight(-wr, -hr, U, alpha_x, alpha_y);
        if (hr <= -kMicrosurfaceEscape || hr >= kMicrosurfaceEscape) break;
        if (std::isnan(hr)) {
            sum = 0.0f;
            break;
        }
        ++current;
        const bool woAbove = wo.z > 0.0f;
        const float phase = DielectricEvalPhaseFunction(-wr, wo, alpha_x, alpha_y, eta, outside, woAbove);
        const float shadowing = woAbove ? MicrosurfaceG1(wo, hr, alpha_x, alpha_y)
                                        : MicrosurfaceG1(-wo, -hr, alpha_x, alpha_y);
        if (scatteringOrder == 0 || current == scatteringOrder) sum += phase * shadowing;
        const float U1 = sampler.get1D();
        const float U2 = sampler.get1D();
        const float U3 = sampler.get1D();
        bool wo_outside = outside;
        wr = DielectricSamplePhaseFunction(-wr, alpha_x, alpha_y, eta, outside, wo_outside, U1, U2, U3);
        outside = wo_outside;
        if (std::isnan(wr.z)) {
            sum = 0.0f;
            break;
        }
    }
    return sum;
}

namespace orvane::bsdf {

// Reads the closure's normal, specularRoughness (clamped to [0.001, 1],
// squared into the width) and specularIOR, and the shading point's tangent
// and backFacing (a back-facing hit walks with 1 / specularIOR).
class MultiscatteringDielectric final : public BSDF {
public:
    // The whole walk draws from `secondSampler`; `sampler` and `flag` are not
    // used. Weight (1, 1, 1) in diffuse_value, pdf 1, a delta sample.
    SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler, const compute::float3 &wo,
                                const SurfaceClosure *closure, const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                bool flag) const override;
    // Zero: the BSDF is sample-only.
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                      const compute::float3 &wo, const SubsurfaceProfile &profile,
                                      const ShaderGlobals *sg) const override;
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

} // namespace orvane::bsdf
