/*
 * Gives upstream nodes a uv computed from the hit position. Execute evaluates the transform inputs
 * with the caller's globals, copies the globals, emits ProjectStep to write the uv into the copy,
 * and then evaluates the upstream nodes with that copy. The order matters, because each stage
 * reads what an earlier one stored.
 */
#include "Scene/Internal/ProjectionNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>

namespace orvane {

namespace {

// ops: globals (read), projected globals (written), translation, rotation, scale
void ProjectStep(const uint32_t *ops, const PlanLane &l) {
    // Read from the caller's globals; the step changes nothing but uv in the copy.
    const float3 p = l.Globals(ops[0]).position;
    const float3 t = l.Read<float3>(ops[2]);
    const float4 r = l.Read<float4>(ops[3]);
    const float3 s = l.Read<float3>(ops[4]);
    const compute::float4x4 R = QuaternionToMatrix(r);
    // The upper 3 x 3 of T (R S) is R S: the translation is added after.
    const float3 q = float3{R[0][0], R[0][1], R[0][2]} * (s.x * p.x) + float3{R[1][0], R[1][1], R[1][2]} * (s.y * p.y) +
                     float3{R[2][0], R[2][1], R[2][2]} * (s.z * p.z) + t;
    // A q of (0.5, -3) clamps to (0.5, -1) and maps to (0.75, 0); negating u then stores (-0.75,
    // 0).
    const float2 c{std::clamp(q.x, -1.0f, 1.0f), std::clamp(q.y, -1.0f, 1.0f)};
    const float2 uv = c * 0.5f + float2{0.5f, 0.5f};
    l.MutableGlobals(ops[1]).uv = float2{uv.x * -1.0f, uv.y};
}

const node_registry::AutoRegister projectionNodeRegistration{
    "projection", [](const std::string &name) -> ShaderNode * { return new ProjectionNode(name); }};

} // namespace

// Each m[i] of the first three is the image of axis i. For q = (0, 0, 0.7071, 0.7071), a quarter
// turn about z, m[0] is about (0, 1, 0), so x turns into y.
compute::float4x4 QuaternionToMatrix(const float4 &q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    compute::float4x4 m{};
    m[0] = float4{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
    m[1] = float4{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f};
    m[2] = float4{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
    m[3] = float4{0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

ProjectionNode::ProjectionNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("translation", float3{0.0f, 0.0f, 0.0f});
    AddInput("rotation", float4{0.0f, 0.0f, 0.0f, 1.0f});
    AddInput("scale", float3{1.0f, 1.0f, 1.0f});
    AddInput("in", float3{0.0f, 0.0f, 0.0f});
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
}

const std::string &ProjectionNode::TypeToken() const {
    static const std::string token = "projection";
    return token;
}

void ProjectionNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                             VariableMap &variables, const std::string &label) const {
    // The transform's own inputs see the caller's globals.
    ExecutableNode::Execute(ParamSet{"translation", "rotation", "scale"}, plan, sg, nodes, executed, variables, label);
    const GlobalsRef projected = plan.CopyGlobals(sg);
    const Var<float3> t = GetParam<float3>("translation", plan, variables, label);
    const Var<float3> s = GetParam<float3>("scale", plan, variables, label);
    const Var<float4> r = GetParam<float4>("rotation", plan, variables, label);
    // Emitted ahead of the upstream nodes' steps, which would otherwise read the copied,
    // unprojected uv.
    plan.Emit<&ProjectStep>({sg, projected, t, r, s});
    ExecutableNode::Execute(plan, projected, nodes, executed, variables, label);
    Output(variables, plan, "out", label).Store(plan, GetParam<float3>("in", plan, variables, label));
}

} // namespace orvane
