#include "Scene/Internal/RampNode.h"

#include "Internal/NodeRegistry.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

constexpr int kKeys = 16;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kSqrtTwo = 1.4142135f;

const std::string &ColorName(int i) {
    static const auto names = [] {
        std::vector<std::string> n;
        for (int k = 0; k < kKeys; ++k) n.push_back("color_" + std::to_string(k));
        return n;
    }();
    return names[i];
}
const std::string &PositionName(int i) {
    static const auto names = [] {
        std::vector<std::string> n;
        for (int k = 0; k < kKeys; ++k) n.push_back("pos_" + std::to_string(k));
        return n;
    }();
    return names[i];
}

// The ramp coordinate from the hit's uv, taken modulo 1. ops: globals, out
template <int Mode>
void CoordinateStep(const uint32_t *ops, const PlanLane &l) {
    const float2 uv = l.Globals(ops[0]).uv;
    const float u = fract(uv.x), v = fract(uv.y);
    float t;
    if constexpr (Mode == 0) t = v;
    else if constexpr (Mode == 1) t = u;
    else if constexpr (Mode == 2) t = (u + v) * 0.5f;
    // The angle from the +v direction around the texture's centre.
    else if constexpr (Mode == 3) t = (std::atan2(u - 0.5f, v - 0.5f) + pi) * kInverseTwoPi;
    else t = clamp(length(float2{u - 0.5f, v - 0.5f}) * kSqrtTwo, 0.0f, 1.0f);
    l.Store(ops[1], t);
}

// ops: in, out
void ClampedInputStep(const uint32_t *ops, const PlanLane &l) {
    l.Store(ops[1], clamp(l.Read<float>(ops[0]), 0.0f, 1.0f));
}

// ops: t, out, segment count n, then per segment its upper position, lower
// position, lower colour and upper colour. The first segment in order whose
// upper position is at least t takes t; none (t above every key, or NaN)
// gives black.
template <int Interpolation>
void RampStep(const uint32_t *ops, const PlanLane &l) {
    const float t = l.Read<float>(ops[0]);
    const uint32_t n = ops[2];
    float3 result{0.0f};
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t *s = ops + 3 + 4 * k;
        const float hi = l.Read<float>(s[0]);
        if (!(t <= hi)) continue;
        const float lo = l.Read<float>(s[1]);
        const float3 cLo = l.Read<float3>(s[2]);
        if constexpr (Interpolation == 0) {
            result = cLo;
        } else {
            const float3 cHi = l.Read<float3>(s[3]);
            const float x = (t - lo) / (hi - lo);
            // Cosine weights are not clamped: below a segment they mirror.
            const float f = Interpolation == 4 ? 0.5f * (std::cos(pi * (x + 1.0f)) + 1.0f) : clamp(x, 0.0f, 1.0f);
            result = lerp(cLo, cHi, f);
        }
        break;
    }
    l.Store(ops[1], result);
}

const node_registry::AutoRegister rampNodeRegistration{
    "ramp", [](const std::string &name) -> ShaderNode * { return new RampNode(name); }};

} // namespace

RampNode::RampNode(std::string name) : ExecutableNode{std::move(name)} {
    for (int i = 0; i < kKeys; ++i) {
        AddInput(ColorName(i), float3{0.0f, 0.0f, 0.0f});
        AddInput(PositionName(i), -1.0f);
    }
    AddInput("mode", 0);
    AddInput("interpolation", 1);
    AddInput("in", 0.0f);
    AddOutput("out", float3{0.0f, 0.0f, 1.0f});
}

const std::string &RampNode::TypeToken() const {
    static const std::string token = "ramp";
    return token;
}

void RampNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                       VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);

    // The keys that take part and their order come from the stored
    // positions: a linked or animated position moves its key within this
    // order but neither re-sorts nor switches keys.
    struct Key {
        float position;
        int index;
    };
    std::vector<Key> keys;
    for (int i = 0; i < kKeys; ++i) {
        const float p = Inputs().at(PositionName(i)).floatValue;
        if (p >= 0.0f) keys.push_back(Key{p, i}); // NaN is off, -0 on
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.position < b.position; });
    if (keys.empty()) {
        out.Store(plan, plan.Constant(float3{0.0f}));
        return;
    }
    // The first key acts from 0 and the last up to 1.
    if (keys.front().position > 0.0f) keys.insert(keys.begin(), Key{0.0f, keys.front().index});
    if (keys.back().position < 1.0f) keys.push_back(Key{1.0f, keys.back().index});

    Var<float> t;
    if (InputLinks().count("in")) {
        t = plan.Temporary<float>();
        plan.Emit<&ClampedInputStep>({GetParam<float>("in", plan, variables, label), t});
    } else {
        const int mode = Inputs().at("mode").intValue;
        if (mode >= 0 && mode <= 4) plan.NoteReadsRecord(kRecordUV); // the coordinate steps read the hit's uv
        switch (mode) {
        case 0: t = plan.Temporary<float>(); plan.Emit<&CoordinateStep<0>>({sg, t}); break;
        case 1: t = plan.Temporary<float>(); plan.Emit<&CoordinateStep<1>>({sg, t}); break;
        case 2: t = plan.Temporary<float>(); plan.Emit<&CoordinateStep<2>>({sg, t}); break;
        case 3: t = plan.Temporary<float>(); plan.Emit<&CoordinateStep<3>>({sg, t}); break;
        case 4: t = plan.Temporary<float>(); plan.Emit<&CoordinateStep<4>>({sg, t}); break;
        case 5: t = GetParam<float>("in", plan, variables, label); break;
        default: t = plan.Constant(0.0f); break;
        }
    }

    const size_t n = keys.size();
    std::vector<uint32_t> ops{t, 0u, static_cast<uint32_t>(n - 1)};
    for (size_t k = 1; k < n; ++k) {
        const Var<float> hi = k == n - 1 ? plan.Constant(1.0f) : GetParam<float>(PositionName(keys[k].index), plan, variables, label);
        const Var<float> lo = k == 1 ? plan.Constant(0.0f) : GetParam<float>(PositionName(keys[k - 1].index), plan, variables, label);
        const Var<float3> cHi = GetParam<float3>(ColorName(keys[k].index), plan, variables, label);
        const Var<float3> cLo = GetParam<float3>(ColorName(keys[k - 1].index), plan, variables, label);
        ops.insert(ops.end(), {hi, lo, cLo, cHi});
    }
    ops[1] = out.Publish<float3>(plan);
    const int interpolation = Inputs().at("interpolation").intValue;
    if (interpolation == 0) plan.Emit<&RampStep<0>>(ops);
    else if (interpolation == 4) plan.Emit<&RampStep<4>>(ops);
    else plan.Emit<&RampStep<1>>(ops);
}

} // namespace orvane
