/*
 * Composites a fixed number of colour layers into one float3. Execute walks the layers in index
 * order while the plan is built and emits one step for each layer that takes part, with the blend
 * formula already chosen as a template instance. The steps share two registers, the result so far
 * and the opacity of the last composited layer, so their order in the plan decides the outcome.
 */
#include "Scene/Internal/CompositeNode.h"

#include "Internal/NodeRegistry.h"

#include <cmath>
#include <string>

namespace orvane {

namespace {

constexpr int kLayers = 8;

// One channel of blend mode Mode: the layer's colour c over the result r so
// far, with a the opacity of the previous composited layer.
template <int Mode>
inline float Blend(float c, float r, float a) {
    // Mode 5 returns c when neither factor is positive, so that -0.5 and -0.5 give -0.5 and not
    // the positive product 0.25.
    if constexpr (Mode == 1) return (c + r) * 0.5f;                                   // average
    else if constexpr (Mode == 2) return c + r;                                       // addition
    else if constexpr (Mode == 3) return c + r - 1.0f;                                // subtract
    else if constexpr (Mode == 5) return (c <= 0.0f && r <= 0.0f) ? c : c * r;        // multiply
    else if constexpr (Mode == 8) return c + r - c * r;                               // screen
    else if constexpr (Mode == 9) return c / (1.0f - r);                              // color dodge, unguarded
    else if constexpr (Mode == 14) return c > 0.5f ? 1.0f - 2.0f * (1.0f - c) * (1.0f - r) : 2.0f * r * c; // overlay
    else if constexpr (Mode == 15) return (1.0f - 2.0f * c) * r * r + 2.0f * r * c;  // soft light
    else if constexpr (Mode == 25) return c;                                          // overwrite
    else return r + c * (1.0f - a);                                                   // normal
}

// ops: result register, previous opacity register, opacity, colour
template <int Mode>
void LayerStep(const uint32_t *ops, const PlanLane &l) {
    // Registers 0 and 1 are both read and overwritten by this step, so all reads come before the
    // stores.
    const float3 r = l.Read<float3>(ops[0]);
    const float a = l.Read<float>(ops[1]);
    const float op = l.Read<float>(ops[2]);
    const float3 c = l.Read<float3>(ops[3]);
    const float3 blended{Blend<Mode>(c.x, r.x, a), Blend<Mode>(c.y, r.y, a), Blend<Mode>(c.z, r.z, a)};
    // Opacity moves the result from r towards the blended colour: in mode 2 with r = 0.2, c = 0.5
    // and op = 0.5, blended is 0.7 and 0.45 is stored.
    l.Store(ops[0], r + op * (blended - r));
    l.Store(ops[1], op);
}

// Turns the stored mode number into a template instance, so lanes do not branch on the mode. A new
// formula needs an entry both in Blend and here; a number without a case falls back to the normal
// blend.
StepFunction LayerStepOf(int mode) {
    switch (mode) {
    case 1: return &PlanBuilder::ForLanes<&LayerStep<1>>;
    case 2: return &PlanBuilder::ForLanes<&LayerStep<2>>;
    case 3: return &PlanBuilder::ForLanes<&LayerStep<3>>;
    case 5: return &PlanBuilder::ForLanes<&LayerStep<5>>;
    case 8: return &PlanBuilder::ForLanes<&LayerStep<8>>;
    case 9: return &PlanBuilder::ForLanes<&LayerStep<9>>;
    case 14: return &PlanBuilder::ForLanes<&LayerStep<14>>;
    case 15: return &PlanBuilder::ForLanes<&LayerStep<15>>;
    case 25: return &PlanBuilder::ForLanes<&LayerStep<25>>;
    default: return &PlanBuilder::ForLanes<&LayerStep<0>>;
    }
}

const node_registry::AutoRegister compositeNodeRegistration{
    "composite_value", [](const std::string &name) -> ShaderNode * { return new CompositeNode(name); }};

} // namespace

// The stored layers start white, so a node with nothing set composites all of them. After the
// first one, at opacity 1, the normal blend adds c * (1 - 1) = 0, and the later layers change
// nothing.
CompositeNode::CompositeNode(std::string name) : ExecutableNode{std::move(name)} {
    for (int i = 0; i < kLayers; ++i) {
        const std::string n = std::to_string(i);
        AddInput("layer_" + n, float3{1.0f, 1.0f, 1.0f});
        AddInput("mask_" + n, 0.0f);
        AddInput("mode_" + n, 0);
        AddInput("opacity_" + n, 1.0f);
    }
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &CompositeNode::TypeToken() const {
    static const std::string token = "composite_value";
    return token;
}

void CompositeNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Created once, outside the loop, because they carry state from one layer's step to the next.
    const Var<float3> result = plan.New<float3>();
    const Var<float> previousOpacity = plan.New<float>();
    for (int i = 0; i < kLayers; ++i) {
        const std::string n = std::to_string(i);
        const std::string layer = "layer_" + n;
        // The stored mode is used even if the input is linked, since the step must be chosen
        // before any lane runs.
        const int mode = Inputs().at("mode_" + n).intValue;
        // Black layers that nothing drives are left out entirely (their
        // opacity not even read); a NaN colour takes part. The length is
        // taken in single precision, so tiny components count as black.
        const float4 &c = Inputs().at(layer).vectorValue;
        const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // NaN > 0 is false, so without the isnan test a NaN colour would be skipped as black. A
        // skipped layer also leaves previousOpacity as the layer before it set it.
        if (!InputLinks().count(layer) && !(length > 0.0f) && !std::isnan(length)) continue;
        const Var<float> opacity = GetParam<float>("opacity_" + n, plan, variables, label);
        const Var<float3> color = GetParam<float3>(layer, plan, variables, label);
        plan.Emit(LayerStepOf(mode), {result, previousOpacity, opacity, color});
    }
    Output(variables, plan, "out", label).Store(plan, result);
}

} // namespace orvane
