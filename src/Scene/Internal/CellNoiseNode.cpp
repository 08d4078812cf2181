/*
 * Turns a stored pattern name into one noise step of the plan. While building, Execute resolves
 * the name to a PatternChoice, reads the parameter slots and emits a step function chosen by
 * pattern family and by whether "in" is linked. Cellular patterns share CellularStep, which hands
 * its operands to cell_noise_eval; the MaterialX ones get their own MaterialXStep instantiation.
 * At run time a step sees just its operand array and the lane, so the order Execute writes and the
 * order the step reads must change together.
 */
#include "Scene/Internal/CellNoiseNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/NoiseHash.h"
#include "Scene/Internal/MaterialXNoise.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// Farther than any feature point of the 27 cells can be.
constexpr float kFar = 100000.0f;
// Octave weights run 1, 0.75, 0.5625 and so on.
constexpr float kOctaveWeightDecay = 0.75f;

// A value in [0, 1) of a point: the classic shader hash of sin.
inline float PointRandom(const float3 &p) {
    // The large factor pushes the sine's low digits into the fraction, so nearby points give
    // unrelated values while the same point repeats its value.
    return fract(std::sin(dot(p, float3{12.9898f, 78.233f, 37.719f})) * 43758.546875f);
}

enum class MaterialXPattern {
    CellNoise,
    Fractal,
    Noise,
    Worley,
    UnifiedPerlin,
    UnifiedCell,
    UnifiedWorley,
    UnifiedFractal,
};

// materialX tells which of the two enums counts: mtlx when it is true, cellular when it is false.
// The other one just holds its default.
struct PatternChoice {
    bool materialX = false;
    CellularPattern cellular = CellularPattern::Noise;
    MaterialXPattern mtlx = MaterialXPattern::CellNoise;
};

// Matching is exact and case-sensitive. The MaterialX names are tried first; a name that matches
// nothing keeps the defaults of PatternChoice, so a misspelt pattern renders as cellular Noise
// without an error.
PatternChoice ChoosePattern(const std::string &name) {
    static const std::pair<const char *, MaterialXPattern> mtlx[] = {
        {"mtlx_cell_noise_3d", MaterialXPattern::CellNoise},
        {"mtlx_fractal3d_noise", MaterialXPattern::Fractal},
        {"mtlx_noise3d", MaterialXPattern::Noise},
        {"mtlx_worley_noise_3d", MaterialXPattern::Worley},
        {"mtlx_unified_noise_3d_perlin", MaterialXPattern::UnifiedPerlin},
        {"mtlx_unified_noise_3d_cell", MaterialXPattern::UnifiedCell},
        {"mtlx_unified_noise_3d_worley", MaterialXPattern::UnifiedWorley},
        {"mtlx_unified_noise_3d_fractal", MaterialXPattern::UnifiedFractal},
    };
    for (const auto &[token, pattern] : mtlx)
        if (name == token) return PatternChoice{true, CellularPattern::Noise, pattern};
    PatternChoice c;
    if (name == "cell1" || name == "cell2") c.cellular = CellularPattern::Cell;
    else if (name == "worley1") c.cellular = CellularPattern::Worley1;
    else if (name == "worley2") c.cellular = CellularPattern::Worley2;
    return c;
}

// Asked in two places that must agree: Execute fills the output range operands when this holds,
// and MaterialXStep reads them under the same condition.
constexpr bool IsUnified(MaterialXPattern p) {
    return p == MaterialXPattern::UnifiedPerlin || p == MaterialXPattern::UnifiedCell ||
           p == MaterialXPattern::UnifiedWorley || p == MaterialXPattern::UnifiedFractal;
}

// The noise position: the linked "in" or the object-space position.
template <bool Linked>
inline float3 Position(const PlanLane &l, uint32_t op) {
    // The operand has two meanings: the slot of a float3 when Linked, otherwise the reference to
    // the shader globals. Linked must therefore match the choice Execute made for the position
    // operand.
    if constexpr (Linked) return l.Read<float3>(op);
    else return l.Globals(op).objectPosition;
}

// ops: position source, tiling, octaves, additive, lacunarity, pattern (a
// number), out
template <bool Linked>
void CellularStep(const uint32_t *ops, const PlanLane &l) {
    // Tiling scales the position before the noise, so 2 on an axis fits twice as many cells along
    // it. ops[5] is the enum value itself and is cast, not read as a slot.
    const float3 p = Position<Linked>(l, ops[0]) * l.Read<float3>(ops[1]);
    const float v = cell_noise_eval(p, static_cast<CellularPattern>(ops[5]), l.Read<int>(ops[2]),
                                    l.Read<int>(ops[3]) != 0, l.Read<float>(ops[4]));
    l.Store(ops[6], float3{v, v, v});
}

// Indices into the operand array that Execute fills and MaterialXStep reads. kMaterialXOperands
// has to stay last, because it gives the array its size.
enum MaterialXOperand {
    kPosition,
    kAmplitude,
    kDistortion,
    kLacunarity,
    kJitter,
    kPivot,
    kOctaves,
    kAdditive, // read by the unified Worley pattern only
    kOutMin,   // these three by the unified patterns only
    kOutMax,
    kOutputChannel,
    kOut,
    kMaterialXOperands
};

// The pattern is a template argument, so the formula is selected at compile time and a lane reads
// just the operands its own branch names.
template <MaterialXPattern Pattern, bool Linked>
void MaterialXStep(const uint32_t *ops, const PlanLane &l) {
    const float3 p = Position<Linked>(l, ops[kPosition]);
    float3 value;
    if constexpr (Pattern == MaterialXPattern::CellNoise || Pattern == MaterialXPattern::UnifiedCell) {
        value = float3{CellNoiseFloat(p)};
    } else if constexpr (Pattern == MaterialXPattern::Noise || Pattern == MaterialXPattern::UnifiedPerlin) {
        value = float3{PerlinNoise3d(p) * l.Read<float>(ops[kAmplitude]) + l.Read<float>(ops[kPivot])};
    } else if constexpr (Pattern == MaterialXPattern::Fractal || Pattern == MaterialXPattern::UnifiedFractal) {
        value = float3{PerlinFractal3d(p, l.Read<int>(ops[kOctaves]), l.Read<float>(ops[kLacunarity]),
                                       l.Read<float>(ops[kDistortion])) *
                       l.Read<float>(ops[kAmplitude])};
    } else if constexpr (Pattern == MaterialXPattern::Worley) {
        // The third argument is the style: this pattern takes it from "octaves", the unified
        // Worley below from "additive".
        value = WorleyNoise3d(p, l.Read<float>(ops[kJitter]), l.Read<int>(ops[kOctaves]), 0);
    } else {
        value = WorleyNoise3d(p, l.Read<float>(ops[kJitter]), l.Read<int>(ops[kAdditive]), 0);
    }
    if constexpr (IsUnified(Pattern)) {
        // Remaps 0..1 linearly to the output range without clamping: with lo 2 and hi 4, 0.25
        // becomes 2.5 and 1.5 becomes 5. Any other channel value leaves the noise as computed.
        if (l.Read<int>(ops[kOutputChannel]) == 1) {
            const float3 lo = l.Read<float3>(ops[kOutMin]), hi = l.Read<float3>(ops[kOutMax]);
            value = lo + value * (hi - lo);
        }
    }
    l.Store(ops[kOut], value);
}

template <MaterialXPattern Pattern>
StepFunction MaterialXStepOf(bool linked) {
    return linked ? &PlanBuilder::ForLanes<&MaterialXStep<Pattern, true>>
                  : &PlanBuilder::ForLanes<&MaterialXStep<Pattern, false>>;
}

// Maps the run-time enum to a compile-time instantiation. UnifiedFractal leaves the switch and is
// served by the final return, which also gives the function a result on every path.
StepFunction MaterialXStepOf(MaterialXPattern pattern, bool linked) {
    switch (pattern) {
    case MaterialXPattern::CellNoise: return MaterialXStepOf<MaterialXPattern::CellNoise>(linked);
    case MaterialXPattern::Fractal: return MaterialXStepOf<MaterialXPattern::Fractal>(linked);
    case MaterialXPattern::Noise: return MaterialXStepOf<MaterialXPattern::Noise>(linked);
    case MaterialXPattern::Worley: return MaterialXStepOf<MaterialXPattern::Worley>(linked);
    case MaterialXPattern::UnifiedPerlin: return MaterialXStepOf<MaterialXPattern::UnifiedPerlin>(linked);
    case MaterialXPattern::UnifiedCell: return MaterialXStepOf<MaterialXPattern::UnifiedCell>(linked);
    case MaterialXPattern::UnifiedWorley: return MaterialXStepOf<MaterialXPattern::UnifiedWorley>(linked);
    case MaterialXPattern::UnifiedFractal: break;
    }
    return MaterialXStepOf<MaterialXPattern::UnifiedFractal>(linked);
}

// The name registered here is the same token that TypeToken returns; change both together.
const node_registry::AutoRegister cellNoiseNodeRegistration{
    "cell_noise", [](const std::string &name) -> ShaderNode * { return new CellNoiseNode(name); }};

} // namespace

float cell_noise_eval(const float3 &P, CellularPattern pattern, int32_t octaves, bool additive,
                      float lacunarity) noexcept {
    // A count from an input bounds the loop; no octave at all gives 0.
    const int32_t n = std::clamp(octaves, 0, kMaxNoiseOctaves);
    // Without this exit the additive case would divide 0 by 0 below, as norm grows only inside the
    // loop.
    if (n == 0) return 0.0f;
    float sum = 0.0f, amp = 1.0f, norm = 0.0f, freq = 1.0f;
    for (int32_t octave = 0; octave < n; ++octave) {
        // Distances are measured after scaling, so F1 and F2 are in cell units of the current
        // octave.
        const float3 q = P * freq;
        const float3 c = floor(q);
        float F1 = kFar, F2 = kFar;
        float3 nearest{0.0f};
        // The nearest feature point may lie in a neighbouring cell; searching the centre cell
        // alone would leave seams at cell borders.
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k) {
                    const float3 cell = c + float3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
                    const float3 f = cell + rand3(cell);
                    const float d = length(q - f);
                    // Strict: of equal distances the cell visited first wins.
                    if (d < F1) {
                        // The old nearest distance moves to F2 before F1 is overwritten. Distances
                        // 0.5, 0.3, 0.4 in this order give F1 0.3 and F2 first 0.5, then 0.4.
                        F2 = F1;
                        F1 = d;
                        nearest = f;
                    } else if (d < F2) {
                        F2 = d;
                    }
                }
        float v;
        switch (pattern) {
        // The clamp after the switch lifts the negative half to 0: a random value of 0.3 gives
        // -0.4 and ends as 0, while 0.75 gives 0.5.
        case CellularPattern::Cell: v = 2.0f * PointRandom(nearest) - 1.0f; break;
        case CellularPattern::Worley1: v = F1; break;
        case CellularPattern::Worley2: v = F2; break;
        default: v = 1.0f - F1; break;
        }
        v = clamp(v, 0.0f, 1.0f) * amp;
        // With two octaves of 0.8 and 0.4, the sum is 0.8 + 0.75 * 0.4 = 1.1 over a norm of 1.75,
        // about 0.63. The maximum would be 0.8 instead.
        if (additive) {
            sum += v;
            norm += amp;
        } else {
            sum = std::max(sum, v);
            // The maximum is not averaged, so the final division must leave it unchanged.
            norm = 1.0f;
        }
        amp *= kOctaveWeightDecay;
        // At a lacunarity of 1, the node's default, the octaves sample the same point, and more of
        // them do not change the result beyond rounding.
        freq *= lacunarity;
    }
    return clamp(sum / norm, 0.0f, 1.0f);
}

CellNoiseNode::CellNoiseNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("pattern", "Noise1");
    AddInput("amplitude", 1.0f);
    AddInput("distortion", 1.0f);
    AddInput("lacunarity", 1.0f);
    AddInput("pivot", 0.0f);
    AddInput("octaves", 1);
    AddInput("additive", 1);
    AddInput("tiling", float3{1.0f, 1.0f, 1.0f});
    AddInput("jitter", 1.0f);
    AddInput("out_min", float3{0.0f, 0.0f, 0.0f});
    AddInput("out_max", float3{1.0f, 1.0f, 1.0f});
    AddInput("output_channel", 1);
    AddInput("in", float3{1.0f, 1.0f, 1.0f});
    AddOutput("out", float4{0.0f, 0.0f, 0.0f, 0.0f});
}

const std::string &CellNoiseNode::TypeToken() const {
    static const std::string token = "cell_noise";
    return token;
}

void CellNoiseNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                            VariableMap &variables, const std::string &label) const {
    // The base call comes before the parameters are read.
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    // Read in this order whatever the pattern: the order fixes the slots.
    const Var<float> amplitude = GetParam<float>("amplitude", plan, variables, label);
    const Var<float> distortion = GetParam<float>("distortion", plan, variables, label);
    const Var<float> lacunarity = GetParam<float>("lacunarity", plan, variables, label);
    const Var<float> jitter = GetParam<float>("jitter", plan, variables, label);
    const Var<float> pivot = GetParam<float>("pivot", plan, variables, label);
    const Var<float3> tiling = GetParam<float3>("tiling", plan, variables, label);
    const Var<int> octaves = GetParam<int>("octaves", plan, variables, label);
    const PatternChoice pattern = ChoosePattern(Inputs().at("pattern").stringValue);
    // An unlinked "in" is never read: its stored value means nothing.
    const bool linked = InputLinks().count("in") != 0;
    // Either value fits the same 32-bit operand; the "linked" flag also selects the step template
    // that knows how to interpret it.
    const uint32_t position = linked ? uint32_t{GetParam<float3>("in", plan, variables, label)} : uint32_t{sg};
    ComputeVariable &out = Output(variables, plan, "out", label);

    if (!pattern.materialX) {
        // Read here rather than with the common parameters, so other patterns take no slot for it,
        // apart from the unified Worley, which reads it further down.
        const Var<int> additive = GetParam<int>("additive", plan, variables, label);
        const StepFunction step =
            linked ? &PlanBuilder::ForLanes<&CellularStep<true>> : &PlanBuilder::ForLanes<&CellularStep<false>>;
        plan.Emit(step, {position, tiling, octaves, additive, lacunarity, static_cast<uint32_t>(pattern.cellular),
                         out.Publish<float3>(plan)});
        return;
    }
    // Sized by the enum, so each index below is valid whatever the pattern.
    std::vector<uint32_t> ops(kMaterialXOperands, 0u); // operands a pattern does not read stay 0
    ops[kPosition] = position;
    ops[kAmplitude] = amplitude;
    ops[kDistortion] = distortion;
    ops[kLacunarity] = lacunarity;
    ops[kJitter] = jitter;
    ops[kPivot] = pivot;
    ops[kOctaves] = octaves;
    if (pattern.mtlx == MaterialXPattern::UnifiedWorley) ops[kAdditive] = GetParam<int>("additive", plan, variables, label);
    // The remap operands are read for the unified patterns alone; the step's own IsUnified test
    // keeps the others from using their zero entries as slots.
    if (IsUnified(pattern.mtlx)) {
        ops[kOutMin] = GetParam<float3>("out_min", plan, variables, label);
        ops[kOutMax] = GetParam<float3>("out_max", plan, variables, label);
        ops[kOutputChannel] = GetParam<int>("output_channel", plan, variables, label);
    }
    ops[kOut] = out.Publish<float3>(plan);
    plan.Emit(MaterialXStepOf(pattern.mtlx, linked), ops);
}

} // namespace orvane
