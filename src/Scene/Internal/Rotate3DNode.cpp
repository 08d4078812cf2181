/*
 * Rotates a vector by expressing it in a frame whose third axis is the rotation axis, turning the
 * first two coordinates and transforming back. Execute resolves the inputs to slots and emits
 * RotateStep, which does all the arithmetic per lane, so linked axes and angles can differ from
 * lane to lane.
 */
#include "Scene/Internal/Rotate3DNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Onb.h"

#include <cmath>

namespace orvane {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// ops: in, axis, amount, out
void RotateStep(const uint32_t *ops, const PlanLane &l) {
    const float3 p = l.Read<float3>(ops[0]);
    // A zero axis normalizes to NaN, and so does every component of the result.
    const float3 n = compute::normalize(l.Read<float3>(ops[1]));
    // The angle arrives in degrees while std::cos and std::sin take radians: 180 becomes about
    // 3.14159.
    const float theta = l.Read<float>(ops[2]) * kRadiansPerDegree;
    Onb frame{};
    frame.Construct(n);
    const float3 local = frame.GetTransform(p);
    // A plane rotation that leaves local.z, the part along the axis, alone: at 90 degrees a local
    // (1, 0, 2) becomes (0, 1, 2). Which two perpendicular directions the frame picks does not
    // affect the result, as the same frame undoes the transform.
    const float c = std::cos(theta), s = std::sin(theta);
    l.Store(ops[3], frame.GetInverseTransform(float3{local.x * c - local.y * s, local.x * s + local.y * c, local.z}));
}

const node_registry::AutoRegister rotate3DNodeRegistration{
    "rotate3d", [](const std::string &name) -> ShaderNode * { return new Rotate3DNode(name); }};

} // namespace

Rotate3DNode::Rotate3DNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", float3{0.0f, 0.0f, 0.0f});
    AddInput("axis", float3{0.0f, 1.0f, 0.0f});
    AddInput("amount", 0.0f);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &Rotate3DNode::TypeToken() const {
    static const std::string token = "rotate3d";
    return token;
}

void Rotate3DNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                           VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> in = GetParam<float3>("in", plan, variables, label);
    const Var<float3> axis = GetParam<float3>("axis", plan, variables, label);
    const Var<float> amount = GetParam<float>("amount", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&RotateStep>({in, axis, amount, out.Publish<float3>(plan)});
}

} // namespace orvane
