#include "Scene/Internal/DisplacementNode.h"

#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

// ops: scale, height, out. The factor 16 is the scale at which downstream
// nodes expect the height.
void OutStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[2], lane.Read<float>(ops[1]) * lane.Read<float>(ops[0]) * 16.0f);
}

// ops: globals, global scale, scale, height, offset
void OffsetStep(const uint32_t *ops, const PlanLane &lane) {
    const float h = lane.Read<float>(ops[1]) * (lane.Read<float>(ops[2]) * lane.Read<float>(ops[3]));
    lane.Store(ops[4], h * lane.Globals(ops[0]).normal);
}

const node_registry::AutoRegister displacementNodeRegistration{
    "displacement", [](const std::string &name) -> ShaderNode * { return new DisplacementNode(name); }};

} // namespace

DisplacementNode::DisplacementNode(std::string name) : GeometryNode{std::move(name)} {
    AddInput("displacement", 0.0f);
    AddInput("scale", 1.0f);
    AddInput("auto_bump", 1);
    AddInput("global_scale", 1.0f);
    AddOutput("out", 0.0f);
}

const std::string &DisplacementNode::TypeToken() const {
    static const std::string token = "displacement";
    return token;
}

void DisplacementNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                               VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> scale = GetParam<float>("scale", plan, variables, label);
    const Var<float> height = GetParam<float>("displacement", plan, variables, label);
    plan.Emit<&OutStep>({scale, height, Output(variables, plan, "out", label).Publish<float>(plan)});
}

Var<float3> DisplacementNode::PositionOffset(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Only the upstream nodes: this node counts as run under the label, and
    // its own "out" is not needed for the offset.
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> globalScale = GetParam<float>("global_scale", plan, variables, label);
    const Var<float> scale = GetParam<float>("scale", plan, variables, label);
    const Var<float> height = GetParam<float>("displacement", plan, variables, label);
    const Var<float3> offset = plan.Temporary<float3>();
    plan.Emit<&OffsetStep>({sg, globalScale, scale, height, offset});
    return offset;
}

} // namespace orvane
