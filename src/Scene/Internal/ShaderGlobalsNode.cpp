/*
 * Exposes the shading data of a hit to the graph and can also act as a purely emissive surface.
 * Execute picks one step by the stored type while building, and that step reads the shading
 * globals of its lane when the plan runs. FillClosure runs Execute as well, then emits a further
 * step that writes the emission into the lane's closure. The quantity steps share one operand
 * layout, with the output slot at index 2.
 */
#include "Scene/Internal/ShaderGlobalsNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/LightSample.h"
#include "Internal/NodeRegistry.h"

#include <cmath>

namespace orvane {

namespace {

using compute::abs;
using compute::cross;
using compute::dot;
using compute::normalize;

// Each quantity: ops globals, emission color (or time), out.
void UvStep(const uint32_t *ops, const PlanLane &f) {
    // Only the first two components of the colour scale the uv; the third has no effect here.
    const float3 c = f.Read<float3>(ops[1]);
    f.Store(ops[2], f.Globals(ops[0]).uv * float2{c.x, c.y});
}
void PositionStep(const uint32_t *ops, const PlanLane &f) {
    f.Store(ops[2], f.Globals(ops[0]).position * f.Read<float3>(ops[1]));
}
void RayDirectionStep(const uint32_t *ops, const PlanLane &f) {
    f.Store(ops[2], f.Globals(ops[0]).rayDirection * f.Read<float3>(ops[1]));
}
void NormalStep(const uint32_t *ops, const PlanLane &f) {
    f.Store(ops[2], f.Globals(ops[0]).normal * f.Read<float3>(ops[1]));
}
// ops: globals, color, out, time
void TimeStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[2], f.Read<float>(ops[3]) * f.Read<float3>(ops[1])); }
void FramesStep(const uint32_t *ops, const PlanLane &f) {
    // A render time of 2 with a white colour gives 48 in each channel.
    f.Store(ops[2], f.Read<float>(ops[3]) * 24.0f * f.Read<float3>(ops[1]));
}
// Without a light sample (before the integrator has sampled a light at this
// point) the output keeps its fresh value, zero.
void LightCosineStep(const uint32_t *ops, const PlanLane &f) {
    const ShaderGlobals &sg = f.Globals(ops[0]);
    if (!sg.lightSample) {
        f.Store(ops[2], float4{});
        return;
    }
    // The absolute value makes both sides of the surface count alike: a dot product of -0.5 gives
    // 0.5 times the colour.
    f.Store(ops[2], std::abs(dot(sg.normal, sg.lightSample->direction)) * f.Read<float3>(ops[1]));
}
void ObjectPositionStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[2], f.Globals(ops[0]).objectPosition); }
void TangentStep(const uint32_t *ops, const PlanLane &f) { f.Store(ops[2], f.Globals(ops[0]).tangent); }
// The binormal of the frame built from the shading normal and the tangent.
void BinormalStep(const uint32_t *ops, const PlanLane &f) {
    const ShaderGlobals &sg = f.Globals(ops[0]);
    // The operand order sets the sign: normal (0, 0, 1) and tangent (1, 0, 0) give (0, 1, 0), and
    // swapping them would give (0, -1, 0).
    f.Store(ops[2], normalize(cross(sg.normal, sg.tangent)));
}

// ops: emission, emission color
void EmissionClosureStep(const uint32_t *ops, const PlanLane &f) {
    // Writes the emission and zeroes the members listed below it. Members not named in this step
    // keep what the closure held before.
    SurfaceClosure &c = f.Closure();
    c.emission = f.Read<float>(ops[0]) * f.Read<float3>(ops[1]);
    c.baseColor = float3{};
    c.subsurfaceColor = float3{};
    c.specularColor = float3{};
    c.transmissionColor = float3{};
    c.coat = 0.0f;
    c.diffuseRoughness = 0.0f;
    c.coatRoughness = 0.0f;
    c.transmissionDepth = 0.0f;
    c.transmissionScatter = float3{};
    c.extraRoughness = 0.0f;
    c.dispersion = 0.0f;
    c.solid = false;
    c.specularAnisotropy = 0.0f;
    c.specularRotation = 0.0f;
    c.subsurfaceRadius = float3{};
    c.subsurfaceAnisotropy = 0.0f;
}

const node_registry::AutoRegister shaderGlobalsNodeRegistration{
    "shader_globals", [](const std::string &name) -> ShaderNode * { return new ShaderGlobalsNode(name); }};

} // namespace

ShaderGlobalsNode::ShaderGlobalsNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("emission", 0.0f);
    AddInput("emission_color", float3{1.0f, 1.0f, 1.0f});
    AddInput("type", 0);
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
}

const std::string &ShaderGlobalsNode::TypeToken() const {
    static const std::string token = "shader_globals";
    return token;
}

void ShaderGlobalsNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                                VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // The stored value alone decides; a link to "type" is not followed, since the step has to be
    // chosen before any lane runs.
    const int type = Inputs().at("type").intValue;
    const Var<float3> c = GetParam<float3>("emission_color", plan, variables, label);
    switch (type) {
    case 0:
        // Records on the plan that it reads the uv. The note belongs with the step that does the
        // reading, so a new step that uses the uv needs it too.
        plan.NoteReadsRecord(kRecordUV);
        plan.Emit<&UvStep>({sg, c, out.Publish<float2>(plan)});
        break;
    case 1: plan.Emit<&PositionStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 2: plan.Emit<&RayDirectionStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 4: plan.Emit<&NormalStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 6: {
        // The time is loaded before the step is emitted and appended after the output slot, which
        // keeps that slot at index 2 as in the other quantity steps.
        const Var<float> time = CreateAndLoad<float>(plan, plan.Settings().time);
        plan.Emit<&TimeStep>({sg, c, out.Publish<float3>(plan), time});
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
        // These four types behave identically here. The plan is told that it depends on a light
        // sample, and the step itself still copes with a lane that has none.
        plan.NoteReadsLightSample();
        plan.Emit<&LightCosineStep>({sg, c, out.Publish<float3>(plan)});
        break;
    // This and the next two types carry the colour only to fit the shared operand layout. Their
    // steps do not read it, so "emission_color" does not scale them.
    case 11: plan.Emit<&ObjectPositionStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 12: plan.Emit<&TangentStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 13: plan.Emit<&BinormalStep>({sg, c, out.Publish<float3>(plan)}); break;
    case 14: {
        const Var<float> time = CreateAndLoad<float>(plan, plan.Settings().time);
        plan.Emit<&FramesStep>({sg, c, out.Publish<float3>(plan), time});
        break;
    }
    default: break; // publishes nothing: "out" keeps its fresh value
    }
}

// Opaque everywhere, which agrees with the boolean overload returning false.
Var<float3> ShaderGlobalsNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const {
    return plan.Constant(float3{1.0f, 1.0f, 1.0f});
}

// Execute and both GetParam calls use the same local map and label, so the parameters are looked
// up among the variables of this one run. The returned constant is the same id that BSDFId
// reports.
Var<uint> ShaderGlobalsNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> emission = GetParam<float>("emission", plan, variables, label);
    const Var<float3> color = GetParam<float3>("emission_color", plan, variables, label);
    plan.Emit<&EmissionClosureStep>({emission, color});
    return plan.Constant<uint>(BSDF_STANDARD_SURFACE);
}

} // namespace orvane
