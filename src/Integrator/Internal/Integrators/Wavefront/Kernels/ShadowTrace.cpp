/*
 * Settles a waiting light sample in one of three ways once its shadow ray is traced. An ended path
 * is loaded, credited and finished; a live path in a scene with learning components is loaded,
 * credited and stored; any other live path has the light added straight to its record, which
 * spares the full load and store.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/ShadowTrace.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/DirectLighting.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

namespace orvane::wavefront {

using namespace compute;

void TraceShadowOf(const StageContext &stage, uint32_t p, const KernelCamera &camera) {
    WavefrontBuffers &buffers = *stage.buffers;
    const ShadowPayload &shadow = buffers.ShadowPayloads()[p];
    PathState &record = buffers.Paths()[p];
    const PathContext &context = *stage.path;
    const ShadowSegment &s = shadow.segment;
    const VisibilityTester &tester = *context.visibilityTester;
    // Traced before any LoadPath below, so a state loaded afterwards starts from the record's
    // sampler0 as the trace left it.
    const float3 transmission =
        context.config.motionBlur
            ? tester.Visibility(s.origin, s.direction, s.distance, shadow.depthData, shadow.inst, shadow.prim,
                                record.time, record.sampler0, context.rayTracer)
            : tester.Visibility(s.origin, s.direction, s.distance, shadow.depthData, shadow.inst, shadow.prim,
                                record.sampler0, context.rayTracer);
    // One positive channel is enough: a transmission of (0, 0.2, 0) arrives, (0, 0, 0) does not.
    const bool arrives = transmission.x > 0.0f || transmission.y > 0.0f || transmission.z > 0.0f;
    // The path ended at the hit that left the sample: its end waited for
    // this ray.
    if (!record.alive) {
        orvane::PathState state = LoadPath(stage, p);
        if (arrives) RecordDeferredLight(context, shadow, transmission, state);
        // Outside the test for arriving light: a blocked ray adds nothing, but the path still has
        // to be finished with the radiance it had.
        FinishPath(context, state, camera);
        return;
    }
    if (!arrives) return;
    // Components that learn from the light keep records of the path.
    if (stage.learnsFromLight) {
        orvane::PathState state = LoadPath(stage, p);
        RecordDeferredLight(context, shadow, transmission, state);
        StorePath(stage, p, state);
        return;
    }
    const float3 light = context.recorder.Record(record.weight, record.pixelIndex, shadow.diffuse * transmission,
                                                 shadow.specular * transmission, shadow.indirect, shadow.confidence,
                                                 shadow.diffuseCode, shadow.specularCode, shadow.lightGroup, false,
                                                 shadow.densityRatio);
    // Changes the record in place, so a state loaded before this point and stored after it would
    // overwrite the added light.
    for (int k = 0; k < 3; ++k) record.radiance[k] += light[k];
}

} // namespace orvane::wavefront
