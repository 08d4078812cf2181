/*
 * Builds the plan step that fills a closure for hair and picks the BSDF to shade it with.
 * FillClosure resolves the inputs to operands when the plan is built; HairClosureStep reads them
 * per hit and stores the fibre's values through the accessor, which reuses members of the ordinary
 * closure. The BSDF id travels through a temporary, because it can differ from hit to hit. Both
 * sides index the operands by HairOperand, so the enum is their shared contract.
 */
#include "Scene/Internal/HairNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Random.h"
#include "Internal/Records/HairClosureAccessor.h"

namespace orvane {

namespace {

// Positions in the ops array. Most entries are operand slots, but kGlossyFilter holds the flag
// itself and kRoughnessY may hold a marker.
enum HairOperand : uint32_t {
    kGlobals,
    kBaseColor,
    kPheomelanin,
    kMelanin,
    kRandomness,
    kIOR,
    kShift,
    kDiffuseDepth,
    kDiffuseColor,
    kDiffuseWeight,
    kRoughnessX,
    kSpecularTint,
    kTransmissionTint,
    kSecondaryTint,
    kRoughnessY,  // the operand of "roughness_y", or kAnisotropyOff
    kGlossyFilter, // 1: simplify after a rough bounce
    kResult,
    kOperandCount
};

// A marker in place of a slot index; it has to be tested before the operand is used for a read.
constexpr uint32_t kAnisotropyOff = UINT32_MAX;

void HairClosureStep(const uint32_t *ops, const PlanLane &lane) {
    const ShaderGlobals &sg = lane.Globals(ops[kGlobals]);
    SurfaceClosure &closure = lane.Closure();
    const HairClosureAccessor hair{closure};
    closure.backFacing = sg.backFacing;
    closure.normal = sg.normal;
    hair.SetBaseColor(lane.Read<float3>(ops[kBaseColor]));
    hair.SetPheomelanin(lane.Read<float>(ops[kPheomelanin]));
    hair.SetMelanin(
        HairNode::RandomizedMelanin(lane.Read<float>(ops[kMelanin]), lane.Read<float>(ops[kRandomness]), sg.idHash));
    hair.SetIOR(lane.Read<float>(ops[kIOR]));
    hair.SetShift(lane.Read<float>(ops[kShift]));
    // Beyond the diffuse depth (counted in delta, transmission and subsurface
    // bounces) the diffuse part turns black.
    const uint32_t auxDepth = (sg.depthRecord.y & 0xffu) + sg.depthRecord.z + sg.depthRecord.w;
    // With a diffuse depth of 1, a hit with no such bounce keeps its diffuse color and one bounce
    // turns it black; a depth of 0 blackens it at once.
    const bool diffuseOff = static_cast<int>(auxDepth) >= lane.Read<int>(ops[kDiffuseDepth]);
    hair.SetDiffuseColor(diffuseOff ? float3{} : lane.Read<float3>(ops[kDiffuseColor]));
    hair.SetDiffuseWeight(lane.Read<float>(ops[kDiffuseWeight]));
    hair.SetRoughnessX(lane.Read<float>(ops[kRoughnessX]));
    hair.SetTints(lane.Read<float3>(ops[kSpecularTint]), lane.Read<float3>(ops[kTransmissionTint]),
                  lane.Read<float3>(ops[kSecondaryTint]));
    // Without anisotropy this reads back the x roughness, so SetRoughnessX must already have run.
    hair.SetRoughnessY(ops[kRoughnessY] == kAnisotropyOff ? hair.RoughnessX() : lane.Read<float>(ops[kRoughnessY]));

    uint bsdf = BSDF_HAIR;
    // The low byte of x counts the rough bounces; at 0 the full hair BSDF stays in use even with
    // the filter on.
    if (ops[kGlossyFilter] && (sg.depthRecord.x & 0xffu) > 0u) {
        const float w = hair.DiffuseWeight();
        // The accessor keeps the diffuse color in baseColor, so this overwrites it after reading
        // it, and DiffuseColor() returns the mix from here on. A weight of 0.25 gives three
        // quarters base color and one quarter diffuse.
        closure.baseColor = compute::lerp(hair.BaseColor(), hair.DiffuseColor(), float3{w, w, w});
        bsdf = BSDF_STANDARD_SURFACE;
    }
    lane.Store(ops[kResult], bsdf);
}

const node_registry::AutoRegister hairNodeRegistration{
    "hair", [](const std::string &name) -> ShaderNode * { return new HairNode(name); }};

} // namespace

HairNode::HairNode(std::string name) : BSDFNode{std::move(name)} {
    AddInput("base_color", float3{1.0f, 1.0f, 1.0f});
    AddInput("roughness_x", 0.2f);
    AddInput("roughness_y", 0.2f);
    AddInput("melanin", 0.7f);
    AddInput("pheomelanin", 1.0f);
    AddInput("melanin_randomness", 0.0f);
    AddInput("roughness_aniso", 0);
    AddInput("ior", 1.55f);
    AddInput("shift", 0.03f);
    AddInput("diffuse_weight", 0.0f);
    AddInput("diffuse_color", float3{1.0f, 1.0f, 1.0f});
    AddInput("specularTint", float3{1.0f, 1.0f, 1.0f});
    AddInput("transmissionTint", float3{1.0f, 1.0f, 1.0f});
    AddInput("specular2Tint", float3{1.0f, 1.0f, 1.0f});
    AddInput("diffuse_depth", 1);
}

const std::string &HairNode::TypeToken() const {
    static const std::string token = "hair";
    return token;
}

// Depends on nothing but its arguments, so hits with the same idHash and inputs get the same
// melanin and a strand does not flicker between samples.
float HairNode::RandomizedMelanin(float melanin, float randomness, uint idHash) {
    // A seed in [0, 1) from the low 28 bits' worth of the hash.
    const float seed = compute::fract(static_cast<float>(idHash) / 268435456.0f);
    uint32_t state = rng_init(seed);
    const float v = rng_next(state);
    // Maps v from [0, 1] to [-1, 1] as a relative change: melanin 0.7, randomness 0.2 and v 0.75
    // give 0.7 * 1.1 = 0.77. A melanin of 0 stays 0 whatever the randomness.
    return compute::clamp(melanin * (1.0f + randomness * compute::lerp(-1.0f, 1.0f, v)), 0.0f, 1.0f);
}

Var<float3> HairNode::EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const {
    return plan.Constant(float3{1.0f, 1.0f, 1.0f});
}

Var<uint> HairNode::FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Has to come before the parameter reads, which take linked values from the variables filled
    // here.
    Execute(plan, sg, nodes, executed, variables, label);
    auto f = [&](const char *name) -> uint32_t { return GetParam<float>(name, plan, variables, label); };
    auto f3 = [&](const char *name) -> uint32_t { return GetParam<float3>(name, plan, variables, label); };

    // Read in the order the closure is filled, which is also the order of
    // their parameter slots.
    std::vector<uint32_t> ops(kOperandCount);
    ops[kGlobals] = sg;
    ops[kBaseColor] = f3("base_color");
    ops[kPheomelanin] = f("pheomelanin");
    ops[kMelanin] = f("melanin");
    ops[kRandomness] = f("melanin_randomness");
    ops[kIOR] = f("ior");
    ops[kShift] = f("shift");
    ops[kDiffuseDepth] = GetParam<int>("diffuse_depth", plan, variables, label);
    ops[kDiffuseColor] = f3("diffuse_color");
    ops[kDiffuseWeight] = f("diffuse_weight");
    ops[kRoughnessX] = f("roughness_x");
    ops[kSpecularTint] = f3("specularTint");
    ops[kTransmissionTint] = f3("transmissionTint");
    ops[kSecondaryTint] = f3("specular2Tint");
    // Decided from the stored value while the plan is built, not per hit; when it is 0,
    // "roughness_y" is not read at all.
    ops[kRoughnessY] = Inputs().at("roughness_aniso").intValue != 0 ? f("roughness_y") : kAnisotropyOff;
    ops[kGlossyFilter] = plan.Settings().glossyFilter > 0.0f ? 1u : 0u;
    // The result needs a slot of its own before the step is emitted, since the step writes the
    // chosen BSDF id into it.
    const Var<uint> result = plan.Temporary<uint>();
    ops[kResult] = result;
    plan.Emit<&HairClosureStep>(ops);
    return result;
}

} // namespace orvane
