/*
 * Turns the shading record of a path's first hit into weighted sums in the feature AOVs.
 * WriteFirstHitAOVs derives one film position per sample, and its local helper chooses between
 * that position and the pixel index for each slot. ClosureAlbedo supplies the one value that needs
 * real arithmetic.
 */
#include "Integrator/Internal/Kernels/Film/FirstHitAOVs.h"

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Scene/Camera.h"

#include <cmath>

namespace orvane {

using namespace compute;

float3 ClosureAlbedo(const SurfaceClosure &closure, const float3 &viewDirection, const float3 &normal) {
    // Unit vectors keep c within [0, 1], and the absolute value treats both sides of the surface
    // alike. A cosine of 0.5 gives a factor of 0.5^5 = 0.03125.
    const float c = 1.0f - std::abs(dot(viewDirection, normal));
    const float fresnel = c * c * c * c * c;
    const SpecularClosure s = closure.Specular();
    return closure.emission + closure.baseColor + closure.subsurfaceColor + closure.transmissionColor +
           s.color * s.lobeWeightsB + s.tint * s.lobeWeightsA * fresnel;
}

void WriteFirstHitAOVs(const PathContext &context, const PathState &state, const SurfaceClosure &closure,
                       const KernelCamera &camera) {
    const AOVAccessor &aovs = context.recorder.Accessor();
    const PathAOVSlots &slots = context.aovSlots;
    const ShaderGlobals &sg = state.shaderGlobals;
    const float w = state.weight;
    // Normalized film position, with the filter offset counted in half pixels: x = 10 with offset
    // 0.5 at width 100 gives (10.5 + 0.25) / 100 = 0.1075.
    const float2 film = (float2{static_cast<float>(state.pixel.x) + 0.5f, static_cast<float>(state.pixel.y) + 0.5f} +
                         0.5f * state.filterOffset) /
                        float2{static_cast<float>(state.resolution.x), static_cast<float>(state.resolution.y)};
    // An absent slot returns here, so the calls below need no check of their own; albedo tests its
    // slot first only to skip computing the value.
    auto add = [&](const PathAOVSlots::Feature &f, const float3 &value) {
        if (!f.slot) return;
        if (f.custom) aovs.AddValue(f.slot, film, value * w, w);
        else aovs.AddValue(f.slot, state.pixelIndex, value * w, w);
    };
    add(slots.depth, float3{length(sg.position - camera.position[0])});
    if (slots.albedoFeature.slot) add(slots.albedoFeature, ClosureAlbedo(closure, sg.rayDirection, sg.normal));
    add(slots.tangent, sg.tangent);
    add(slots.uv, float3{sg.uv.x, sg.uv.y, 0.0f});
    add(slots.bary, float3{sg.barycentrics.x, sg.barycentrics.y, 0.0f});
    add(slots.rayDir, state.ray.direction);
    add(slots.facing, sg.backFacing ? float3{1.0f, 0.0f, 0.0f} : float3{0.0f, 1.0f, 0.0f});
    add(slots.p, sg.position);
    add(slots.roughness, float3{closure.specularRoughness});
    add(slots.normal, closure.normal);
}

} // namespace orvane
