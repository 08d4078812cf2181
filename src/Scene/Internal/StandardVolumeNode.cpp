/*
 * Turns the medium walk's queries into steps of a shader plan, next to the grid sampler and the
 * black-body formula. Apart from IsEmissive, a query method executes the upstream nodes while the
 * plan is built, then fetches its parameters from the same variable map. The step functions run
 * later, per lane, on the operands listed above them. Choices that hang on links are settled at
 * build time, whereas those that hang on the volume instance, such as which grids it has, are left
 * to the steps.
 */
#include "Scene/Internal/StandardVolumeNode.h"

#include "Internal/Utility/NanovdbAccessor.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

using compute::max;

// Mesh-bounded, or a box of uniform density: density 1 throughout.
inline bool GridLess(const VolumeInstance &v) {
    // Two separate encodings are tested: an exact tag value in transform[2].w, and a flag bit in
    // materialIdx, whose other flag bits tell which grids are present.
    return v.transform[2].w == kMeshBoundedVolumeTag || (v.materialIdx & kVolumeUniformDensity) != 0u;
}

// The path has made a rough or a transmission bounce.
inline bool Indirect(const ShaderGlobals &sg) { return (sg.depthRecord.x & 255u) + sg.depthRecord.z > 0; }

// ops: globals, out
void GridDensityStep(const uint32_t *ops, const PlanLane &l) {
    const VolumeInstance &v = l.Volume();
    float d = 0.0f;
    // Tested before the grid bit, so a gridless volume gets 1 even if that bit is set, and the
    // sampler runs only for a box that has a density grid.
    if (GridLess(v)) d = 1.0f;
    else if (v.materialIdx & kVolumeHasDensityGrid)
        d = SampleVDB(l.Globals(ops[0]).objectPosition, l.Resource(),
                      static_cast<int>(VolumeGridSlot(v.resourceIdx, VOLUME_SLOT_DENSITY)));
    l.Store(ops[1], d);
}

// ops: out
void TemperatureGridStep(const uint32_t *ops, const PlanLane &l) {
    l.Store(ops[0], (l.Volume().materialIdx & kVolumeHasTemperatureGrid) != 0);
}

// ops: globals, color, scale, out
void GridEmissionStep(const uint32_t *ops, const PlanLane &l) {
    // Stays black without a temperature grid; the color and scale operands are then not even read.
    float3 e{};
    if (l.Volume().materialIdx & kVolumeHasTemperatureGrid) {
        const float3 c = l.Read<float3>(ops[1]);
        const float s = l.Read<float>(ops[2]);
        // After a rough or transmission bounce the scale is replaced by 0, so the step still
        // stores a value, black, for the lane.
        e = c * (Indirect(l.Globals(ops[0])) ? 0.0f : s);
    }
    l.Store(ops[3], max(e, 0.0f));
}

// ops: color, scale, out
void LinkedEmissionStep(const uint32_t *ops, const PlanLane &l) {
    // Takes no globals operand, so neither the bounce count nor the instance's grids can affect
    // linked emission. Negative components are clamped to 0, as in the grid step.
    l.Store(ops[2], max(l.Read<float3>(ops[0]) * l.Read<float>(ops[1]), 0.0f));
}

// ops: albedo, phase, secondary phase, phase blend
void ClosureStep(const uint32_t *ops, const PlanLane &l) {
    VolumeClosure &c = l.VolumeClosureOf();
    c.albedo = l.Read<float3>(ops[0]);
    // The order is phase, secondary phase, blend; FillClosure must emit its operands in the same
    // order, since the step knows them only by position.
    c.phaseParameters = float3{l.Read<float>(ops[1]), l.Read<float>(ops[2]), l.Read<float>(ops[3])};
}

const node_registry::AutoRegister standardVolumeNodeRegistration{
    "standard_volume", [](const std::string &name) -> ShaderNode * { return new StandardVolumeNode(name); }};

} // namespace

// These names are the keys the methods below look up, so a renamed input has to change there too.
// IsEmissive reads the floatValue of "emission_scale", which therefore has to stay a float. With
// its default of 0 and no links, the medium does not emit.
StandardVolumeNode::StandardVolumeNode(std::string name) : VolumeNode{std::move(name)} {
    AddInput("albedo", float3{1.0f, 1.0f, 1.0f});
    AddInput("emission", float3{1.0f, 1.0f, 1.0f});
    AddInput("density_scale", 1.0f);
    AddInput("density", 1.0f);
    AddInput("phase", 0.0f);
    AddInput("secondary_phase", 0.0f);
    AddInput("phase_blend", 0.0f);
    AddInput("emission_scale", 0.0f);
    AddInput("indirect_emission_scale", 1.0f);
    AddInput("heat_scale", 0.0f);
    AddInput("temprature_scale", 0.2f);
    AddInput("max_temprature", 5000.0f);
    AddInput("density_attr", "density");
    AddInput("temprature_attr", "temperature");
    AddInput("heat_attr", "heat");
    AddInput("physical_emission", 1);
}

const std::string &StandardVolumeNode::TypeToken() const {
    static const std::string token = "standard_volume";
    return token;
}

void StandardVolumeNode::FillClosure(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // Has to come before the GetParam calls: it emits the upstream steps whose results they pick
    // up from `variables`.
    Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> albedo = GetParam<float3>("albedo", plan, variables, label);
    const Var<float> phase = GetParam<float>("phase", plan, variables, label);
    const Var<float> secondary = GetParam<float>("secondary_phase", plan, variables, label);
    const Var<float> blend = GetParam<float>("phase_blend", plan, variables, label);
    plan.Emit<&ClosureStep>({albedo, phase, secondary, blend});
}

Var<float> StandardVolumeNode::Density(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    // Linked, the upstream value holds for every instance; the constant of
    // "density" is never used.
    if (InputLinks().count("density")) return GetParam<float>("density", plan, variables, label);
    // The grid is a property of the instance, known only when the plan runs, so the value goes
    // through a register that a step fills.
    const Var<float> d = plan.Temporary<float>();
    plan.Emit<&GridDensityStep>({sg, d});
    return d;
}

Var<float> StandardVolumeNode::OpacityScale(PlanBuilder &plan, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    // This query is handed no globals, so upstream nodes get the plan's own.
    Execute(plan, plan.Globals(), nodes, executed, variables, label);
    return GetParam<float>("density_scale", plan, variables, label);
}

// Answers with a constant where the links and the stored scale decide it, and otherwise asks the
// instance for a temperature grid. Nothing upstream is executed, so a linked "emission_scale"
// counts as positive whatever it evaluates to.
Var<bool> StandardVolumeNode::IsEmissive(PlanBuilder &plan, const NodeMap &) const {
    if (InputLinks().count("emission")) return plan.Constant(true);
    // A stored scale of 0 or below counts as no emission; 0.5, or a link, goes on to the grid
    // test.
    const bool scaled = Inputs().at("emission_scale").floatValue > 0.0f || InputLinks().count("emission_scale");
    if (!scaled) return plan.Constant(false);
    const Var<bool> hasTemperature = plan.Temporary<bool>();
    plan.Emit<&TemperatureGridStep>({hasTemperature});
    return hasTemperature;
}

Var<float3> StandardVolumeNode::Emission(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    const std::string label = "default";
    Execute(plan, sg, nodes, executed, variables, label);
    const Var<float3> color = GetParam<float3>("emission", plan, variables, label);
    const Var<float> scale = GetParam<float>("emission_scale", plan, variables, label);
    const Var<float3> e = plan.Temporary<float3>();
    // Chosen at build time, so the plan holds just one of the two steps. Both multiply by the
    // scale, so even a linked color gives black while "emission_scale" is 0.
    if (InputLinks().count("emission")) plan.Emit<&LinkedEmissionStep>({color, scale, e});
    else plan.Emit<&GridEmissionStep>({sg, color, scale, e});
    return e;
}

float SampleVDB(float3 position, const DeviceResource *resource, int gridSlot) {
    if (!resource || !resource->textures.textureBindless) return 0.0f;
    const NanovdbAccessor grid{resource->textures.textureBindless->view(), static_cast<uint32_t>(gridSlot)};
    compute::int3 lo, hi;
    grid.get_meta_data(lo, hi);
    // Maps the unit cube linearly onto the index box. On an axis running from -10 to 30, position
    // 0.25 gives -10 + 0.25 x 40 = 0. Positions outside the cube are not clamped here and land
    // outside the box.
    const float3 low{static_cast<float>(lo.x), static_cast<float>(lo.y), static_cast<float>(lo.z)};
    const float3 high{static_cast<float>(hi.x), static_cast<float>(hi.y), static_cast<float>(hi.z)};
    return grid.get_value(low + position * (high - low));
}

float3 BlackbodyRadiation(float T) {
    const float T2 = T * T;
    const float u = (0.860117757f + 1.54118254e-4f * T + 1.28641212e-7f * T2) /
                    (1.0f + 8.42420235e-4f * T + 7.08145163e-7f * T2);
    const float v = (0.317398726f + 4.22806245e-5f * T + 4.20481691e-8f * T2) /
                    (1.0f - 2.89741816e-5f * T + 1.61456053e-7f * T2);
    // Converts CIE 1960 (u, v) to CIE 1931 (x, y); dividing by y below then gives X and Z for Y =
    // 1.
    const float d = 2.0f * u - 8.0f * v + 4.0f;
    const float x = 3.0f * u / d, y = 2.0f * v / d;
    const float X = x / y, Y = 1.0f, Z = (1.0f - x - y) / y;
    const float3 rgb{3.2404542f * X - 1.5371385f * Y - 0.4985314f * Z,
                     -0.9692660f * X + 1.8760108f * Y + 0.0415560f * Z,
                     0.0556434f * X - 0.2040259f * Y + 1.0572252f * Z};
    // Low temperatures lie outside the sRGB gamut: at 1000 K blue comes to about -0.09 before
    // scaling, hence the clamp. The factor is 1 at 2500 K and 2^4 = 16 at 5000 K.
    return max(rgb * std::pow(0.0004f * T, 4.0f), 0.0f);
}

} // namespace orvane
