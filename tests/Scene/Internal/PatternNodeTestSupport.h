#pragma once
// What the pattern-node tests share: a graph of one node under test whose
// inputs can be linked to quantities of the shading point (through
// "shader_globals"), the plan of one of its outputs, and a fixture that runs
// every test with plan constants ("jit" on) and with the parameter block
// ("jit" off).

#include "Scene/ShaderGraph/ShaderTestNodes.h"

#include "Internal/NodeRegistry.h"
#include "Scene/ShaderGraph/GraphEvaluation.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

// shader_globals "type" values used as per-point sources.
inline constexpr int kSourceUv = 0;       // a float2
inline constexpr int kSourcePosition = 1; // float3, world
inline constexpr int kSourceNormal = 4;
inline constexpr int kSourceObjectPosition = 11;

// A colour in [0, 1)^3 that varies over the shading points of the grid.
inline float3 UnitColor(const ShaderGlobals &sg) {
    return compute::fract(sg.position * float3{0.61f, 0.37f, 0.83f} + 0.5f);
}

// Publishes UnitColor of the shading point as the float3 "out".
class UnitColorNode : public ExecutableNode {
public:
    explicit UnitColorNode(std::string name) : ExecutableNode{std::move(name)} { AddOutput("out", float3{0.0f}); }
    const std::string &TypeToken() const override {
        static const std::string token = "test_unit_color";
        return token;
    }
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override {
        ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
        plan.Emit<&Step>({sg, Output(variables, plan, "out", label).Publish<float3>(plan)});
    }
    using ExecutableNode::Execute;

private:
    static void Step(const uint32_t *ops, const PlanLane &l) { l.Store(ops[1], UnitColor(l.Globals(ops[0]))); }
};

struct PatternGraph {
    NodeMap nodes;
    ShaderDiagnostics diagnostics{"pattern"};

    GraphNode &Add(const std::string &token, const std::string &name) {
        nodes[name].reset(node_registry::CreateNode(token, name));
        EXPECT_TRUE(nodes[name]) << token << " is not registered";
        return *nodes[name];
    }
    GraphNode &operator[](const std::string &name) { return *nodes.at(name); }
    // Files the link at both ends, as NodeGraph::ConnectNodes does.
    void Connect(const std::string &node, const std::string &input, const std::string &source,
                 const std::string &output = "out") {
        nodes.at(node)->Connect(input, source, output);
        nodes.at(source)->Connect(output, node, input);
    }
    // Links node.input to a shader_globals quantity of the shading point,
    // scaled per channel by `scale`.
    void LinkGlobal(const std::string &node, const std::string &input, int type, float3 scale = float3{1.0f}) {
        const std::string source = node + "_" + input + "_src";
        GraphNode &g = Add("shader_globals", source);
        g.SetValue("type", type, false);
        g.SetValue("emission_color", scale, false);
        Connect(node, input, source);
    }
    // Links node.input to a source that publishes `value` as a T.
    template <typename T>
    void LinkConstant(const std::string &node, const std::string &input, float4 value) {
        const std::string source = node + "_" + input + "_const";
        nodes[source] = std::make_unique<SourceNode<T>>(source, "out", value);
        Connect(node, input, source);
    }
    // Links node.input to UnitColor of the shading point.
    void LinkUnitColor(const std::string &node, const std::string &input) {
        const std::string source = node + "_" + input + "_color";
        nodes[source] = std::make_unique<UnitColorNode>(source);
        Connect(node, input, source);
    }
    ShaderPlan Plan(const std::string &node, const std::string &output = "out",
                    const DeviceResource *resource = nullptr) {
        return BuildOutputPlan(nodes, node, output, diagnostics, resource);
    }
};

// Every test twice: parameters baked into the plan ("jit" on) and read from
// the parameter block ("jit" off).
class PatternNodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        settings.jit = GetParam();
        ShaderNode::SetGlobalSettings(&settings);
        ShaderNode::ResetParameterBlock();
    }
    void TearDown() override { ShaderNode::SetGlobalSettings(nullptr); }

    ShaderSettings settings;
};

inline std::string JitName(const ::testing::TestParamInfo<bool> &info) { return info.param ? "jit" : "block"; }

#define ORVANE_PATTERN_TEST_SUITE(Fixture)                                                                         \
    INSTANTIATE_TEST_SUITE_P(Parameters, Fixture, ::testing::Bool(), ::orvane::test::JitName)

// The three channels of a plan result against an expected colour.
inline ::testing::AssertionResult SameColor(const float4 &r, const float3 &expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 3; ++c)
        if (!SameFloat(r[c], expected[c], tolerance))
            return ::testing::AssertionFailure() << "channel " << c << ": " << r[c] << " vs " << expected[c] << " (got ("
                                                 << r.x << ", " << r.y << ", " << r.z << "), expected (" << expected.x
                                                 << ", " << expected.y << ", " << expected.z << "))";
    return ::testing::AssertionSuccess();
}

} // namespace orvane::test
