/*
 * Turns a light's runtime type into a call on its shape's static functions, through
 * VisitLightShape. The sampling and evaluation calls serve the shapes not marked common, and the
 * photon calls serve both sorts.
 */
#include "Integrator/Internal/LightSampler/Lights/LightShapes.h"

namespace orvane {

void SampleUncommonShape(const LightTableEntry &entry, const LightShapeContext &context, LightSample &sample,
                         const ShaderGlobals &globals, const compute::float2 &u, SamplerState &sampler) {
    VisitLightShape(entry.type, [&](auto shape) {
        using Shape = decltype(shape);
        // For a common shape this compiles to nothing, so the sample comes back unchanged.
        if constexpr (!Shape::common) Shape::Sample(entry, context, sample, globals, u, sampler);
    });
}

void EvaluateUncommonShape(const LightTableEntry &entry, const LightShapeContext &context, LightEvaluation &eval,
                           const compute::float3 &o, const compute::float3 &w, float tMax) {
    VisitLightShape(entry.type, [&](auto shape) {
        using Shape = decltype(shape);
        if constexpr (!Shape::common) Shape::Evaluate(entry, context, eval, o, w, tMax);
    });
}

LightEmitter EmitEntryShape(const LightTableEntry &entry, const LightShapeContext &context, const compute::float2 &u) {
    return VisitLightShape(entry.type, [&](auto shape) {
        using Shape = decltype(shape);
        LightEmitter emitter = Shape::Emit(entry, context, u);
        // Set after Emit, overwriting what the shape stored there: a shape changes this factor by
        // declaring its own CausticMultiplier.
        emitter.multiplier = Shape::CausticMultiplier(entry.closure);
        return emitter;
    });
}

PhotonStart PhotonStartOf(uint32_t type) noexcept {
    return VisitLightShape(type, [](auto shape) { return decltype(shape)::photons; });
}

} // namespace orvane
