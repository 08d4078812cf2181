#pragma once
// Next-event estimation of the mega-kernel's surface step: one light sample
// per hit, the shadow ray that decides how much of it arrives, and the
// recording of its contribution weighted against BSDF sampling (power
// heuristic), split into the path's diffuse and specular share.

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Internal/Records/LightSample.h"

#include <orvane/compute/Math.h>

namespace orvane {

struct PathContext;
struct PathState;
struct PendingLightSample;

// Samples a light for the hit of `state` (nothing without lighting, leaving
// the zero sample) and normalizes it: shadow transmission (1, 1, 1), and for
// pdf > 0 radiance / (pdf * selection probability).
void SampleSurfaceLight(const PathContext &context, PathState &state, LightSample &light);
// The same in two steps (LightSampler::BeginLightEmission): the begin makes
// every draw, the finish, with the shading record unchanged, completes and
// normalizes the sample.
void BeginSurfaceLight(const PathContext &context, PathState &state, LightSample &light, PendingLightSample &pending);
void FinishSurfaceLight(const PathContext &context, PathState &state, LightSample &light, PendingLightSample &pending);
// The sample of the context's lone light (PathConfig::loneLight) for the hit
// of `state`, by its own density with selection probability 1, normalized
// as SampleSurfaceLight normalizes: the light choice of a path shape without
// the sampler's choice.
void SampleLoneLight(const PathContext &context, PathState &state, LightSample &light);

// Transmission of the shadow segment from origin along direction over
// distance, leaving the path's current hit.
compute::float3 QueryShadowTransmission(const PathContext &context, PathState &state,
                                        const compute::float3 &origin, const compute::float3 &direction,
                                        float distance);

// The shadow segment of a light sample: where it leaves the surface, its
// direction and length, and whether the scene is asked at all (the object
// receives shadows and the light casts them).
struct ShadowSegment {
    compute::float3 origin;
    compute::float3 direction;
    float distance = 0.0f;
    bool queried = false;
};

// A light sample whose shadow ray another kernel traces later: the segment,
// the unoccluded terms as RecordDirectLight would record them, and what the
// query and the recording need of the path as it was at the hit.
struct DeferredShadow {
    ShadowSegment segment;
    compute::float3 diffuse{0.0f};
    compute::float3 specular{0.0f};
    // The sample's radiance before the weights, as the walker learns from it.
    compute::float3 radiance{0.0f};
    compute::uint4 depthData{0u};
    compute::uint inst = 0;
    compute::uint prim = 0;
    compute::uint diffuseCode = 0;
    compute::uint specularCode = 0;
    compute::uint lightGroup = 0;
    float confidence = 0.0f;
    float densityRatio = 1.0f; // the path's at the hit (PathState)
    bool indirect = false;
    // Set when the surface step left a sample here.
    bool pending = false;
};

// The segment of a light sample with pdf > 0; shortens the sample's distance
// by its ray offset.
ShadowSegment ShadowSegmentOf(const PathContext &context, PathState &state, LightSample &light,
                              const SurfaceEvaluation &evaluation);

// Media transmission along the segment (1 without media); applied when the
// hit is shaded, as it reads the shading record.
compute::float3 MediaTransmission(const PathContext &context, PathState &state, const ShadowSegment &segment);

// The light sample's transmission is final: a sample nothing reaches gets
// pdf 0, any other its radiance times the transmission.
void ApplyTransmission(LightSample &light);

// Traces the shadow ray of a light sample with pdf > 0 (the caller tests):
// writes the sample's shadow transmission, sets its pdf to 0 when nothing
// arrives and otherwise multiplies its radiance by the transmission. The
// origin sits on the far side of the surface for a transmission or
// subsurface evaluation, and only lights behind the geometric normal get
// the shadow bias.
// Whether the shadow ray of `light` must be traced: its answer is read. It is
// not where the surface gives the light nothing (no estimate takes it), the
// walk draws nothing (leaving it out moves no later draw), the point is no
// shadow matte (whose alpha reads the answer) and the light sampler would not
// learn from the outcome.
// Without `kLightChoice` (a path shape whose light sampler learns nothing)
// the sampler is not asked.
template <bool kLightChoice = true>
bool ShadowAnswerRead(const PathContext &context, const PathState &state, const LightSample &light,
                      const SurfaceEvaluation &evaluation);
// Without `kMedia` (a path shape without media) no medium is walked.
template <bool kMedia = true>
void ShadowStep(const PathContext &context, PathState &state, LightSample &light,
                const SurfaceEvaluation &evaluation);

// Records the light sample's contribution (the caller tests both pdfs > 0).
// pathWeighted: the evaluation already carries the path weights (the
// lobe-limited mode), so the throughputs are not applied again.
void RecordDirectLight(const PathContext &context, PathState &state, LightSample &light,
                       const SurfaceEvaluation &evaluation, bool pathWeighted);

// RecordDirectLight without the recording: fills `deferred` with the terms
// and the segment, for the shadow ray to be traced later.
void DeferDirectLight(const PathContext &context, PathState &state, const LightSample &light,
                      const SurfaceEvaluation &evaluation, bool pathWeighted, const ShadowSegment &segment,
                      DeferredShadow &deferred);
// The rest of RecordDirectLight once the shadow ray of `deferred` has found
// the transmission (not 0) along it: the contribution into the path's
// radiance, and what the walker and the evaluator learn from it.
void RecordDeferredLight(const PathContext &context, const DeferredShadow &deferred,
                         const compute::float3 &transmission, PathState &state);

// The two terms RecordDirectLight records, before any recording: MIS- and
// lobe-weighted, times the path throughputs unless pathWeighted.
void DirectLightTerms(const PathState &state, const LightSample &light, const SurfaceEvaluation &evaluation,
                      bool pathWeighted, compute::float3 &diffuse, compute::float3 &specular);

} // namespace orvane
