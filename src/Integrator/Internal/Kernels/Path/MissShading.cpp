#include "Integrator/Internal/Kernels/Path/MissShading.h"

#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/ScatteredLight.h"

namespace orvane {

using namespace compute;

namespace {

// Length of a segment that leaves the scene.
constexpr float kEscapeLength = 1e13f;

} // namespace

void ShadeMiss(const PathContext &context, PathState &state) {
    if (!(state.lastPdf > 0.0f)) return;
    // A camera ray that met splats on its way out shows them over the
    // background, the pixel left transparent, as over a surface behind them.
    if (context.splats && !state.Depth().alpha_determined() && SplatsHideTheMiss(state)) return;
    const float3 le = AddSegmentLight(context, state, kEscapeLength);
    if (context.config.denoise && !state.Depth().indirect())
        context.recorder.Accessor().AddValue(context.aovSlots.albedo, state.pixelIndex, le * state.weight,
                                             state.weight);
}

void WriteBackground(const PathContext &context, PathState &state) {
    if (!context.aovSlots.background) return;
    const ScatterPathWeights unweighted{};
    const float3 bg = AccumulateScatteredLight(context, state.shaderGlobals, state.ray.origin, state.ray.direction,
                                               kEscapeLength, unweighted, state.weight, state.pixelIndex, true,
                                               false);
    context.recorder.Accessor().AddValue(context.aovSlots.background, state.pixelIndex, bg * state.weight,
                                         state.weight);
}

} // namespace orvane
