/*
 * Turns a "noise2d" node into at most one emitted lane step. Execute resolves the inputs to
 * operands, then uses the stored mode, the presence of a "texcoord" link and the stored dimension
 * to pick a step function, so these choices cost no test per lane. The steps find their operands
 * purely by index, which ties the lists passed to Emit to the "ops" comments above the steps. The
 * noise maths itself comes from the included headers.
 */
#include "Scene/Internal/Noise2DNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/NoiseCellular.h"
#include "Internal/Utility/NoiseSimplex.h"

#include <algorithm>

namespace orvane {

namespace {

// Octaves of the simplex noise of mode 3.
constexpr uint32_t kSimplexOctaves = 6;
// Feature points per cell of mode 2: the count comes from an input, so it is
// bounded before the loop that it drives.
constexpr int32_t kMaxCellPoints = 64;

// Spreads a scalar noise over three equal channels, so modes 0 to 3 store the same float3 type as
// the colour of mode 4.
inline void StoreValue(const PlanLane &l, uint32_t op, float v) { l.Store(op, float3{v, v, v}); }

// The 2-D coordinate of modes 0 to 2. ops[0]: the linked "texcoord", or the
// globals; ops[1]: "tiling" (unused when linked).
template <bool Linked>
inline float2 Coordinate(const uint32_t *ops, const PlanLane &l) {
    // ops[0] is a float2 operand in one instantiation and the globals in the other, so the flag
    // must match the source that Execute passed. Unlinked, a uv of (0.5, 0.25) with tiling (4, 4)
    // gives (2, 1), a lattice point, where mode 0 is 0.
    if constexpr (Linked) return l.Read<float2>(ops[0]);
    else return l.Globals(ops[0]).uv * l.Read<float2>(ops[1]);
}

// ops: coordinate source, tiling, octaves, out
template <bool Linked>
void PerlinStep(const uint32_t *ops, const PlanLane &l) {
    StoreValue(l, ops[3], noise_perlin_2d(Coordinate<Linked>(ops, l)));
}

template <bool Linked>
void FractalStep(const uint32_t *ops, const PlanLane &l) {
    const float2 c = Coordinate<Linked>(ops, l);
    // The sum runs detail + 1 octaves, so "octaves" = 1 averages two of them, at frequencies 1 and
    // 2, equally weighted by roughness 1. fractal_noise clamps detail to [0, 16], which bounds its
    // loop at 17 octaves.
    const float detail = static_cast<float>(l.Read<int>(ops[2]));
    StoreValue(l, ops[3], fractal_noise(float3{c.x, c.y, 0.0f}, detail, 1.0f));
}

template <bool Linked>
void CellularStep(const uint32_t *ops, const PlanLane &l) {
    // Clamped while still signed: cast first, a count of -1 would become 4294967295 and end up as
    // 64 points instead of 0.
    const int32_t points = std::clamp(l.Read<int>(ops[2]), 0, kMaxCellPoints);
    StoreValue(l, ops[3], noise::CellularNoise(Coordinate<Linked>(ops, l), static_cast<uint32_t>(points)));
}

// ops: globals, out
void SimplexStep(const uint32_t *ops, const PlanLane &l) {
    StoreValue(l, ops[1], noise::SimplexNoise(kSimplexOctaves, l.Globals(ops[0]).objectPosition));
}

// ops: globals, scale, detail, roughness, distortion, out
template <int Dimension>
void TextureStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[0]);
    const float scale = l.Read<float>(ops[1]);
    const float detail = l.Read<float>(ops[2]), roughness = l.Read<float>(ops[3]), distortion = l.Read<float>(ops[4]);
    float value = 0.0f;
    float3 color{0.0f};
    if constexpr (Dimension == 1) noise_texture_1d(sg.position.x * scale, detail, roughness, distortion, value, color);
    else if constexpr (Dimension == 2) noise_texture_2d(sg.uv * scale, detail, roughness, distortion, value, color);
    else if constexpr (Dimension == 3) noise_texture_3d(sg.position * scale, detail, roughness, distortion, value, color);
    else {
        // w stays 0 after scaling, so only distortion moves the sample off that slice.
        const float4 p{sg.position.x, sg.position.y, sg.position.z, 0.0f};
        noise_texture_4d(p * scale, detail, roughness, distortion, value, color);
    }
    // `value` needs no store of its own, since the texture functions also return it as the
    // colour's first channel.
    l.Store(ops[5], color);
}

// The step of modes 0 to 2 for a linked or an unlinked coordinate.
StepFunction CoordinateStep(int mode, bool linked) {
    switch (mode) {
    case 0: return linked ? &PlanBuilder::ForLanes<&PerlinStep<true>> : &PlanBuilder::ForLanes<&PerlinStep<false>>;
    case 1: return linked ? &PlanBuilder::ForLanes<&FractalStep<true>> : &PlanBuilder::ForLanes<&FractalStep<false>>;
    // Stands for mode 2, as Execute calls this for modes 0 to 2 only.
    default:
        return linked ? &PlanBuilder::ForLanes<&CellularStep<true>> : &PlanBuilder::ForLanes<&CellularStep<false>>;
    }
}

StepFunction TextureStepOf(int dimension) {
    switch (dimension) {
    case 1: return &PlanBuilder::ForLanes<&TextureStep<1>>;
    case 2: return &PlanBuilder::ForLanes<&TextureStep<2>>;
    case 3: return &PlanBuilder::ForLanes<&TextureStep<3>>;
    case 4: return &PlanBuilder::ForLanes<&TextureStep<4>>;
    // Null makes Execute skip both the step and the Publish call.
    default: return nullptr;
    }
}

const node_registry::AutoRegister noise2DNodeRegistration{
    "noise2d", [](const std::string &name) -> ShaderNode * { return new Noise2DNode(name); }};

} // namespace

Noise2DNode::Noise2DNode(std::string name) : ExecutableNode{std::move(name)} {
    // Untouched defaults select mode 4 in 3-D: the world position times 5, distorted, with two
    // equally weighted octaves.
    AddInput("dimension", 3);
    AddInput("amplitude", 1.0f);
    AddInput("pivot", 0.0f);
    AddInput("texcoord", float2{0.0f, 0.0f});
    AddInput("tiling", float2{1.0f, 1.0f});
    AddInput("scale", 5.0f);
    AddInput("detail", 1.0f);
    AddInput("roughness", 1.0f);
    AddInput("distortion", 1.0f);
    AddInput("octaves", 1);
    AddInput("mode", 4);
    AddOutput("out", float4{0.0f, 0.0f, 0.0f, 0.0f});
}

const std::string &Noise2DNode::TypeToken() const {
    static const std::string token = "noise2d";
    return token;
}

void Noise2DNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    const int mode = Inputs().at("mode").intValue;
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Read in this order whatever the mode: the order fixes the slots.
    const Var<float2> tiling = GetParam<float2>("tiling", plan, variables, label);
    const Var<float> scale = GetParam<float>("scale", plan, variables, label);
    const Var<float> detail = GetParam<float>("detail", plan, variables, label);
    const Var<float> roughness = GetParam<float>("roughness", plan, variables, label);
    const Var<float> distortion = GetParam<float>("distortion", plan, variables, label);
    const Var<int> octaves = GetParam<int>("octaves", plan, variables, label);
    const int dimension = Inputs().at("dimension").intValue;
    // Fetched ahead of the branches so that "out" is set up for every mode, while Publish runs
    // only where a step is emitted.
    ComputeVariable &out = Output(variables, plan, "out", label);

    if (mode >= 0 && mode <= 2) {
        const bool linked = InputLinks().count("texcoord") != 0;
        const uint32_t source = linked ? uint32_t{GetParam<float2>("texcoord", plan, variables, label)} : uint32_t{sg};
        // A linked coordinate never touches the hit's uv, so the read is noted only for the
        // unlinked step.
        if (!linked) plan.NoteReadsRecord(kRecordUV);
        // The three coordinate noises share this one layout, so tiling and octaves are passed even
        // to steps that ignore them.
        plan.Emit(CoordinateStep(mode, linked), {source, tiling, octaves, out.Publish<float3>(plan)});
    } else if (mode == 3) {
        plan.Emit<&SimplexStep>({sg, out.Publish<float3>(plan)});
    } else if (mode == 4) {
        // (Only the 2-D texture reads the uv; noted for every dimension.)
        plan.NoteReadsRecord(kRecordUV);
        if (const StepFunction step = TextureStepOf(dimension))
            plan.Emit(step, {sg, scale, detail, roughness, distortion, out.Publish<float3>(plan)});
    }
}

} // namespace orvane
