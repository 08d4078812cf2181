/*
 * Rotates a tangent-space normal into world space in two phases. While the plan is built, Execute
 * resolves the inputs to operands and emits one NormalMapStep; when the plan runs, that step reads
 * them back and leaves the arithmetic to TangentSpaceNormal. The operand order in Emit and the
 * indices used in NormalMapStep have to change together.
 */
#include "Scene/Internal/NormalMapNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/ShadingMath.h"

namespace orvane {

namespace {

// ops: globals, normal, intensity, out; immediate 4: decode
void NormalMapStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    l.Store(ops[3], TangentSpaceNormal(sg.normal, sg.tangent, sg.geometricNormal, sg.rayDirection,
                                       l.Read<float3>(ops[1]), l.Read<float>(ops[2]), ops[4] != 0, true));
}

const node_registry::AutoRegister normalMapNodeRegistration{
    "normal_map", [](const std::string &name) -> ShaderNode * { return new NormalMapNode(name); }};

} // namespace

float3 TangentSpaceNormal(const float3 &n, const float3 &t, const float3 &g, const float3 &i, float3 c,
                          float intensity, bool decode, bool normalizeResult) {
    kernel_math::Onb frame{};
    frame.Construct(n, t);
    // Maps 0..1 to -1..1, so the colour (0.5, 0.5, 1) becomes (0, 0, 1), the untilted normal. It
    // has to precede the intensity, which works on the signed vector.
    if (decode) c = c * 2.0f - 1.0f;
    ApplyNormalIntensity(c, intensity);
    // The frame's tangent points along -t: flipping x puts tangent-space x
    // along the surface tangent.
    float3 w = frame.GetInverseTransform(float3{-c.x, c.y, c.z});
    if (normalizeResult) w = compute::normalize(w);
    // Comes last because g and i are world-space vectors, so w must already be rotated out of the
    // tangent frame.
    return CorrectNormalBias(g, -i, w);
}

NormalMapNode::NormalMapNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("normal", float3{0.0f, 0.0f, 1.0f});
    AddInput("intensity", 1.0f);
    AddInput("color_to_signed", 1);
    AddOutput("out", float3{0.0f, 0.0f, 1.0f});
}

const std::string &NormalMapNode::TypeToken() const {
    static const std::string token = "normal_map";
    return token;
}

void NormalMapNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    const Var<float> intensity = GetParam<float>("intensity", plan, variables, label);
    const Var<float3> normal = GetParam<float3>("normal", plan, variables, label);
    const auto decode = Inputs().find("color_to_signed");
    // Exactly 1 decodes; 0, 2 or a missing input leaves the colour as it is.
    const bool d = decode != Inputs().end() && decode->second.intValue == 1;
    plan.Emit<&NormalMapStep>({sg, normal, intensity, out.Publish<float3>(plan), d ? 1u : 0u});
}

} // namespace orvane
