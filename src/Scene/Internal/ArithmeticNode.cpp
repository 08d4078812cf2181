/*
 * Turns a declared mode into one step of the plan. Two tables, built at compile time and indexed
 * by mode, hold the scalar operations and the lane steps. Execute runs the linked nodes, picks a
 * step function and emits it with the operand handles; the step later reads X and Y, computes and
 * stores "out". Apply goes through the scalar table directly, so both tables must agree on what a
 * mode number means.
 */
#include "Scene/Internal/ArithmeticNode.h"

#include "Internal/NodeRegistry.h"

#include <array>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

// Length of both tables, which are indexed without a bounds check. A new operation numbered 43
// needs this raised, or Normalized turns it into mode 0.
constexpr int kModeCount = 43;
// Single-precision pi, as the rotation mode uses it.
constexpr float kPi = compute::pi;

inline float3 Splat(float v) { return float3{v, v, v}; }

// Some modes have rules of their own. Mode 23 is a floored modulo that takes the sign of Y: X =
// -1, Y = 3 gives -1 - 3 * floor(-1/3) = 2. Mode 27 mirrors X only if Y has unit length, as Y is
// not normalised here. Mode 31 raises the magnitude and puts the sign back, so -2 with exponent 2
// gives -4 and a negative base yields no NaN.
template <int Mode>
inline float3 Operate(float3 X, float3 Y, float a) {
    using namespace compute;
    if constexpr (Mode == 0) return X + Y;
    else if constexpr (Mode == 1) return X - Y;
    else if constexpr (Mode == 2) return (X + Y) * 0.5f;
    else if constexpr (Mode == 3) return X * Y;
    else if constexpr (Mode == 4) {
        float3 q = X / Y; // infinities stay; 0/0 and the like become 0
        for (int i = 0; i < 3; ++i)
            if (std::isnan(q[i])) q[i] = 0.0f;
        return q;
    } else if constexpr (Mode == 5) return Splat(1.0f) - X;
    else if constexpr (Mode == 6) return X;
    else if constexpr (Mode == 7) return min(X, Y);
    else if constexpr (Mode == 8) return max(X, Y);
    else if constexpr (Mode == 9) return Splat(dot(X, Y));
    else if constexpr (Mode == 10 || Mode == 41) return Splat(length(X));
    else if constexpr (Mode == 11) return abs(X);
    else if constexpr (Mode == 12) return acos(X);
    else if constexpr (Mode == 13) return asin(X);
    else if constexpr (Mode == 14) return atan2(Y, X);
    else if constexpr (Mode == 15) return ceil(X);
    else if constexpr (Mode == 16) return cos(X);
    else if constexpr (Mode == 17) return cross(X, Y);
    else if constexpr (Mode == 18) return Splat(length(X - Y));
    else if constexpr (Mode == 19) return exp(X);
    else if constexpr (Mode == 20) return floor(X);
    else if constexpr (Mode == 21) return Y - X;
    else if constexpr (Mode == 22) return log(X) / log(Y);
    else if constexpr (Mode == 23) return X - Y * floor(X / Y);
    else if constexpr (Mode == 24) return normalize(X);
    else if constexpr (Mode == 26) return pow(X, Y);
    else if constexpr (Mode == 27) return X - 2.0f * dot(Y, X) * Y;
    else if constexpr (Mode == 29) {
        // Turns X about the z axis and leaves z alone; Y plays no part. With a = 90, c is about 0
        // and s is 1, so (1, 0, 5) becomes about (0, 1, 5).
        const float theta = a * kPi / 180.0f;
        const float c = std::cos(theta), s = std::sin(theta);
        return float3{X.x * c - X.y * s, X.x * s + X.y * c, X.z};
    } else if constexpr (Mode == 30) return round(X);
    else if constexpr (Mode == 31) return copysign(Splat(1.0f), X) * pow(abs(X), Y);
    else if constexpr (Mode == 32) {
        float3 r;
        for (int i = 0; i < 3; ++i) r[i] = X[i] < 0.0f ? -1.0f : (X[i] == 0.0f ? 0.0f : 1.0f); // NaN gives 1
        return r;
    } else if constexpr (Mode == 33) return sin(X);
    else if constexpr (Mode == 34) return sqrt(X);
    else if constexpr (Mode == 35) return tan(X);
    else if constexpr (Mode == 36) {
        // For X at or above 0 this is a triangle wave of period 1: 0.25 gives 1 - |0.5 - 1| = 0.5,
        // 0.5 gives the peak 1, and 0.75 gives 0.5 again.
        const float3 f = X - trunc(X);
        return Splat(1.0f) - abs(2.0f * f - 1.0f);
    } else if constexpr (Mode == 37) return fract(X);
    else if constexpr (Mode == 38) return -X;
    else if constexpr (Mode == 39) {
        float3 r;
        // A zero component, of either sign, yields 0 instead of an infinity.
        for (int i = 0; i < 3; ++i) r[i] = X[i] == 0.0f ? 0.0f : 1.0f / X[i];
        return r;
    } else if constexpr (Mode == 40) return Splat(std::abs(X.x) + std::abs(X.y) + std::abs(X.z));
    else if constexpr (Mode == 42) return Splat(dot(X, X));
    else return X + Y; // 25, 28 and every value without an operation of its own
}

// Modes computed on all four components at once, with the same IEEE
// operations in the same order as Operate (so both give the same bits); w is
// cleared, as a float3 store does.
template <int Mode>
constexpr bool kQuadMode = Mode == 0 || Mode == 1 || Mode == 2 || Mode == 3 || Mode == 5 || Mode == 6 ||
                           Mode == 7 || Mode == 8 || Mode == 9 || Mode == 10 || Mode == 11 || Mode == 18 ||
                           Mode == 21 || Mode == 24 || Mode == 25 || Mode == 27 || Mode == 28 || Mode == 38 ||
                           Mode == 41 || Mode == 42;

typedef int IntQuad __attribute__((vector_size(16)));

// Masks the bits as integers, so w becomes +0 even if the arithmetic left a NaN or infinity there.
inline PlanQuad Xyz(PlanQuad q) { return reinterpret_cast<PlanQuad>(reinterpret_cast<IntQuad>(q) & IntQuad{-1, -1, -1, 0}); }
// Leaves w out of the sum, since the fourth component of an operand is not part of the float3. The
// order x + y + z is kept because another order could round differently from the scalar form.
inline float Dot3(PlanQuad a, PlanQuad b) {
    const PlanQuad p = a * b;
    return p[0] + p[1] + p[2];
}
inline PlanQuad SplatQuad(float v) { return PlanQuad{v, v, v, v}; }

// Needs a branch for each mode listed in kQuadMode other than 0, 25 and 28, which are meant to
// reach the final X + Y. A mode added to that list but not here would silently add. Mode 11 takes
// the absolute value by clearing the sign bit.
template <int Mode>
inline PlanQuad OperateQuad(PlanQuad X, PlanQuad Y) {
    if constexpr (Mode == 1) return X - Y;
    else if constexpr (Mode == 2) return (X + Y) * 0.5f;
    else if constexpr (Mode == 3) return X * Y;
    else if constexpr (Mode == 5) return 1.0f - X;
    else if constexpr (Mode == 6) return X;
    else if constexpr (Mode == 7) return Y < X ? Y : X; // std::min(X, Y)
    else if constexpr (Mode == 8) return X < Y ? Y : X; // std::max(X, Y)
    else if constexpr (Mode == 9) return SplatQuad(Dot3(X, Y));
    else if constexpr (Mode == 10 || Mode == 41) return SplatQuad(std::sqrt(Dot3(X, X)));
    else if constexpr (Mode == 11) return reinterpret_cast<PlanQuad>(reinterpret_cast<IntQuad>(X) & 0x7fffffff);
    else if constexpr (Mode == 18) {
        const PlanQuad d = X - Y;
        return SplatQuad(std::sqrt(Dot3(d, d)));
    } else if constexpr (Mode == 21) return Y - X;
    else if constexpr (Mode == 24) return X * (1.0f / std::sqrt(Dot3(X, X)));
    else if constexpr (Mode == 27) return X - 2.0f * Dot3(Y, X) * Y;
    else if constexpr (Mode == 38) return -X;
    else if constexpr (Mode == 42) return SplatQuad(Dot3(X, X));
    else return X + Y;
}

// ops: X, Y, x_amount, out
template <int Mode>
void ArithmeticStep(const uint32_t *ops, const PlanLane &f) {
    // The choice is made at compile time, so a step carries no test of the mode at run time. Only
    // the scalar path reads x_amount, which no quad mode uses.
    if constexpr (kQuadMode<Mode>) {
        f.StoreQuad(ops[3], Xyz(OperateQuad<Mode>(f.ReadQuad(ops[0]), f.ReadQuad(ops[1]))));
    } else {
        f.Store(ops[3], Operate<Mode>(f.Read<float3>(ops[0]), f.Read<float3>(ops[1]), f.Read<float>(ops[2])));
    }
}

// Entry i is Operate<i>, because the sequence counts up from 0; the tables rely on this to be
// indexed by mode.
template <int... Modes>
constexpr std::array<float3 (*)(float3, float3, float), sizeof...(Modes)> MakeOperations(
    std::integer_sequence<int, Modes...>) {
    return {&Operate<Modes>...};
}

constexpr auto kOperations = MakeOperations(std::make_integer_sequence<int, kModeCount>{});

template <int... Modes>
constexpr std::array<StepFunction, sizeof...(Modes)> MakeStepFunctions(std::integer_sequence<int, Modes...>) {
    return {&PlanBuilder::ForLanes<&ArithmeticStep<Modes>>...};
}
constexpr auto kStepFunctions = MakeStepFunctions(std::make_integer_sequence<int, kModeCount>{});

// Any mode outside 0..42 computes X + Y, as mode 0 does.
int Normalized(int mode) { return mode >= 0 && mode < kModeCount ? mode : 0; }

// The string here must equal TypeToken(), so that a node is created under the same token it
// reports.
const node_registry::AutoRegister arithmeticNodeRegistration{
    "arithmetic", [](const std::string &name) -> ShaderNode * { return new ArithmeticNode(name); }};

} // namespace

// With nothing linked or changed, the defaults give mode 0 on two vectors of ones, so "out" is (2,
// 2, 2).
ArithmeticNode::ArithmeticNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("X", float3{1.0f, 1.0f, 1.0f});
    AddInput("Y", float3{1.0f, 1.0f, 1.0f});
    AddInput("x_amount", 1.0f);
    AddInput("y_amount", 1.0f);
    AddInput("mode", 0);
    AddOutput("out", float3{1.0f, 1.0f, 1.0f});
}

const std::string &ArithmeticNode::TypeToken() const {
    static const std::string token = "arithmetic";
    return token;
}

// Uses the scalar form even for modes whose step works on quads, which is why the two forms must
// match bit for bit.
float3 ArithmeticNode::Apply(int mode, float3 x, float3 y, float degrees) {
    return kOperations[Normalized(mode)](x, y, degrees);
}

// The base call comes first: it runs the linked nodes, whose variables the GetParam calls below
// then look up under the same label.
void ArithmeticNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                             VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    Output(variables, plan, "out", label);
    const Var<float3> x = GetParam<float3>("X", plan, variables, label);
    const Var<float3> y = GetParam<float3>("Y", plan, variables, label);
    const Var<float> a = GetParam<float>("x_amount", plan, variables, label);
    // Only the declared constant chooses the operation: a link to "mode" or
    // an animated "mode" has no effect.
    const int mode = Normalized(Inputs().at("mode").intValue);
    ComputeVariable &out = Output(variables, plan, "out", label);
    // The order of the operands is the layout ArithmeticStep indexes as ops[0] to ops[3]; change
    // both together.
    plan.Emit(kStepFunctions[mode], {x, y, a, out.Publish<float3>(plan)});
}

} // namespace orvane
