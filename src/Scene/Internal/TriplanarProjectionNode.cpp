#include "Scene/Internal/TriplanarProjectionNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// ops: globals (read), projected globals (written), scale; immediate 3: axis
void ProjectStep(const uint32_t *ops, const PlanLane &l) {
    const float3 p = l.Globals(ops[0]).position;
    const float3 s = l.Read<float3>(ops[2]);
    const float3 q = p * s;
    float2 &uv = l.MutableGlobals(ops[1]).uv;
    switch (ops[3]) {
        case 0: uv = float2{q.y, q.z}; break;
        case 1: uv = float2{q.z, q.x}; break;
        default: uv = float2{q.x, q.y}; break;
    }
}

// ops: globals, X, Y, Z, blend, out
void MixStep(const uint32_t *ops, const PlanLane &l) {
    const float3 x = l.Read<float3>(ops[1]), y = l.Read<float3>(ops[2]), z = l.Read<float3>(ops[3]);
    const float3 N = l.Globals(ops[0]).normal;
    const float3 n{std::abs(N.x), std::abs(N.y), std::abs(N.z)};
    // Strict comparisons: ties go to the later axis.
    const float3 hard = n.x > std::max(n.y, n.z) ? x : n.y > n.z ? y : z;
    const float blend = l.Read<float>(ops[4]);
    const float3 soft = TriplanarBlend(x, y, z, n);
    l.Store(ops[5], hard + blend * (soft - hard));
}

const node_registry::AutoRegister triplanarProjectionNodeRegistration{
    "triplanar_projection",
    [](const std::string &name) -> ShaderNode * { return new TriplanarProjectionNode(name); }};

} // namespace

float3 TriplanarBlend(const float3 &x, const float3 &y, const float3 &z, const float3 &n) {
    const float sum = (n.x + n.y) + n.z;
    // A zero normal has no orientation to weigh by: the three count alike
    // (instead of weights of 0/0 that would carry NaN into "out").
    const float3 w = sum > 0.0f ? n / sum : float3{1.0f / 3.0f};
    return (x * w.x + y * w.y) + z * w.z;
}

TriplanarProjectionNode::TriplanarProjectionNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("X", float3{1.0f, 1.0f, 1.0f});
    AddInput("Y", float3{1.0f, 1.0f, 1.0f});
    AddInput("Z", float3{1.0f, 1.0f, 1.0f});
    AddInput("blend", 0.0f);
    AddInput("scale", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float4{0.0f, 0.0f, 1.0f, 0.0f});
}

const std::string &TriplanarProjectionNode::TypeToken() const {
    static const std::string token = "triplanar_projection";
    return token;
}

void TriplanarProjectionNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                                      VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(ParamSet{"scale", "blend"}, plan, sg, nodes, executed, variables, label);
    const GlobalsRef projected = plan.CopyGlobals(sg);
    const Var<float3> scale = GetParam<float3>("scale", plan, variables, label);
    // The caller's label is part of each plane's: a caller that evaluates
    // this node more than once under labels of its own (a bump's shifted
    // evaluations) gets the upstream nodes recorded afresh for each, instead
    // of reading what the first evaluation published.
    const std::string axes[3] = {Id() + "_x_" + label, Id() + "_y_" + label, Id() + "_z_" + label};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        plan.Emit<&ProjectStep>({sg, projected, scale, axis});
        ExecutableNode::Execute(plan, projected, nodes, executed, variables, axes[axis]);
    }
    const Var<float3> x = GetParam<float3>("X", plan, variables, axes[0]);
    const Var<float3> y = GetParam<float3>(InputLinks().count("Y") ? "Y" : "X", plan, variables, axes[1]);
    const Var<float3> z = GetParam<float3>(InputLinks().count("Z") ? "Z" : "X", plan, variables, axes[2]);
    const Var<float> blend = GetParam<float>("blend", plan, variables, label);
    plan.Emit<&MixStep>({sg, x, y, z, blend, Output(variables, plan, "out", label).Publish<float3>(plan)});
}

} // namespace orvane
