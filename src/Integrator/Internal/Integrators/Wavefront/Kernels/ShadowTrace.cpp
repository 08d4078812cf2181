#include "Integrator/Internal/Integrators/Wavefront/Kernels/ShadowTrace.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

namespace orvane::wavefront {

using namespace compute;

void ShadowTrace(const StageContext &stage, uint32_t t, const KernelCamera &) {
    WavefrontBuffers &buffers = *stage.buffers;
    if (t >= buffers.Counters()[kShadowCounter]) return;
    const uint32_t p = buffers.Queue(kShadowQueue)[t];
    const uint32_t count = buffers.Counters()[kShadowCounter];
    PrefetchPath(stage, buffers.Queue(kShadowQueue), count, t);
    if (t + kPrefetchDistance < count) {
        const char *ahead = reinterpret_cast<const char *>(
            buffers.ShadowPayloads() + buffers.Queue(kShadowQueue)[t + kPrefetchDistance]);
        for (size_t line = 0; line < sizeof(ShadowPayload); line += 64) __builtin_prefetch(ahead + line);
    }
    const ShadowPayload &shadow = buffers.ShadowPayloads()[p];
    PathState &state = buffers.Paths()[p];
    const PathContext &context = *stage.path;
    const ShadowSegment &s = shadow.segment;
    const VisibilityTester &tester = *context.visibilityTester;
    const float3 transmission =
        context.config.motionBlur
            ? tester.Visibility(s.origin, s.direction, s.distance, shadow.depthData, shadow.inst, shadow.prim,
                                state.time, state.sampler0, context.rayTracer)
            : tester.Visibility(s.origin, s.direction, s.distance, shadow.depthData, shadow.inst, shadow.prim,
                                state.sampler0, context.rayTracer);
    if (transmission.x <= 0.0f && transmission.y <= 0.0f && transmission.z <= 0.0f) return;
    context.recorder.Record(state.weight, state.pixelIndex, shadow.diffuse * transmission,
                            shadow.specular * transmission, shadow.indirect, shadow.confidence, shadow.diffuseCode,
                            shadow.specularCode, shadow.lightGroup, true);
}

} // namespace orvane::wavefront
