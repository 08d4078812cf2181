#pragma once
// Small shader nodes and helpers that the shader-graph tests share: a source
// that publishes a fixed value with a chosen type tag, a reader that hands an
// input through unchanged as read, and a runner over the process-wide
// parameter block.

#include "Scene/ShaderGraph/ExecutableNode.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <cstring>
#include <string>

namespace orvane::test {

// Publishes `value` on `output` as a T (int: the bits of value.x).
template <typename T>
class SourceNode : public ExecutableNode {
public:
    SourceNode(std::string name, std::string output_, float4 value_)
        : ExecutableNode{std::move(name)}, output{std::move(output_)}, value{value_} {
        AddOutput(output, NodeParam{value});
    }
    const std::string &TypeToken() const override {
        static const std::string token = "test_source";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        T v;
        if constexpr (std::is_same_v<T, int>) v = static_cast<int>(value.x);
        else if constexpr (std::is_same_v<T, float>) v = value.x;
        else if constexpr (std::is_same_v<T, float2>) v = value.xy();
        else if constexpr (std::is_same_v<T, float3>) v = value.xyz();
        else v = value;
        Output(variables, plan, output, label).Store(plan, plan.Constant(v));
    }
    using ExecutableNode::Execute;

private:
    std::string output;
    float4 value;
};

// Reads input "in" as a T and publishes the bytes it read, unconverted, as
// the float4 "out" (an int read lands as its bits in x; unread components 0).
template <typename T>
class ReaderNode : public ExecutableNode {
public:
    explicit ReaderNode(std::string name, NodeParam declared = NodeParam{float4{0.5f, 1.5f, 2.5f, 3.5f}})
        : ExecutableNode{std::move(name)} {
        AddInput("in", std::move(declared));
        AddOutput("out", NodeParam{float4{}});
    }
    const std::string &TypeToken() const override {
        static const std::string token = "test_reader";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        const Var<T> in = GetParam<T>("in", plan, variables, label);
        plan.Emit<&Pass>({in, Output(variables, plan, "out", label).template Publish<float4>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Pass(const uint32_t *ops, const PlanLane &f) {
        const T v = f.Read<T>(ops[0]);
        float4 r{};
        std::memcpy(static_cast<void *>(&r), &v, std::is_same_v<T, float3> ? 12 : sizeof(T));
        f.Register(ops[1]) = r;
    }
};

// Runs a plan over the process-wide parameter block as the host holds it.
inline float4 RunPlan(const ShaderPlan &plan, const ShaderGlobals &sg, ShadingPoint point = {}) {
    point.globals = &sg;
    point.parameters = ShaderNode::GetParameterBlockData().data();
    point.parameterBytes = ShaderNode::GetParameterBlockData().size();
    return plan.Run(point);
}

// A deterministic spread of shading points: positions, normals and the rest
// over a few units, different for every index.
inline ShaderGlobals GridPoint(int i) {
    ShaderGlobals sg;
    const float a = static_cast<float>(i % 5) - 2.0f, b = static_cast<float>((i / 5) % 5) - 2.0f,
                c = static_cast<float>(i / 25) - 1.5f;
    sg.position = float3{0.75f * a + 0.1f, 0.6f * b - 0.05f, 0.9f * c};
    sg.objectPosition = sg.position * 0.5f;
    sg.uv = float2{0.1f * static_cast<float>(i % 7), 0.05f * static_cast<float>(i % 11)};
    sg.normal = compute::normalize(float3{a + 0.3f, b - 0.2f, 1.0f});
    sg.geometricNormal = sg.normal;
    sg.tangent = compute::normalize(float3{1.0f, 0.1f * a, 0.0f});
    sg.rayDirection = compute::normalize(float3{0.2f * b, 0.1f * a, -1.0f});
    sg.backFacing = (i % 3) == 0;
    sg.hitDistance = 1.0f + 0.25f * static_cast<float>(i % 4);
    sg.idHash = static_cast<uint>(i * 2654435761u);
    return sg;
}
inline constexpr int kGridPoints = 100;

inline bool SameFloat(float a, float b, float tolerance = 1e-5f) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::abs(a - b) <= tolerance * std::max(1.0f, std::abs(b));
}

} // namespace orvane::test
