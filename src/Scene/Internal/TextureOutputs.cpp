#include "Scene/Internal/TextureOutputs.h"

namespace orvane {

namespace {

// ops: colour, alpha, alphaOffset, out; immediate 4: luminance as alpha
void AlphaStep(const uint32_t *ops, const PlanLane &l) {
    const float offset = l.Read<float>(ops[2]);
    if (ops[4]) {
        const float3 c = l.Read<float3>(ops[0]);
        // 0.333333 as the texture nodes have always weighed the mean, not 1/3.
        l.Store(ops[3], (c.x + c.y + c.z) * 0.333333f + offset);
    } else {
        l.Store(ops[3], l.Read<float>(ops[1]) + offset);
    }
}

// ops: colour, x, y, z
void ComponentsStep(const uint32_t *ops, const PlanLane &l) {
    const float3 c = l.Read<float3>(ops[0]);
    l.Store(ops[1], c.x);
    l.Store(ops[2], c.y);
    l.Store(ops[3], c.z);
}

} // namespace

void PublishTextureOutputs(PlanBuilder &plan, Var<float3> colour, Var<float> alpha, Var<float> alphaOffset,
                           bool luminanceAlpha, ComputeVariable *a, ComputeVariable *x, ComputeVariable *y,
                           ComputeVariable *z) {
    if (a)
        plan.Emit<&AlphaStep>({colour, alpha, alphaOffset, a->Publish<float>(plan), luminanceAlpha ? 1u : 0u});
    if (x && y && z)
        plan.Emit<&ComponentsStep>({colour, x->Publish<float>(plan), y->Publish<float>(plan), z->Publish<float>(plan)});
}

} // namespace orvane
