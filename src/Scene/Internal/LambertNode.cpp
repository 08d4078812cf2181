/*
 * Builds the plan steps for a diffuse surface and, separately, for its opacity. FillClosure and
 * EvaluateOpacity each run the upstream nodes with a variable map and executed set of their own,
 * then emit one step that works per hit. The overload of EvaluateOpacity without a plan answers
 * from the stored inputs and links alone.
 */
#include "Scene/Internal/LambertNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/NodeRegistry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

using compute::clamp;

// ops: globals, diffuse weight, color
void FillStep(const uint32_t *ops, const PlanLane &l) {
    SurfaceClosure &c = l.Closure();
    const ShaderGlobals &sg = l.Globals(ops[0]);
    c.backFacing = sg.backFacing;
    c.normal = sg.normal;
    // Clamped before weighting: a weight above 1 brightens past white.
    float3 color = clamp(l.Read<float3>(ops[2]), 0.0f, 1.0f) * l.Read<float>(ops[1]);
    const float largest = std::max(std::max(color.x, color.y), color.z);
    // Splits brightness from hue. Color (0.8, 0.4, 0.2) at weight 0.5 becomes (0.4, 0.2, 0.1); its
    // largest channel 0.4 goes to the base weight and the base color is (1, 0.5, 0.25). Black
    // divides by 1 instead of 0 and stays black with weight 0.
    color = color / (largest > 0.0f ? largest : 1.0f);
    const float3 zero{};
    // emission and weight stay the caller's.
    c.baseColor = color;
    // The remaining members are written even where their lobe is off, so nothing left in the
    // closure from earlier use can reach the shading.
    c.subsurfaceColor = zero;
    c.specularColor = zero;
    c.transmissionColor = zero;
    // The middle component is the base weight; zeros on either side switch the specular and
    // subsurface lobes off.
    c.specularBaseSubsurface = float3{0.0f, largest, 0.0f};
    c.metalnessTransmissionSheen = zero;
    c.coat = 0.0f;
    c.diffuseRoughness = 0.0f;
    c.coatRoughness = 1.0f;
    c.specularRoughness = 1.0f;
    c.specularIOR = 1.5f;
    c.transmissionDepth = 0.0f;
    c.transmissionScatter = zero;
    c.extraRoughness = 0.0f;
    c.dispersion = 0.0f;
    c.solid = true;
    c.specularAnisotropy = 0.0f;
    c.specularRotation = 0.0f;
    c.subsurfaceRadius = zero;
    c.subsurfaceAnisotropy = 0.0f;
}

// ops: transmission color, out
void OpacityStep(const uint32_t *ops, const PlanLane &l) {
    // Works per channel: a transmission color of (0.25, 0, 2) is clamped to (0.25, 0, 1) and gives
    // the opacity (0.75, 1, 0).
    l.Store(ops[1], float3{1.0f, 1.0f, 1.0f} - clamp(l.Read<float3>(ops[0]), 0.0f, 1.0f));
}

const node_registry::AutoRegister lambertNodeRegistration{
    "lambert", [](const std::string &name) -> ShaderNode * { return new LambertNode(name); }};

} // namespace

LambertNode::LambertNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("color", float3{1.0f, 1.0f, 1.0f});
    AddInput("diffuse_weight", 1.0f);
    AddInput("transmission_color", float3{0.0f, 0.0f, 0.0f});
    AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &LambertNode::TypeToken() const {
    static const std::string token = "lambert";
    return token;
}

Var<uint> LambertNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Must precede the GetParam calls, which look up linked values in the variable map that this
    // run is given.
    Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> weight = GetParam<float>("diffuse_weight", plan, variables, label);
    const Var<float3> color = GetParam<float3>("color", plan, variables, label);
    plan.Emit<&FillStep>({sg, weight, color});
    // Unlinked, its inputs are the same at every hit, and the step reads
    // nothing else of the hit than the normal and the facing it copies.
    if (!weight.IsRegister() && !color.IsRegister()) plan.NoteFrameOnlyClosureStep();
    return plan.Constant<uint>(BSDF_STANDARD_SURFACE);
}

Var<float3> LambertNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    // Its own label keeps these upstream values apart from the closure's.
    const std::string label = "opac";
    // The parameter set limits the run to what feeds "transmission_color", so the opacity plan
    // doesn't also carry the nodes behind "color".
    Execute(ParamSet{"transmission_color"}, plan, sg, nodes, executed, variables, label);
    const Var<float3> see = GetParam<float3>("transmission_color", plan, variables, label);
    const Var<float3> out = plan.Temporary<float3>();
    plan.Emit<&OpacityStep>({see, out});
    return out;
}

bool LambertNode::EvaluateOpacity(const NodeMap &) const {
    // A linked value is unknown until the plan runs, so the answer has to be true. Unlinked, a
    // single channel of 0.1 is enough, and the default black gives false.
    if (InputLinks().count("transmission_color")) return true;
    const float4 &t = Inputs().at("transmission_color").vectorValue;
    return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) > 0.0f;
}

} // namespace orvane
