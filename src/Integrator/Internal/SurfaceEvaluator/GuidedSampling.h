#pragma once
// What the learning surface evaluators share at a hit: the test that keeps
// guiding off a hit, the mixing schedules, and the one-sample mixture of
// BSDF sampling with a learned guide.
//
// One-sample mixture: with probability alpha the direction comes from the
// guide, otherwise from the BSDF, and whichever drew it the pdf returned is
// q = (1 - alpha) p_bsdf + alpha p_guide, so value / q is unbiased. The
// evaluation toward the light sample carries the same mixed density: the
// integrator weighs light samples against BSDF-sampled hits of the same
// light with evaluation.pdf and the sample's pdf, and those must be the
// densities of one strategy for the two weights to sum to one. Delta lobes
// and lobes that EvaluateClosure leaves out are found by the BSDF branch
// only, with probability (1 - alpha) times the BSDF's own.
//
// The sample also says how its density compares with BSDF sampling's own for
// the same direction (densityRatio = q / p_bsdf, 1 - alpha for a delta or
// unevaluated lobe). A guide that covers little of the sphere raises the
// weights of the BSDF's draws by up to 1 / (1 - alpha); the firefly clamps
// scale a path's light by the product of these ratios before they compare it
// with their limit, so they cut what they would cut under BSDF sampling and
// guiding leaves the clamped picture as it is.

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidingPathState.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <typeinfo>

namespace orvane {

// Guiding is bypassed for every BSDF but the standard surface (tag 0) and
// for near-mirror specular lobes, which a smooth guide cannot follow.
inline bool IsSpecularClosure(uint32_t bsdfId, const SurfaceClosure &closure) noexcept {
    bool specular = false;
    if (bsdfId != 0u) specular = true;
    if (closure.specularRoughness < 1e-4f) specular = true;
    return specular;
}

// Guided evaluator: off to frame 64, then 0.005 a frame up to 0.75 (214).
inline float GridMixingProbability(uint32_t frameIndex) noexcept {
    return std::clamp((static_cast<float>(frameIndex) - 64.0f) * 0.005f, 0.0f, 0.75f);
}
// Focal and polynomial evaluators: 0.01 a frame, capped from frame 139.
inline float MixtureMixingProbability(uint32_t frameIndex) noexcept {
    return std::clamp((static_cast<float>(frameIndex) - 64.0f) * 0.01f, 0.0f, 0.75f);
}

// The BSDF that a tag selects, or null (no table, no BSDF there).
inline const bsdf::BSDF *BSDFOf(const DeviceResource *resource, uint32_t bsdfId) noexcept {
    if (!resource || !resource->shading.bsdfs) return nullptr;
    return (*resource->shading.bsdfs)[bsdfId];
}

// The plain BSDF evaluation and sample (the uniform evaluator's work).
inline void EvaluateAndSampleBSDF(const bsdf::BSDF &b, const SurfaceClosure &closure, const ShaderGlobals &sg,
                                  const compute::float3 &wi, const compute::float3 &wo, SamplerState &randomSampler,
                                  SamplerState &pathSampler, SubsurfaceProfile &profile, SurfaceSample &sample,
                                  SurfaceEvaluation &evaluation) {
    // The default BSDF does both in one pass over the same frames.
    if (typeid(b) == typeid(StandardSurfaceBSDF)) {
        static_cast<const StandardSurfaceBSDF &>(b).EvaluateAndSample(pathSampler, wi, wo, &closure, &sg, profile,
                                                                       evaluation, sample);
        return;
    }
    // Evaluation first: the sampling may write the profile, which the
    // evaluation must see as the path arrived with it.
    evaluation = b.EvaluateClosure(&closure, wi, wo, profile, &sg);
    sample = b.SampleClosure(pathSampler, randomSampler, wo, &closure, &sg, profile, false);
}

// The one-sample mixture at one hit. Guide: float Pdf(float3) and
// void Draw(SamplerState &, float3 &direction, float &pdf), which draws in
// its own order from the random sampler. `freshProfile`: the guided
// direction is evaluated with an empty subsurface profile instead of the
// path's. With alpha 0 this is the plain BSDF evaluation and sample.
template <typename Guide>
void SampleMixture(const bsdf::BSDF &b, const SurfaceClosure &closure, const ShaderGlobals &sg,
                   const compute::float3 &lightDirection, const compute::float3 &wo, SamplerState &randomSampler,
                   SamplerState &pathSampler, SubsurfaceProfile &profile, SurfaceSample &sample,
                   SurfaceEvaluation &evaluation, float alpha, const Guide &guide, bool freshProfile) {
    using compute::lerp;
    // The strategy draw comes before the BSDF's own draws; the evaluation
    // toward the light draws nothing, so it may follow.
    const float choice = randomSampler.get1D();
    if (choice < alpha) {
        evaluation = b.EvaluateClosure(&closure, lightDirection, wo, profile, &sg);
        compute::float3 d{0.0f};
        float g = 0.0f;
        guide.Draw(randomSampler, d, g);
        SubsurfaceProfile empty{};
        const SurfaceEvaluation e = b.EvaluateClosure(&closure, d, wo, freshProfile ? empty : profile, &sg);
        sample.pdf = lerp(e.pdf, g, alpha);
        // A direction BSDF sampling never draws: no finite ratio.
        sample.densityRatio = e.pdf > 0.0f ? sample.pdf / e.pdf : std::numeric_limits<float>::infinity();
        sample.delta = false;
        sample.unevaluated = false;
        profile.active = false;
        sample.wi = d;
        sample.diffuse_event = e.diffuse_event;
        sample.glossy_event = e.glossy_event;
        sample.glossy_value = e.glossy_value;
        sample.diffuse_value = e.diffuse_value;
    } else {
        EvaluateAndSampleBSDF(b, closure, sg, lightDirection, wo, randomSampler, pathSampler, profile, sample,
                              evaluation);
        // A failed BSDF draw (pdf 0) has no direction to weigh: it stays
        // failed rather than take the guide's density of a zero vector.
        if (alpha > 0.0f && sample.pdf > 0.0f) {
            const float own = sample.pdf;
            if (sample.delta || sample.unevaluated) sample.pdf = (1.0f - alpha) * own;
            else sample.pdf = lerp(own, guide.Pdf(sample.wi), alpha);
            sample.densityRatio = sample.pdf / own;
        }
    }
    if (alpha > 0.0f && evaluation.pdf > 0.0f) evaluation.pdf = lerp(evaluation.pdf, guide.Pdf(lightDirection), alpha);
}

// Append the hit when its sample can be learned from: room left, a positive
// density, and neither a delta lobe nor an entered interior.
inline bool Recordable(const IncidentRadianceRecord<3> &record, const SurfaceSample &sample,
                       const SubsurfaceProfile &profile) noexcept {
    return record.vertexCount < 3u && sample.pdf > 0.0f && !sample.delta && !profile.active;
}

} // namespace orvane
