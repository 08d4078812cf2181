#include "Scene/Internal/LightNodes/LightGoboNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Onb.h"

#include <cmath>

namespace orvane {

namespace {

const node_registry::AutoRegister lightGoboNodeRegistration{
    "light_gobo", [](const std::string &name) -> ShaderNode * { return new LightGoboNode(name); }};

// ops: source globals, copied globals
void ProjectUv(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &g = lane.Globals(ops[0]);
    lane.MutableGlobals(ops[1]).uv = GoboCoordinates(g.geometricNormal, g.tangent, -g.rayDirection);
}

// ops: globals, out
void AxisCosine(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &g = lane.Globals(ops[0]);
    const float c = std::abs(compute::dot(g.tangent, -g.rayDirection));
    lane.Store(ops[1], float3{c, c, c});
}

} // namespace

float2 GoboCoordinates(const float3 &up, const float3 &dir, const float3 &w) noexcept {
    kernel_math::Onb frame;
    frame.Construct(up, dir);
    // "up" along "dir" leaves the hint no direction across the normal; any
    // frame around the normal then serves (instead of a NaN pattern).
    if (!(std::abs(compute::dot(frame.binormal, frame.binormal) - 1.0f) < 1e-3f)) frame.Construct(up);
    const float3 local = frame.GetTransform(w);
    return float2{local.x, local.y};
}

LightGoboNode::LightGoboNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("type", 0);
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", 1.0f);
}

const std::string &LightGoboNode::TypeToken() const {
    static const std::string token = "light_gobo";
    return token;
}

void LightGoboNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    // Only the upstream nodes see the projected uv; nodes downstream of the
    // gobo keep the incoming record.
    const GlobalsRef projected = plan.CopyGlobals(sg);
    plan.Emit<&ProjectUv>({sg, projected});
    ExecutableNode::Execute(plan, projected, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    if (InputLinks().count("in")) {
        out.Store(plan, GetParam<float3>("in", plan, variables, label));
        return;
    }
    plan.Emit<&AxisCosine>({sg, out.Publish<float3>(plan)});
}

} // namespace orvane
