/*
 * Turns a closure hit into one random-walk sample: the view direction goes into a local frame, the
 * walk picks the exit direction there, and the result is rotated back to the caller's frame.
 * Evaluation returns an empty result, so the two methods share no state.
 */
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Internal/Utility/Onb.h"

namespace orvane::bsdf {

using compute::float3;

namespace {

const BSDFRegistration<MultiscatteringDielectric> multiscatteringDielectricRegistration{BSDF_MULTISCATTER_DIELECTRIC};

} // namespace

SurfaceSample MultiscatteringDielectric::SampleClosure(SamplerState &, SamplerState &secondSampler, const float3 &wo,
                                                       const SurfaceClosure *closure, const ShaderGlobals *sg,
                                                       SubsurfaceProfile &profile, bool) const {
    Onb frame{};
    frame.Construct(closure->normal, sg->tangent);
    const float3 wo_local = compute::normalize(frame.GetTransform(wo));
    const float ior = closure->specularIOR;
    // The walk starts on its upper side whichever face was hit, so a back-face hit inverts the
    // index: 1.5 becomes about 0.667.
    const float eta = sg->backFacing ? 1.0f / ior : ior;
    // The floor keeps alpha above zero: roughness 0 gives 0.001 and alpha 1e-6, while 0.5 gives
    // 0.25.
    const float r = compute::clamp(closure->specularRoughness, 0.001f, 1.0f);
    const float alpha = r * r;
    int order = 0;
    // The walk's input is the outgoing direction; its event count in order is discarded.
    const float3 wi_local = DielectricSample(wo_local, order, alpha, alpha, eta, secondSampler);

    SurfaceSample s;
    s.diffuse_value = float3{1.0f};
    s.glossy_value = float3{0.0f};
    s.diffuse_event = 2u;
    s.glossy_event = 0u;
    s.wi = frame.GetInverseTransform(wi_local);
    s.pdf = 1.0f;
    s.delta = true;
    profile.active = false;
    return s;
}

SurfaceEvaluation MultiscatteringDielectric::EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                                             const SubsurfaceProfile &,
                                                             const ShaderGlobals *) const {
    return SurfaceEvaluation{};
}

} // namespace orvane::bsdf
