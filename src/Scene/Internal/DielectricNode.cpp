/*
 * Describes a dielectric surface to the renderer in two separate passes, closure and opacity.
 * FillClosure evaluates the upstream nodes, emits a step that writes the lane's closure in place,
 * and returns the BSDF's id as a plan constant. Opacity has a planned value and a build-time test
 * that tells whether the surface can be less than opaque. Each planned pass starts with its own
 * variables and executed set, so neither relies on the other having run.
 */
#include "Scene/Internal/DielectricNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/NodeRegistry.h"

namespace orvane {

namespace {

using compute::clamp;

// ops: globals, linked normal (1) or not (0), normal, tint, ior, roughness
void FillStep(const uint32_t *ops, const PlanLane &l) {
    SurfaceClosure &c = l.Closure();
    const ShaderGlobals &sg = l.Globals(ops[0]);
    c.backFacing = sg.backFacing;
    // ops[1] is a literal flag, not a register. When it is 0, ops[2] is a placeholder and must not
    // be read.
    c.normal = ops[1] ? l.Read<float3>(ops[2]) : sg.normal;
    c.specularIOR = l.Read<float>(ops[4]);
    c.specularRoughness = l.Read<float2>(ops[5]).x;
    // The tint is limited per channel, so 1.4 reflects as 1; the index of refraction and the
    // roughness are taken as they come.
    c.reflectionColor = clamp(l.Read<float3>(ops[3]), 0.0f, 1.0f);
    // weight, transmissionIOR and mediumScatter stay the caller's.
    const float3 zero{};
    // The closure is written in place, so a field without an assignment here keeps its earlier
    // value. A field added to SurfaceClosure needs a line here if it must be reset.
    c.baseColor = zero;
    c.diffuseRoughness = 0.0f;
    c.specularColor = zero;
    c.transmissionScatter = zero;
    c.metalnessTransmissionSheen = zero;
    c.specularBaseSubsurface = zero;
    c.coat = 0.0f;
    c.coatRoughness = 0.0f;
    c.specularSchlick = false;
    c.specularAnisotropy = 0.0f;
    c.specularRotation = 0.0f;
    c.transmissionColor = zero;
    c.extraRoughness = 0.0f;
    c.transmissionDepth = 0.0f;
    c.dispersion = 0.0f;
    c.solid = true;
    c.subsurfaceColor = zero;
    c.subsurfaceRadius = zero;
    c.subsurfaceAnisotropy = 0.0f;
    c.sheenColor = zero;
    c.sheenRoughness = 0.0f;
    c.emission = zero;
}

// ops: opacity, out
void OpacityStep(const uint32_t *ops, const PlanLane &l) { l.Store(ops[1], clamp(l.Read<float3>(ops[0]), 0.0f, 1.0f)); }

const node_registry::AutoRegister dielectricNodeRegistration{
    "dielectric", [](const std::string &name) -> ShaderNode * { return new DielectricNode(name); }};

} // namespace

// The stored normal is not used: without a link FillStep takes the normal from the shader globals.
DielectricNode::DielectricNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("normal", float3{0.0f, 0.0f, 1.0f});
    AddInput("tint", float3{1.0f, 1.0f, 1.0f});
    AddInput("ior", 1.5f);
    AddInput("roughness", float2{0.2f, 0.2f});
    AddInput("opacity", float3{1.0f, 1.0f, 1.0f});
    AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &DielectricNode::TypeToken() const {
    static const std::string token = "dielectric";
    return token;
}

Var<uint> DielectricNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    const bool linkedNormal = InputLinks().count("normal") != 0;
    const uint32_t normal = linkedNormal ? GetParam<float3>("normal", plan, variables, label).operand : 0u;
    const Var<float3> tint = GetParam<float3>("tint", plan, variables, label);
    const Var<float> ior = GetParam<float>("ior", plan, variables, label);
    const Var<float2> roughness = GetParam<float2>("roughness", plan, variables, label);
    plan.Emit<&FillStep>({sg, linkedNormal ? 1u : 0u, normal, tint, ior, roughness});
    return plan.Constant<uint>(BSDF_MULTISCATTER_DIELECTRIC);
}

Var<float3> DielectricNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "opac";
    // Naming just "opacity" keeps the nodes behind the other inputs out of this pass. Without a
    // link there is nothing to run, and GetParam supplies the stored value.
    if (InputLinks().count("opacity")) Execute(ParamSet{"opacity"}, plan, sg, nodes, executed, variables, label);
    const Var<float3> opacity = GetParam<float3>("opacity", plan, variables, label);
    const Var<float3> out = plan.Temporary<float3>();
    plan.Emit<&OpacityStep>({opacity, out});
    return out;
}

// A linked opacity is unknown while building, so it counts as possibly transparent. A stored (1,
// 1, 0.5) gives true; (1, 1, 2) gives false, in line with OpacityStep, which clamps the 2 to 1.
bool DielectricNode::EvaluateOpacity(const NodeMap &) const {
    if (InputLinks().count("opacity")) return true;
    const float4 &o = Inputs().at("opacity").vectorValue;
    return o.x < 1.0f || o.y < 1.0f || o.z < 1.0f;
}

} // namespace orvane
