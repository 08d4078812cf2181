/*
 * Maps a seed and an input to a repeatable number between two bounds. Execute resolves the four
 * inputs and emits RandomValueStep, which hashes the sum of seed and input and interpolates with
 * one draw. The step reads no shading globals, so without links a node gives one value everywhere.
 */
#include "Scene/Internal/RandomValueNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/Random.h"

namespace orvane {

namespace {

// Seeds are an integer quantity divided by 2^28: rng_init multiplies by 2^32,
// so 16 times the seed enters its hash.
constexpr float kSeedScale = 268435456.0f;

// ops: in, min, max, seed, out
void RandomValueStep(const uint32_t *ops, const PlanLane &l) {
    // Seed 3 with in 0.5 makes 3.5 / 2^28, which enters the hash as 56. The sum is a float, so at
    // seed 2^24 an in of 0.25 is rounded away.
    const float x = (static_cast<float>(l.Read<int>(ops[3])) + l.Read<float>(ops[0])) / kSeedScale;
    uint32_t state = rng_init(x);
    // Bounds aren't sorted: with min above max, the result runs down from min as the draw grows.
    l.Store(ops[4], compute::lerp(l.Read<float>(ops[1]), l.Read<float>(ops[2]), rng_next(state)));
}

const node_registry::AutoRegister randomValueNodeRegistration{
    "random_value", [](const std::string &name) -> ShaderNode * { return new RandomValueNode(name); }};

} // namespace

RandomValueNode::RandomValueNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("in", 0.0f);
    AddInput("min", 0.0f);
    AddInput("max", 1.0f);
    AddInput("seed", 0);
    AddOutput("out", 0.0f);
}

const std::string &RandomValueNode::TypeToken() const {
    static const std::string token = "random_value";
    return token;
}

void RandomValueNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                              VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const Var<float> in = GetParam<float>("in", plan, variables, label);
    const Var<float> min = GetParam<float>("min", plan, variables, label);
    const Var<float> max = GetParam<float>("max", plan, variables, label);
    const Var<int> seed = GetParam<int>("seed", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    plan.Emit<&RandomValueStep>({in, min, max, seed, out.Publish<float>(plan)});
}

} // namespace orvane
