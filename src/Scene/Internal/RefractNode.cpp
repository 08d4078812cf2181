/*
 * Adds one step to the plan that refracts a direction for each lane. Execute runs the base class
 * part, resolves the three inputs to operand slots and publishes the output slot; RefractStep
 * reads those slots later by position, so the operand list and the indices in the step have to
 * change together.
 */
#include "Scene/Internal/RefractNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/ShadingMath.h"

namespace orvane {

namespace {

// ops: in, normal, ior, out
void RefractStep(const uint32_t *ops, const PlanLane &l) {
    // w is the only result passed on. Under total internal reflection it holds the mirror
    // direction, and the graph gets no flag that tells the two cases apart.
    float3 w{0.0f};
    kernel_math::refract(w, l.Read<float3>(ops[0]), l.Read<float3>(ops[1]), l.Read<float>(ops[2]));
    l.Store(ops[3], w);
}

const node_registry::AutoRegister refractNodeRegistration{
    "refract", [](const std::string &name) -> ShaderNode * { return new RefractNode(name); }};

} // namespace

RefractNode::RefractNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{0.0f, 0.0f, 0.0f});
    AddInput("normal", float3{0.0f, 0.0f, 0.0f});
    AddInput("ior", 0.0f);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &RefractNode::TypeToken() const {
    static const std::string token = "refract";
    return token;
}

void RefractNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    const Var<float3> normal = GetParam<float3>("normal", plan, variables, label);
    const Var<float> ior = GetParam<float>("ior", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&RefractStep>({in, normal, ior, out.Publish<float3>(plan)});
}

} // namespace orvane
