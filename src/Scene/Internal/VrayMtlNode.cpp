/*
 * Translates a glossiness-based layered material into the renderer's surface and transmission
 * closures and its shadow opacity. While a plan is built, links and stored values decide which
 * options apply; upstream nodes are then recorded, their results gathered as operands, and a step
 * emitted that does the arithmetic per hit. Closure, opacity and transmission are built
 * separately, with their own variables and executed set, so none relies on another having run
 * first. The tests for transmission and roughness are shared between them, which keeps their
 * answers consistent for one material.
 */
#include "Scene/Internal/VrayMtlNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/TransmissionClosure.h"
#include "Internal/NodeRegistry.h"
#include "Scene/Internal/IgnoredInputs.h"
#include "Scene/Internal/TransmissionOpacity.h"

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

// Below this a refraction IOR counts as unset (the reflection IOR is used),
// and a color-driven weight as zero (the color is left as it is).
constexpr float kUnset = 1e-5f;

// Build-time choices of the closure step.
enum ClosureFlag : uint32_t {
    kLinkedBump = 1,
    kUseRoughness = 2,
    kColorDrivenTransmission = 4,
    kColorDrivenSheen = 8,
};

// Operands of the closure step, in the order the inputs are read.
enum ClosureOperand : uint32_t {
    kGlobals,
    kFlags, // immediate ClosureFlag bits
    kEmissionColor,
    kEmission,
    kBump,
    kDiffuseColor,
    kDiffuseRoughness,
    kReflectionColor,
    kReflection,
    kMetalness,
    kFresnelIOR,
    kReflectionGlossiness,
    kSpecularAnisotropy,
    kSpecularRotation,
    kTransmission,
    kSheen,
    kDiffuse,
    kSubsurface,
    kFresnelSwitch, // constant (F, 0, 0)
    kCoat,
    kCoatRoughness,
    kTransmissionColor,
    kTransmissionGlossiness,
    kTransmissionDepth,
    kTransmissionIOR,
    kMediumScatter,
    kSubsurfaceColor,
    kSubsurfaceRadius,
    kSubsurfaceScale,
    kSubsurfaceAnisotropy,
    kSheenColor,
    kSheenRoughness,
    kTransmissionScatter,
    kClosureOperands
};

// An input of 0.2 becomes roughness 0.8, or stays 0.2 when the material is set to give roughness
// directly.
inline float Roughness(float glossiness, bool useRoughness) { return useRoughness ? glossiness : 1.0f - glossiness; }

// A color that carries its layer's weight: the weight is its largest
// channel, and the color keeps only its hue.
inline void DriveWeight(float3 &color, float &weight) {
    weight = std::max(std::max(color.x, color.y), color.z);
    if (weight > kUnset) color = color / weight;
}

// The closure members this node owns; weight and the members it does not
// name keep what the caller put there.
void FillStep(const uint32_t *ops, const PlanLane &l) {
    SurfaceClosure &c = l.Closure();
    const ShaderGlobals &sg = l.Globals(ops[kGlobals]);
    const uint32_t flags = ops[kFlags];
    const bool useRoughness = (flags & kUseRoughness) != 0;
    c.emission = l.Read<float>(ops[kEmission]) * l.Read<float3>(ops[kEmissionColor]);
    c.backFacing = sg.backFacing;
    // The bump operand is filled in only for a linked bump, so it must not be read without the
    // flag; otherwise the hit's own normal is used.
    c.normal = (flags & kLinkedBump) ? l.Read<float3>(ops[kBump]) : sg.normal;
    c.baseColor = l.Read<float3>(ops[kDiffuseColor]);
    c.diffuseRoughness = l.Read<float>(ops[kDiffuseRoughness]);
    const float reflection = l.Read<float>(ops[kReflection]);
    const float fresnelIOR = l.Read<float>(ops[kFresnelIOR]);
    c.specularColor = l.Read<float3>(ops[kReflectionColor]);
    c.specularRoughness = Roughness(l.Read<float>(ops[kReflectionGlossiness]), useRoughness);
    c.specularIOR = fresnelIOR;
    c.specularAnisotropy = l.Read<float>(ops[kSpecularAnisotropy]);
    c.specularRotation = l.Read<float>(ops[kSpecularRotation]);
    // Metalness, transmission and sheen stay in a local until the end, because a color-driven
    // layer replaces its weight in y or z further down.
    float3 mts{l.Read<float>(ops[kMetalness]), l.Read<float>(ops[kTransmission]), l.Read<float>(ops[kSheen])};
    c.specularBaseSubsurface = float3{reflection, l.Read<float>(ops[kDiffuse]), l.Read<float>(ops[kSubsurface])};
    c.reflectionColor = l.Read<float3>(ops[kFresnelSwitch]);
    c.coat = l.Read<float>(ops[kCoat]);
    c.coatRoughness = l.Read<float>(ops[kCoatRoughness]);
    float3 transmissionColor = l.Read<float3>(ops[kTransmissionColor]);
    c.extraRoughness = Roughness(l.Read<float>(ops[kTransmissionGlossiness]), useRoughness);
    c.transmissionDepth = l.Read<float>(ops[kTransmissionDepth]);
    const float transmissionIOR = l.Read<float>(ops[kTransmissionIOR]);
    // With the defaults, 0 for the refraction and 1.5 for the reflection, the refraction uses 1.5.
    c.transmissionIOR = transmissionIOR < kUnset ? fresnelIOR : transmissionIOR;
    c.mediumScatter = l.Read<float3>(ops[kMediumScatter]);
    c.solid = true;
    // Has to come before the color is stored, since it rescales the color as well as setting the
    // weight.
    if (flags & kColorDrivenTransmission) DriveWeight(transmissionColor, mts.y);
    c.transmissionColor = transmissionColor;
    c.subsurfaceColor = l.Read<float3>(ops[kSubsurfaceColor]);
    // The scale multiplies the radius of each channel: radius (1, 0.5, 0.2) with scale 2 gives (2,
    // 1, 0.4).
    c.subsurfaceRadius = l.Read<float3>(ops[kSubsurfaceRadius]) * l.Read<float>(ops[kSubsurfaceScale]);
    c.subsurfaceAnisotropy = l.Read<float>(ops[kSubsurfaceAnisotropy]);
    float3 sheenColor = l.Read<float3>(ops[kSheenColor]);
    c.sheenRoughness = l.Read<float>(ops[kSheenRoughness]);
    if (flags & kColorDrivenSheen) DriveWeight(sheenColor, mts.z);
    c.sheenColor = sheenColor;
    // Stored after both color-driven adjustments, so the closure receives the final weights.
    c.metalnessTransmissionSheen = mts;
    c.transmissionScatter = l.Read<float3>(ops[kTransmissionScatter]);
}

// ops: opacity, multiplier, out
void OpacityStep(const uint32_t *ops, const PlanLane &l) {
    // The product is not clamped here. Opacity 0.8 with multiplier 2 gives 1.6, and the steps
    // emitted after this one reduce it by the transmission before they clamp it.
    const float o = l.Read<float>(ops[0]) * l.Read<float>(ops[1]);
    l.Store(ops[2], float3{o, o, o});
}

// ops: use roughness (immediate), fresnel IOR, transmission IOR, depth,
// color, reflection glossiness, scatter
void TransmissionStep(const uint32_t *ops, const PlanLane &l) {
    TransmissionClosure &t = l.Transmission();
    const float transmissionIOR = l.Read<float>(ops[2]);
    t.transmissionColor = l.Read<float3>(ops[4]);
    // The reflection glossiness, not the refraction's, as the BSDF expects.
    t.roughness = Roughness(l.Read<float>(ops[5]), ops[0] != 0);
    t.transmissionDepth = l.Read<float>(ops[3]);
    t.mediumScatter = l.Read<float3>(ops[6]);
    // The same fallback as in FillStep, so that both closures of a hit carry the same refraction
    // IOR.
    t.transmissionIOR = transmissionIOR < kUnset ? l.Read<float>(ops[1]) : transmissionIOR;
}

// The name given here is the same string TypeToken returns; the two have to be changed together.
const node_registry::AutoRegister vrayMtlNodeRegistration{
    "vray_mat", [](const std::string &name) -> ShaderNode * { return new VrayMtlNode(name); }};

} // namespace

// The type of a default matters: the two integer switches are later read through intValue, and the
// other numeric inputs through float or float3 accessors. A new input needs a default here before
// it is looked up with at(), which throws for a name that is not in the map.
VrayMtlNode::VrayMtlNode(std::string name) : BSDFNode{std::move(name)} {
    const float3 grey{0.811f, 0.811f, 0.811f};
    const float3 black{0.0f, 0.0f, 0.0f};
    AddInput("bump", float3{0.0f, 0.0f, 1.0f});
    AddInput("diffuse", 1.0f);
    AddInput("diffuse_color", float3{0.768f, 0.768f, 0.768f});
    AddInput("diffuse_roughness", 0.0f);
    AddInput("metalness", 0.0f);
    AddInput("reflection", 1.0f);
    AddInput("reflection_color", black);
    AddInput("fresnel_reflections", 1);
    AddInput("use_roughness", 0);
    AddInput("reflection_glossiness", 0.2f);
    AddInput("fresnel_IOR", 1.5f);
    AddInput("specular_anisotropy", 0.0f);
    AddInput("specular_rotation", 0.0f);
    AddInput("transmission", 0.0f);
    AddInput("transmission_color", black);
    AddInput("transmission_glossiness", 1.0f);
    AddInput("transmission_depth", 0.0f);
    AddInput("transmission_ior", 0.0f);
    AddInput("transmission_scatter", black);
    AddInput("subsurface", 0.0f);
    AddInput("subsurface_color", grey);
    AddInput("subsurface_radius", grey);
    AddInput("subsurface_scale", 1.0f);
    AddInput("subsurface_anisotropy", 0.0f);
    AddInput("sheen", 0.0f);
    AddInput("sheen_color", grey);
    AddInput("sheen_roughness", 0.3f);
    AddInput("coat", 0.0f);
    AddInput("coat_color", grey);
    AddInput("coat_roughness", 0.1f);
    AddInput("coat_IOR", 1.5f);
    AddInput("coat_anisotropy", 0.0f);
    AddInput("coat_rotation", 0.0f);
    AddInput("coat_normal", black);
    AddInput("thin_film_IOR", 1.5f);
    AddInput("thin_film_thickness", 0.0f);
    AddInput("opacity", 1.0f);
    AddInput("opacity_multiplier", 1.0f);
    AddInput("emission", 0.0f);
    AddInput("emission_color", grey);
    AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
    // Taken after the AddInput calls, so the node handed over already has its inputs. FillClosure
    // reports the stored result.
    ignoredInputs = IgnoredSurfaceInputs(*this);
}

const std::string &VrayMtlNode::TypeToken() const {
    static const std::string token = "vray_mat";
    return token;
}

// A link counts whatever it may deliver, because its value is unknown while the plan is built. A
// linked color counts too, since it can drive the weight; a constant color with weight 0 does not.
bool VrayMtlNode::HasTransmission() const {
    return InputLinks().count("transmission") || InputLinks().count("transmission_color") ||
           Inputs().at("transmission").floatValue > 0.0f;
}

// Decides between the thin and the medium form of the shadow opacity. A linked depth takes the
// medium form even if it turns out to be 0 at a hit.
bool VrayMtlNode::HasDepth() const {
    return InputLinks().count("transmission_depth") || Inputs().at("transmission_depth").floatValue > 0.0f;
}

// Read from the stored value while the plan is built, so the choice is fixed for all hits of that
// plan.
bool VrayMtlNode::UsesRoughness() const { return Inputs().at("use_roughness").intValue != 0; }

// True for a linked color whose weight is neither linked nor set. With sheen_color linked and
// sheen at 0 the color supplies the weight; with sheen at 0.5 that value stands and the color is
// used as it is.
bool VrayMtlNode::ColorDrivesWeight(const char *color, const char *weight) const {
    return InputLinks().count(color) && !InputLinks().count(weight) && Inputs().at(weight).floatValue == 0.0f;
}

Var<uint> VrayMtlNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Records the upstream nodes before the parameters are fetched, so that linked inputs find
    // their published values. The parameters must be read with the same label and variables.
    Execute(plan, sg, nodes, executed, variables, label);
    // Both helpers return the operand as the plain uint32_t that the array holds; the float and
    // float3 forms must match the type FillStep reads at that position.
    auto f = [&](const char *input) -> uint32_t { return GetParam<float>(input, plan, variables, label); };
    auto f3 = [&](const char *input) -> uint32_t { return GetParam<float3>(input, plan, variables, label); };

    const bool linkedBump = InputLinks().count("bump") != 0;
    uint32_t flags = 0;
    if (linkedBump) flags |= kLinkedBump;
    if (UsesRoughness()) flags |= kUseRoughness;
    if (ColorDrivesWeight("transmission_color", "transmission")) flags |= kColorDrivenTransmission;
    if (ColorDrivesWeight("sheen_color", "sheen")) flags |= kColorDrivenSheen;

    // Zero-filled, so the bump operand has a defined value even when no bump is linked and
    // FillStep ignores it.
    std::vector<uint32_t> ops(kClosureOperands, 0);
    ops[kGlobals] = sg;
    ops[kFlags] = flags;
    ops[kEmissionColor] = f3("emission_color");
    ops[kEmission] = f("emission");
    if (linkedBump) ops[kBump] = f3("bump");
    ops[kDiffuseColor] = f3("diffuse_color");
    ops[kDiffuseRoughness] = f("diffuse_roughness");
    ops[kReflectionColor] = f3("reflection_color");
    ops[kReflection] = f("reflection");
    ops[kMetalness] = f("metalness");
    ops[kFresnelIOR] = f("fresnel_IOR");
    ops[kReflectionGlossiness] = f("reflection_glossiness");
    ops[kSpecularAnisotropy] = f("specular_anisotropy");
    ops[kSpecularRotation] = f("specular_rotation");
    ops[kTransmission] = f("transmission");
    ops[kSheen] = f("sheen");
    ops[kDiffuse] = f("diffuse");
    ops[kSubsurface] = f("subsurface");
    // The BSDF reads the Fresnel switch from x of reflectionColor.
    ops[kFresnelSwitch] =
        plan.Constant(float3{static_cast<float>(Inputs().at("fresnel_reflections").intValue), 0.0f, 0.0f});
    ops[kCoat] = f("coat");
    ops[kCoatRoughness] = f("coat_roughness");
    ops[kTransmissionColor] = f3("transmission_color");
    ops[kTransmissionGlossiness] = f("transmission_glossiness");
    ops[kTransmissionDepth] = f("transmission_depth");
    ops[kTransmissionIOR] = f("transmission_ior");
    ops[kMediumScatter] = f3("transmission_scatter");
    ops[kSubsurfaceColor] = f3("subsurface_color");
    ops[kSubsurfaceRadius] = f3("subsurface_radius");
    ops[kSubsurfaceScale] = f("subsurface_scale");
    ops[kSubsurfaceAnisotropy] = f("subsurface_anisotropy");
    ops[kSheenColor] = f3("sheen_color");
    ops[kSheenRoughness] = f("sheen_roughness");
    // Read a second time (a slot of its own with "jit" off).
    ops[kTransmissionScatter] = f3("transmission_scatter");
    plan.Emit<&FillStep>(ops);
    ReportIgnoredInputs(*this, plan, ignoredInputs);
    // The closure is filled per hit, but the BSDF id is the same for all of them and can be a
    // constant.
    return plan.Constant<uint>(BSDF_VRAY_MATERIAL);
}

Var<float3> VrayMtlNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "opac";
    // With glossy filtering off, or without transmission, the transmission inputs are not
    // evaluated and the result is the clamped opacity alone.
    const bool transmissive = plan.Settings().glossyFilter > 0.0f && HasTransmission();
    const bool hasDepth = HasDepth();
    ParamSet upstream = transmission_opacity::UpstreamInputs(transmissive, hasDepth);
    // The opacity inputs join the set only when linked. A material without transmission and
    // without these links has an empty set, and no upstream nodes are recorded for it.
    if (InputLinks().count("opacity")) upstream.insert("opacity");
    if (InputLinks().count("opacity_multiplier")) upstream.insert("opacity_multiplier");
    if (!upstream.empty()) Execute(upstream, plan, sg, nodes, executed, variables, label);

    const Var<float> opacity = GetParam<float>("opacity", plan, variables, label);
    const Var<float> multiplier = GetParam<float>("opacity_multiplier", plan, variables, label);
    const Var<float3> out = plan.Temporary<float3>();
    plan.Emit<&OpacityStep>({opacity, multiplier, out});
    // The second argument is a dummy whose type selects the parameter type: float{} yields a
    // Var<float>, float3{} a Var<float3>.
    const auto read = [&](const char *name, auto type) {
        return GetParam<decltype(type)>(name, plan, variables, label);
    };
    return transmission_opacity::EmitForInputs(plan, sg, out, transmissive, hasDepth, read);
}

bool VrayMtlNode::EvaluateOpacity(const NodeMap &) const {
    // Has to agree with the transmissive test of the plan-building overload: if it said false
    // where that one lowers the opacity, the answer would hide the transmission from the caller.
    if (HasTransmission() && Settings().glossyFilter > 0.0f) return true;
    // A linked opacity may fall below 1 at some hit, so it counts without looking at the stored
    // values.
    if (InputLinks().count("opacity") || InputLinks().count("opacity_multiplier")) return true;
    // The scalar opacity as the kernel computes it: a constant opacity of 1
    // (with multiplier 1) never needs the transparent-shadow path.
    return Inputs().at("opacity").floatValue * Inputs().at("opacity_multiplier").floatValue < 1.0f;
}

void VrayMtlNode::FillTransmissionClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    // The transmission closure is left as the caller prepared it. Unlike the opacity, this does
    // not depend on the glossy filter setting.
    if (!HasTransmission()) return;
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "opac";
    // Limits the upstream evaluation to the named inputs; an input newly read by TransmissionStep
    // has to be added here as well, or a link to it would not be evaluated.
    Execute(ParamSet{"transmission_scatter", "transmission_depth", "reflection_glossiness", "metalness", "transmission",
                     "transmission_color", "fresnel_IOR", "transmission_ior"},
            plan, sg, nodes, executed, variables, label);
    const Var<float> fresnelIOR = GetParam<float>("fresnel_IOR", plan, variables, label);
    const Var<float> transmissionIOR = GetParam<float>("transmission_ior", plan, variables, label);
    const Var<float> depth = GetParam<float>("transmission_depth", plan, variables, label);
    const Var<float3> color = GetParam<float3>("transmission_color", plan, variables, label);
    const Var<float> glossiness = GetParam<float>("reflection_glossiness", plan, variables, label);
    const Var<float3> scatter = GetParam<float3>("transmission_scatter", plan, variables, label);
    // The list order is the layout TransmissionStep indexes: the roughness switch is an immediate
    // at 0, and the glossiness is read from 5. The two have to be changed together.
    plan.Emit<&TransmissionStep>(
        {UsesRoughness() ? 1u : 0u, fresnelIOR, transmissionIOR, depth, color, glossiness, scatter});
}

} // namespace orvane
