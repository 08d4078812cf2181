#include "Integrator/Internal/Kernels/Path/AlphaStep.h"

#include "Integrator/Internal/Kernels/Path/PathState.h"

namespace orvane {

using namespace compute;

StepOutcome AlphaStep(PathState &state, const LightSample &light) {
    const auto depth = state.Depth();
    depth.set_alpha_determined();
    const uint flags = state.shaderGlobals.objectFlags;
    if ((flags & kHoldoutFlag) == 0u) depth.set_record_alpha(true);
    if ((flags & kShadowMatteFlag) > 0u) {
        const float3 &t = light.transmittance;
        if (dot(light.direction, state.shaderGlobals.normal) > 0.0f && t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
            depth.set_record_alpha(true);
        return StepOutcome::EndPath;
    }
    if (!depth.record_alpha()) return StepOutcome::EndPath;
    return StepOutcome::Proceed;
}

} // namespace orvane
