/*
 * Settles the alpha flags of a path at a surface hit and tells the caller whether the path goes
 * on. Shadow mattes leave early; other hits are compared with the splat distance kept in the path
 * state, and a hit no farther than the splats zeroes the radiance that RecordCameraRaySplats would
 * add later.
 */
#include "Integrator/Internal/Kernels/Path/AlphaStep.h"

#include "Integrator/Internal/Kernels/Path/PathState.h"

namespace orvane {

using namespace compute;

StepOutcome AlphaStep(PathState &state, const LightSample &light, bool splats, const float3 &cameraPosition) {
    const auto depth = state.Depth();
    depth.set_alpha_determined();
    const uint flags = state.shaderGlobals.objectFlags;
    if ((flags & kHoldoutFlag) == 0u) depth.set_record_alpha(true);
    if ((flags & kShadowMatteFlag) > 0u) {
        const float3 &t = light.transmittance;
        if (dot(light.direction, state.shaderGlobals.normal) > 0.0f && t.x == 0.0f && t.y == 0.0f && t.z == 0.0f) {
            depth.set_record_alpha(true);
            if (splats && state.splatOut >= length(state.shaderGlobals.position - cameraPosition))
                state.splatRadiance = float3{0.0f};
        }
        return StepOutcome::EndPath;
    }
    if (splats) {
        if (state.splatOut < length(state.shaderGlobals.position - cameraPosition)) {
            depth.set_record_alpha(false);
            return StepOutcome::EndPath;
        }
        state.splatRadiance = float3{0.0f};
    }
    // Tested after the splat comparison, so a holdout still hides the splats behind it.
    if (!depth.record_alpha()) return StepOutcome::EndPath;
    return StepOutcome::Proceed;
}

} // namespace orvane
