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

// Samples a light for the hit of `state` (nothing without lighting, leaving
// the zero sample) and normalizes it: shadow transmission (1, 1, 1), and for
// pdf > 0 radiance / (pdf * selection probability).
void SampleSurfaceLight(const PathContext &context, PathState &state, LightSample &light);

// Transmission of the shadow segment from origin along direction over
// distance, leaving the path's current hit.
compute::float3 QueryShadowTransmission(const PathContext &context, PathState &state,
                                        const compute::float3 &origin, const compute::float3 &direction,
                                        float distance);

// Traces the shadow ray of a light sample with pdf > 0 (the caller tests):
// writes the sample's shadow transmission, sets its pdf to 0 when nothing
// arrives and otherwise multiplies its radiance by the transmission. The
// origin sits on the far side of the surface for a transmission or
// subsurface evaluation, and only lights behind the geometric normal get
// the shadow bias.
void ShadowStep(const PathContext &context, PathState &state, LightSample &light,
                const SurfaceEvaluation &evaluation);

// Records the light sample's contribution (the caller tests both pdfs > 0).
// pathWeighted: the evaluation already carries the path weights (the
// lobe-limited mode), so the throughputs are not applied again.
void RecordDirectLight(const PathContext &context, PathState &state, LightSample &light,
                       const SurfaceEvaluation &evaluation, bool pathWeighted);

} // namespace orvane
