#include "Scene/Internal/TransmissionOpacity.h"

#include <algorithm>
#include <cmath>

namespace orvane::transmission_opacity {

namespace {

using compute::clamp;

// Transmission lowers the opacity only after a rough bounce or for a
// visibility ray.
inline bool SeesThrough(const ShaderGlobals &sg) {
    return (sg.depthRecord.x & 255u) > 0 || sg.visibilityMask == kVisibilityRayKind;
}

// ops: opacity, out
void ClampStep(const uint32_t *ops, const PlanLane &l) { l.Store(ops[1], clamp(l.Read<float3>(ops[0]), 0.0f, 1.0f)); }

// ops: globals, opacity, transmission, metalness, color, out
void ThinStep(const uint32_t *ops, const PlanLane &l) {
    float3 out = l.Read<float3>(ops[1]);
    if (SeesThrough(l.Globals(ops[0]))) {
        const float w = l.Read<float>(ops[2]) * (1.0f - l.Read<float>(ops[3]));
        out = out - (w * l.Read<float3>(ops[4])) * out;
    }
    l.Store(ops[5], clamp(out, 0.0f, 1.0f));
}

// ops: globals, opacity, transmission, metalness, color, scatter, depth, out
void MediumStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    float3 out = l.Read<float3>(ops[1]);
    if (SeesThrough(sg)) {
        const float w = l.Read<float>(ops[2]) * (1.0f - l.Read<float>(ops[3]));
        const float depth = l.Read<float>(ops[6]);
        // A depth this small has no medium behind it.
        if (depth > 1e-5f) {
            // Entering, the ray passes freely; the medium's transmittance is
            // taken where it leaves, over the segment inside.
            if (sg.backFacing)
                out = MediumOpacity(out, w, l.Read<float3>(ops[4]), l.Read<float3>(ops[5]), depth, sg.hitDistance);
            else out = out - out;
        }
    }
    l.Store(ops[7], clamp(out, 0.0f, 1.0f));
}

} // namespace

ParamSet UpstreamInputs(bool transmissive, bool hasDepth) {
    ParamSet set;
    if (transmissive) {
        set.insert({"transmission", "transmission_color", "metalness"});
        if (hasDepth) set.insert({"transmission_depth", "transmission_scatter"});
    }
    return set;
}

float3 MediumOpacity(float3 out, float w, float3 c, float3 s, float depth, float distance) {
    using compute::exp;
    using compute::log;
    using compute::max;
    const float3 a = max(c * w, 1e-7f);
    float3 extinction = max(-log(a) / depth, 1e-7f);
    const float3 scattering = s / depth;
    float3 absorption = extinction - scattering;
    const float lowest = std::min(std::min(absorption.x, absorption.y), absorption.z);
    if (lowest < 0.0f) absorption = absorption - lowest;
    extinction = absorption + scattering;
    const float3 transmittance = exp(-distance * extinction);
    return out - transmittance * out;
}

Var<float3> Emit(PlanBuilder &plan, GlobalsRef sg, Var<float3> opacity, const Inputs *inputs, bool hasDepth) {
    const Var<float3> out = plan.Temporary<float3>();
    if (!inputs) plan.Emit<&ClampStep>({opacity, out});
    else if (!hasDepth)
        plan.Emit<&ThinStep>({sg, opacity, inputs->transmission, inputs->metalness, inputs->color, out});
    else
        plan.Emit<&MediumStep>({sg, opacity, inputs->transmission, inputs->metalness, inputs->color, inputs->scatter,
                                inputs->depth, out});
    return out;
}

} // namespace orvane::transmission_opacity
