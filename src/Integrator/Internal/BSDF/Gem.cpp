#include "Integrator/Internal/BSDF/Gem.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"

#include <algorithm>

namespace orvane::bsdf {

using compute::float2;
using compute::float3;

namespace {

const BSDFRegistration<GemBSDF> gemRegistration{BSDF_GEM};

// One wavelength uniform in [400, 700) nm from u: the index for it and the
// refracted colour tinted by it. Kept out of line: the two branch chains of
// the spectrum are code that most samples (no dispersion) never run.
[[gnu::noinline]] void SampleColorDispersion(float u, float3 &colour, float &ior, float inverseDispersion) noexcept {
    const float lambda = 400.0f + 300.0f * u;
    ior = IORAtWavelength(ior, lambda, inverseDispersion);
    colour = colour * WavelengthToRGB(lambda);
}

} // namespace

float3 SampleGem(float2 u, bool backface, float ior, const float3 &wo, float3 colour, float3 &weight, float &pdf,
                 float dispersion, bool flag) {
    float3 wi{0.0f};
    // Light paths never disperse: a photon carries all wavelengths.
    if (!flag && dispersion > 0.0f) SampleColorDispersion(u.y, colour, ior, 1.0f / dispersion);
    // Index on the side of wo over the index on the far side.
    const float eta = backface ? ior : 1.0f / ior;
    // FrDielectric swaps the sides for a negative cosine, so inside the gem F
    // is the reflectance towards the outside, 1 under total internal
    // reflection.
    const float F = FrDielectric((backface ? -1.0f : 1.0f) * std::abs(wo.z), ior);
    const float P = flag ? 0.5f : std::clamp(F, 0.3f, F >= 1.0f ? 1.0f : 0.8f);
    if (P > u.x) {
        wi = float3{-wo.x, -wo.y, wo.z};
        weight = float3{F};
        pdf = P;
    } else {
        (void)refract(wi, -wo, float3{0.0f, 0.0f, 1.0f}, eta);
        weight = colour * (1.0f - F);
        // Only light paths carry the eta^2 change of a refraction; camera
        // paths leave it out.
        if (flag) weight = weight * (eta * eta);
        pdf = 1.0f - P;
    }
    return wi;
}

SurfaceSample GemBSDF::SampleClosure(SamplerState &sampler, SamplerState &, const float3 &wo,
                                     const SurfaceClosure *closure, const ShaderGlobals *sg,
                                     SubsurfaceProfile &profile, bool flag) const {
    SurfaceSample s;
    Onb frame{};
    frame.Construct(sg->normal);
    const float3 wo_local = frame.GetTransform(wo);
    const float2 u = sampler.get2D();
    const float3 wi_local = SampleGem(u, closure->backFacing, closure->transmissionIOR, wo_local,
                                      closure->transmissionColor, s.glossy_value, s.pdf, closure->dispersion, flag);
    s.diffuse_value = float3{0.0f};
    s.delta = true;
    s.diffuse_event = LIGHT_PATH_NONE;
    s.glossy_event = wi_local.z > 0.0f ? LIGHT_PATH_SPECULAR : LIGHT_PATH_TRANSMISSION;
    profile.active = false;
    s.wi = frame.GetInverseTransform(wi_local);
    return s;
}

SurfaceEvaluation GemBSDF::EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                           const SubsurfaceProfile &, const ShaderGlobals *) const {
    return SurfaceEvaluation{};
}

} // namespace orvane::bsdf
