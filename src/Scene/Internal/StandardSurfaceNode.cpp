/*
 * Translates a full surface material into plan steps for three separate uses: the surface closure,
 * the opacity and the transmission closure. Each use builds its own variable map and runs the
 * graph again, the last two only for the inputs they need. HasTransmission, HasDepth and
 * OpacityThreshold make the build-time decisions from links and stored values, and both
 * EvaluateOpacity overloads rely on them, so their answers have to stay consistent. The values
 * themselves are read per lane when the steps run.
 */
#include "Scene/Internal/StandardSurfaceNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/TransmissionClosure.h"
#include "Internal/NodeRegistry.h"
#include "Scene/Internal/IgnoredInputs.h"
#include "Scene/Internal/StepOperands.h"
#include "Scene/Internal/TransmissionOpacity.h"

#include <cmath>
#include <vector>

namespace orvane {

namespace {

// Operands of the closure step: two immediates, then the inputs in the order
// they are read (which is the order of their parameter-block slots).
enum ClosureOperand : uint32_t {
    // FillClosure writes the operand list by these names and FillStep reads it by them, so an
    // entry can be added without renumbering, as long as the plain numbers stay ahead of
    // kEmissionColor.
    kGlobals,
    kSolid,    // 1 unless thin-walled
    kSchlick,  // 1 for Schlick's dielectric reflectance ("specular_schlick")
    kEmissionColor,
    kEmission,
    kNormal, // the linked normal; unlinked, the hit's shading normal is used
    kBaseColor,
    kSubsurfaceColor,
    kSpecularColor,
    kTransmissionColor,
    kMetalness,
    kTransmission,
    kSheen,
    kSpecular,
    kBase,
    kSubsurface,
    kCoat,
    kDiffuseRoughness,
    kCoatRoughness,
    kSpecularRoughness,
    kSpecularIOR,
    kTransmissionDepth,
    kTransmissionScatter,
    kExtraRoughness,
    kDispersion,
    kSpecularAnisotropy,
    kSpecularRotation,
    kSubsurfaceRadius,
    kSubsurfaceScale,
    kSubsurfaceAnisotropy,
    kSheenColor,
    kSheenRoughness,
    // Not an operand but their count; it sizes both the vector in FillClosure and the resolved
    // operands in FillStep.
    kClosureOperands
};

// The closure members this node owns; weight, reflectionColor,
// transmissionIOR and mediumScatter keep what the caller put there. The
// hottest step of most materials, so its ~30 operands are resolved once per
// batch rather than per lane.
template <bool LinkedNormal>
const PlanStep *FillStep(const PlanStep *step, PlanFrame &frame) {
    const uint32_t *ops = step->ops;
    // Resolution starts at kEmissionColor because the entries before it are not float inputs: the
    // globals reference is read through the lane, and kSolid and kSchlick hold their values
    // directly.
    const StepOperands<kClosureOperands> in{ops, frame, kEmissionColor};
    const bool solid = ops[kSolid] != 0;
    const bool schlick = ops[kSchlick] != 0;
    // i counts the active lanes and lane is the real index. With active lanes 2 and 5 the loop
    // runs twice and touches only those two closures, so operands must be indexed by lane and not
    // by i.
    for (uint32_t i = 0; i < frame.activeCount; ++i) {
        const uint32_t lane = frame.active[i];
        const PlanLane l{frame, lane};
        SurfaceClosure &c = l.Closure();
        const ShaderGlobals &sg = l.Globals(ops[kGlobals]);
        auto f = [&](ClosureOperand k) { return in.Float(k, lane); };
        auto f3 = [&](ClosureOperand k) { return in.Float3(k, lane); };
        c.emission = f(kEmission) * f3(kEmissionColor);
        c.backFacing = sg.backFacing;
        // In the unlinked variant kNormal still holds the filler 0 and not a slot of this input,
        // so it must be read only under LinkedNormal.
        c.normal = LinkedNormal ? f3(kNormal) : sg.normal;
        c.baseColor = f3(kBaseColor);
        c.subsurfaceColor = f3(kSubsurfaceColor);
        c.specularColor = f3(kSpecularColor);
        c.transmissionColor = f3(kTransmissionColor);
        // Three scalar weights are packed into each vector in the order its name gives: metalness
        // 0, transmission 1 and sheen 0.5 are stored as (0, 1, 0.5). The next line packs its
        // weights the same way.
        c.metalnessTransmissionSheen = float3{f(kMetalness), f(kTransmission), f(kSheen)};
        c.specularBaseSubsurface = float3{f(kSpecular), f(kBase), f(kSubsurface)};
        c.coat = f(kCoat);
        c.diffuseRoughness = f(kDiffuseRoughness);
        c.coatRoughness = f(kCoatRoughness);
        c.specularRoughness = f(kSpecularRoughness);
        c.specularIOR = f(kSpecularIOR);
        c.transmissionDepth = f(kTransmissionDepth);
        c.transmissionScatter = f3(kTransmissionScatter);
        c.extraRoughness = f(kExtraRoughness);
        c.dispersion = f(kDispersion);
        c.solid = solid;
        c.specularSchlick = schlick;
        c.specularAnisotropy = f(kSpecularAnisotropy);
        c.specularRotation = f(kSpecularRotation);
        // The closure receives only the product: radius (1, 0.5, 0.25) with scale 2 is stored as
        // (2, 1, 0.5).
        c.subsurfaceRadius = f3(kSubsurfaceRadius) * f(kSubsurfaceScale);
        c.subsurfaceAnisotropy = f(kSubsurfaceAnisotropy);
        c.sheenColor = f3(kSheenColor);
        c.sheenRoughness = f(kSheenRoughness);
    }
    // This step loops over the lanes itself instead of being wrapped per lane, so it also has to
    // hand back the step that follows it.
    return step + 1;
}

// ops: IOR, depth, color, roughness, scatter
void TransmissionStep(const uint32_t *ops, const PlanLane &l) {
    // The operand order differs from the order of the assignments, so check the indices against
    // the list in FillTransmissionClosure when changing either.
    TransmissionClosure &t = l.Transmission();
    t.transmissionColor = l.Read<float3>(ops[2]);
    t.roughness = l.Read<float>(ops[3]);
    t.transmissionDepth = l.Read<float>(ops[1]);
    t.mediumScatter = l.Read<float3>(ops[4]);
    t.transmissionIOR = l.Read<float>(ops[0]);
}

// ops: opacity, threshold, out. A cut-out: where the mean opacity reaches
// the threshold the surface is wholly there, elsewhere wholly absent.
void CutOutStep(const uint32_t *ops, const PlanLane &l) {
    const float3 o = l.Read<float3>(ops[0]);
    // The mean of the channels decides, so colour in the opacity is lost: (0.9, 0.3, 0.3) averages
    // 0.5 and becomes full white at threshold 0.4 but black at 0.6. A NaN opacity fails the
    // comparison and counts as absent.
    const bool present = (o.x + o.y + o.z) / 3.0f >= l.Read<float>(ops[1]);
    l.Store(ops[2], present ? float3{1.0f, 1.0f, 1.0f} : float3{0.0f, 0.0f, 0.0f});
}

const node_registry::AutoRegister standardSurfaceNodeRegistration{
    "standard_surface", [](const std::string &name) -> ShaderNode * { return new StandardSurfaceNode(name); }};

} // namespace

StandardSurfaceNode::StandardSurfaceNode(std::string name) : BSDFNode{std::move(name)} {
    const float3 white{1.0f, 1.0f, 1.0f};
    // This default never reaches the closure: FillClosure reads "normal" only when it is linked
    // and otherwise takes the shading normal of the hit.
    AddInput("normal", float3{0.0f, 0.0f, 1.0f});
    AddInput("base", 1.0f);
    AddInput("base_color", white);
    AddInput("diffuse_roughness", 0.0f);
    AddInput("metalness", 0.0f);
    AddInput("specular", 1.0f);
    AddInput("specular_color", white);
    AddInput("specular_roughness", 0.2f);
    AddInput("specular_IOR", 1.5f);
    AddInput("specular_anisotropy", 0.0f);
    AddInput("specular_rotation", 0.0f);
    AddInput("transmission", 0.0f);
    AddInput("transmission_color", white);
    AddInput("transmission_depth", 0.0f);
    AddInput("dispersion", 0.0f);
    AddInput("extra_roughness", 0.0f);
    AddInput("transmission_scatter", float3{0.0f, 0.0f, 0.0f});
    AddInput("subsurface", 0.0f);
    AddInput("subsurface_color", white);
    AddInput("subsurface_radius", white);
    AddInput("subsurface_scale", 1.0f);
    AddInput("subsurface_anisotropy", 0.0f);
    AddInput("sheen", 0.0f);
    AddInput("sheen_color", white);
    AddInput("sheen_roughness", 0.3f);
    AddInput("coat", 0.0f);
    AddInput("coat_color", white);
    AddInput("coat_roughness", 0.1f);
    AddInput("coat_IOR", 1.5f);
    AddInput("coat_anisotropy", 0.0f);
    AddInput("coat_rotation", 0.0f);
    AddInput("coat_normal", float3{0.0f, 0.0f, 0.0f});
    AddInput("thin_film_IOR", 1.5f);
    AddInput("thin_film_thickness", 0.0f);
    AddInput("opacity", white);
    AddInput("opacity_threshold", 0.0f);
    AddInput("thin_walled", 0);
    // Not Autodesk's: 1 makes the specular layer's dielectric reflectance
    // Schlick's approximation of specular_IOR's normal-incidence reflectance
    // (SurfaceClosure::specularSchlick), as USD's preview surface defines it.
    AddInput("specular_schlick", 0);
    AddInput("emission", 0.0f);
    AddInput("emission_color", white);
    AddOutput("surface", NodeParam{GRAPH_DATA_CLOSURE});
    // Comes after the last AddInput so that the node passed in already has its inputs. FillClosure
    // reports the stored result each time it builds.
    ignoredInputs = IgnoredSurfaceInputs(*this);
}

const std::string &StandardSurfaceNode::TypeToken() const {
    static const std::string token = "standard_surface";
    return token;
}

// A link counts whatever the stored value is, because a linked value is known only once lanes run.
// Without a link the stored value must be above 0.
bool StandardSurfaceNode::HasTransmission() const {
    // A linked color alone does not count (it does for the V-Ray-style node).
    return InputLinks().count("transmission") || Inputs().at("transmission").floatValue > 0.0f;
}

// Follows the same rule as HasTransmission: linked, or stored above 0.
bool StandardSurfaceNode::HasDepth() const {
    return InputLinks().count("transmission_depth") || Inputs().at("transmission_depth").floatValue > 0.0f;
}

// Runs the whole graph behind this node, resolves the inputs to operand slots and emits a single
// FillStep. The u argument is not used. The same map and label serve Execute and the lookups that
// follow it.
Var<uint> StandardSurfaceNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    auto f = [&](const char *input) -> uint32_t { return GetParam<float>(input, plan, variables, label); };
    auto f3 = [&](const char *input) -> uint32_t { return GetParam<float3>(input, plan, variables, label); };

    const bool linkedNormal = InputLinks().count("normal") != 0;
    std::vector<uint32_t> ops(kClosureOperands, 0);
    ops[kGlobals] = sg;
    ops[kEmissionColor] = f3("emission_color");
    ops[kEmission] = f("emission");
    // An unlinked normal is not fetched at all, and the choice of FillStep variant further down
    // must depend on the same flag.
    if (linkedNormal) ops[kNormal] = f3("normal");
    ops[kBaseColor] = f3("base_color");
    ops[kSubsurfaceColor] = f3("subsurface_color");
    ops[kSpecularColor] = f3("specular_color");
    ops[kTransmissionColor] = f3("transmission_color");
    ops[kMetalness] = f("metalness");
    ops[kTransmission] = f("transmission");
    ops[kSheen] = f("sheen");
    ops[kSpecular] = f("specular");
    ops[kBase] = f("base");
    ops[kSubsurface] = f("subsurface");
    ops[kCoat] = f("coat");
    ops[kDiffuseRoughness] = f("diffuse_roughness");
    ops[kCoatRoughness] = f("coat_roughness");
    ops[kSpecularRoughness] = f("specular_roughness");
    ops[kSpecularIOR] = f("specular_IOR");
    ops[kTransmissionDepth] = f("transmission_depth");
    ops[kTransmissionScatter] = f3("transmission_scatter");
    ops[kExtraRoughness] = f("extra_roughness");
    ops[kDispersion] = f("dispersion");
    // Only the constant counts: a link to "thin_walled" changes nothing.
    ops[kSolid] = Inputs().at("thin_walled").intValue == 0 ? 1u : 0u;
    ops[kSchlick] = Inputs().at("specular_schlick").intValue != 0 ? 1u : 0u; // the constant alone, too
    ops[kSpecularAnisotropy] = f("specular_anisotropy");
    ops[kSpecularRotation] = f("specular_rotation");
    ops[kSubsurfaceRadius] = f3("subsurface_radius");
    ops[kSubsurfaceScale] = f("subsurface_scale");
    ops[kSubsurfaceAnisotropy] = f("subsurface_anisotropy");
    ops[kSheenColor] = f3("sheen_color");
    ops[kSheenRoughness] = f("sheen_roughness");
    // The variant is fixed while building, so the lanes do not test whether a normal is linked.
    plan.Emit(linkedNormal ? &FillStep<true> : &FillStep<false>, ops);
    ReportIgnoredInputs(*this, plan, ignoredInputs);
    return plan.Constant<uint>(BSDF_STANDARD_SURFACE);
}

Var<float3> StandardSurfaceNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef sg,
                                                 const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "opac";
    // Transmission affects opacity only while the glossy filter setting is above 0. The boolean
    // overload tests the same pair of conditions, so a change here belongs there too.
    const bool transmissive = plan.Settings().glossyFilter > 0.0f && HasTransmission();
    const bool hasDepth = HasDepth();
    ParamSet upstream = transmission_opacity::UpstreamInputs(transmissive, hasDepth);
    if (InputLinks().count("opacity")) upstream.insert("opacity");
    // Only the inputs opacity depends on are run, not the whole material. If the set is empty
    // nothing runs, and the lookup below works on a map that no upstream node has filled.
    if (!upstream.empty()) Execute(upstream, plan, sg, nodes, executed, variables, label);

    Var<float3> opacity = GetParam<float3>("opacity", plan, variables, label);
    if (const float threshold = OpacityThreshold(); threshold > 0.0f) {
        // The cut-out goes into a new temporary and opacity is then pointed at it, so the slot the
        // parameter came from is not overwritten.
        const Var<float3> cut = plan.Temporary<float3>();
        plan.Emit<&CutOutStep>({opacity, plan.Constant(threshold), cut});
        opacity = cut;
    }
    // The second argument serves only to carry a type: passing a float value makes this
    // GetParam<float>, and the value itself is ignored.
    const auto read = [&](const char *name, auto type) {
        return GetParam<decltype(type)>(name, plan, variables, label);
    };
    return transmission_opacity::EmitForInputs(plan, sg, opacity, transmissive, hasDepth, read);
}

// Tells without building a plan whether the surface can be less than fully opaque. Linked opacity
// counts as such, since its value is not known yet. For a constant (0.9, 0.9, 0.9), a threshold of
// 0.5 gives false, a threshold of 0.95 gives true, and no threshold gives true.
bool StandardSurfaceNode::EvaluateOpacity(const NodeMap &) const {
    if (HasTransmission() && Settings().glossyFilter > 0.0f) return true;
    if (InputLinks().count("opacity")) return true;
    const float4 &o = Inputs().at("opacity").vectorValue;
    // With a threshold a constant opacity is all there or all absent.
    if (const float threshold = OpacityThreshold(); threshold > 0.0f) return (o.x + o.y + o.z) / 3.0f < threshold;
    return o.x < 1.0f || o.y < 1.0f || o.z < 1.0f;
}

// Maps zero, negative and NaN values to 0, which both callers treat as no cut-out. It reads the
// stored value only, so a link to "opacity_threshold" is not followed.
float StandardSurfaceNode::OpacityThreshold() const {
    const float threshold = Inputs().at("opacity_threshold").floatValue;
    return threshold > 0.0f ? threshold : 0.0f; // NaN: no cut-out
}

void StandardSurfaceNode::FillTransmissionClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg,
                                                  const NodeMap &nodes) const {
    // Without transmission no step is emitted, and this node leaves the transmission closure as it
    // is.
    if (!HasTransmission()) return;
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "opac";
    // Limits the run to the named inputs. An input read below has to be in this set as well, or
    // its upstream nodes would not be requested here.
    Execute(ParamSet{"transmission_scatter", "transmission_depth", "specular_roughness", "metalness", "transmission",
                     "transmission_color", "specular_IOR"},
            plan, sg, nodes, executed, variables, label);
    const Var<float> ior = GetParam<float>("specular_IOR", plan, variables, label);
    const Var<float> depth = GetParam<float>("transmission_depth", plan, variables, label);
    const Var<float3> color = GetParam<float3>("transmission_color", plan, variables, label);
    const Var<float> roughness = GetParam<float>("specular_roughness", plan, variables, label);
    const Var<float3> scatter = GetParam<float3>("transmission_scatter", plan, variables, label);
    plan.Emit<&TransmissionStep>({ior, depth, color, roughness, scatter});
}

float3 TransmissionColor(float3 color, float a, float b, bool enabled) {
    const float3 white{1.0f, 1.0f, 1.0f};
    if (!enabled) return white;
    if (b < a) return compute::lerp(white, color, b / a);
    return 2.0f * std::exp(-b / a) * color;
}

} // namespace orvane
