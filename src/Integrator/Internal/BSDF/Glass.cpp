/*
 * Picks one of two exact directions at a smooth interface, mirror or refracted, and hands back a
 * weight still to be divided by the pdf of that choice. GlassBSDF turns wo into the frame of the
 * shading normal, draws through SampleGlass and turns the result back to world space.
 * SampleGlassReciprocal makes the same kind of choice with its own probabilities and can also
 * split colours.
 */
#include "Integrator/Internal/BSDF/Glass.h"

#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"

namespace orvane::bsdf {

using compute::float2;
using compute::float3;

namespace {

const float3 kLocalNormal{0.0f, 0.0f, 1.0f};

float3 Mirror(const float3 &wo) noexcept { return float3{-wo.x, -wo.y, wo.z}; }

} // namespace

float3 SampleGlass(float2 u, bool backface, float ior, const float3 &wo, float s, const float3 &reflectionColour,
                   const float3 &transmissionColour, float3 &weight, float &pdf) {
    float3 wi{0.0f};
    const float eta = backface ? ior : 1.0f / ior;
    const float F = FrDielectric(std::abs(wo.z), ior);
    const float R = F * s;
    const float T = 1.0f - R;
    // R and T sum to 1, so P equals R and weight over pdf leaves just the lobe's colour. Head on
    // at ior 1.5, F is 0.04: with s = 1 a u.x below 0.04 reflects, with s = 0.5 the limit is 0.02.
    const float P = R / (R + T);
    const bool reflect = u.x < P;
    if (reflect) wi = Mirror(wo);
    else (void)refract(wi, -wo, kLocalNormal, eta);
    pdf = reflect ? P : 1.0f - P;
    weight = reflect ? reflectionColour * R : transmissionColour * T;
    return wi;
}

float3 SampleGlassReciprocal(float2 u, bool backface, float ior, const float3 &wo, float3 colour, float3 &weight,
                             float &pdf, float dispersion, bool bend) {
    float3 wi{0.0f};
    float ni = backface ? ior : 1.0f;
    float nt = backface ? 1.0f : ior;
    float eta = ni / nt;
    bool ok = refract(wi, -wo, kLocalNormal, eta);
    // Unbent light has no total internal reflection, so a failed refraction is overridden; F is
    // then taken at the incident cosine.
    if (!bend) {
        ok = true;
        wi = -wo;
    }
    if (ok) {
        float F = FrDielectric(std::abs(wi.z), ior);
        if (0.5f > u.x) {
            wi = Mirror(wo);
            pdf = 0.5f;
            F = FrDielectric(std::abs(wi.z), ior);
            weight = float3{F};
        } else {
            // A dispersion of 20 turns an index of 1.5 into 1.48 in the first band and 1.52 in the
            // last.
            if (dispersion > 0.0f) {
                // One band per sample, weighted by 3 so that the bands
                // average to the colour.
                if (u.y < 0.333333f) {
                    colour = colour * float3{3.0f, 0.0f, 0.0f};
                    ior = ior - dispersion * 0.001f;
                } else if (u.y < 0.6666667f) {
                    colour = colour * float3{0.0f, 3.0f, 0.0f};
                } else {
                    colour = colour * float3{0.0f, 0.0f, 3.0f};
                    ior = ior + dispersion * 0.001f;
                }
                ni = backface ? ior : 1.0f;
                nt = backface ? 1.0f : ior;
                eta = ni / nt;
                // The band's own refraction, where the light bends at all:
                // unbent light passes straight on in every band.
                if (bend) (void)refract(wi, -wo, kLocalNormal, eta);
            }
            // F predates the band's shift, so the bands share one Fresnel factor, while eta below
            // is the band's own.
            weight = colour * (1.0f - F);
            if (bend) weight = weight * ((1.0f / eta) * (1.0f / eta));
            // The one-in-three chance of a band is left out, since the colour already carries the
            // 3.
            pdf = 1.0f - 0.5f;
        }
    } else {
        wi = Mirror(wo);
        pdf = 1.0f;
        weight = float3{1.0f};
    }
    return wi;
}

SurfaceSample GlassBSDF::SampleClosure(SamplerState &sampler, SamplerState &, const float3 &wo,
                                       const SurfaceClosure *closure, const ShaderGlobals *sg,
                                       SubsurfaceProfile &profile, bool) const {
    SurfaceSample s;
    Onb frame{};
    frame.Construct(sg->normal);
    const float3 wo_local = frame.GetTransform(wo);
    const float2 u = sampler.get2D();
    const float3 d = SampleGlass(u, closure->backFacing, closure->transmissionIOR, wo_local, 1.0f, float3{1.0f},
                                 closure->transmissionColor, s.glossy_value, s.pdf);
    s.diffuse_value = float3{0.0f};
    s.wi = frame.GetInverseTransform(d);
    s.delta = true;
    s.diffuse_event = LIGHT_PATH_NONE;
    // Judged by the side of the direction, so a refraction that fell back to the mirror counts as
    // specular.
    s.glossy_event = d.z > 0.0f ? LIGHT_PATH_SPECULAR : LIGHT_PATH_TRANSMISSION;
    profile.active = false;
    return s;
}

SurfaceEvaluation GlassBSDF::EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                             const SubsurfaceProfile &, const ShaderGlobals *) const {
    return SurfaceEvaluation{};
}

} // namespace orvane::bsdf
