// A light deep in a light BVH behind clamped choices: the product of the
// descent's choices would underflow (0.01 per level, about 19 levels), and
// then the sampled light's contribution divides by a denormal or by 0. Such
// a leaf has probability 0 in every descent and in the density the
// evaluation side computes, alike; a leaf whose product is a normal float
// keeps it exactly.
#include "Integrator/Internal/LightSampler/LightBVHImportance.h"
#include "Integrator/Internal/LightSampler/LightBVHTraversal.h"
#include "Integrator/Internal/Sampler/MLTGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using compute::float3;

LightBounds PointBounds(float3 where, float phi) {
    LightBounds b;
    b.b = box3f{where};
    b.w = float3{0.0f, 0.0f, 1.0f};
    b.phi = phi;
    b.cosTheta_o = -1.0f; // emits in every direction
    b.cosTheta_e = 0.0f;
    return b;
}

// A chain of `depth` interior nodes: each has a bright light next to the
// receiver as its first child and the rest of the chain (dim, far) as its
// second, so every step towards the last light is the clamped choice 0.01.
// Node 2k is interior k, 2k + 1 its bright leaf (light k), 2 depth the last
// leaf (light `depth`).
std::vector<LightBVHCompactNode> Chain(uint32_t depth) {
    std::vector<LightBVHCompactNode> nodes(2 * depth + 1);
    const LightBounds dim = PointBounds(float3{0.0f, 0.0f, 1000.0f}, 1e-3f);
    for (uint32_t k = 0; k < depth; ++k) {
        nodes[2 * k].lightBounds = dim;
        nodes[2 * k].childOrLightIndex = 2 * k + 2;
        nodes[2 * k + 1].lightBounds = PointBounds(float3{0.0f, 0.0f, 1.0f}, 1e6f);
        nodes[2 * k + 1].childOrLightIndex = k;
        nodes[2 * k + 1].isLeaf = 1;
    }
    nodes[2 * depth].lightBounds = dim;
    nodes[2 * depth].childOrLightIndex = depth;
    nodes[2 * depth].isLeaf = 1;
    return nodes;
}

TEST(LightBVHDescent, ALeafBeyondTheFloatRangeHasProbabilityZeroOnBothSides) {
    const float3 P{0.0f}, N{0.0f}; // a point in a medium: no cosine factor
    // Every draw above 0.99 takes the second, clamped child.
    std::vector<float> chain(MLTGenerator::kChainFloats, 0.995f);
    struct Row {
        uint32_t depth;
        bool carried; // the last leaf's probability is a normal float
    };
    const Row rows[] = {
        {5, true},   // 1e-10
        {18, true},  // 1e-36
        {19, false}, // 1e-38: below the smallest normal float
        {40, false}, // 1e-80: 0 in float arithmetic
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "depth " << row.depth);
        const std::vector<LightBVHCompactNode> nodes = Chain(row.depth);
        const LightBVHTree tree{nodes.data(), nullptr, 0u, 0u};

        SamplerState draws{MLTGenerator{chain.data(), 0u}};
        float pdf = 1.0f;
        EXPECT_EQ(DescendLightBVH(tree, P, N, draws, pdf), row.depth) << "the draws reach the last leaf";
        float expected = 1.0f;
        for (uint32_t k = 0; k < row.depth; ++k) expected *= 1.0f - 0.99f;
        if (!row.carried) expected = 0.0f;
        EXPECT_EQ(pdf, expected);
        EXPECT_EQ(LightBVHLeafProbability(tree, row.depth, P, N, 0u), expected) << "the evaluation side agrees";
        EXPECT_FLOAT_EQ(LightBVHLeafProbability(tree, 0u, P, N, 0u), 0.99f) << "the first bright light";

        // The descent over descent nodes, with the same choices.
        std::vector<LightBVHDescentNode> descent(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            descent[i].childOrLightIndex = nodes[i].childOrLightIndex;
            descent[i].isLeaf = nodes[i].isLeaf;
        }
        SamplerState again{MLTGenerator{chain.data(), 0u}};
        float fast = 1.0f;
        EXPECT_EQ(DescendLightBVHFast(descent.data(), nullptr, 0u, 0u, again, fast,
                                      [](const LightBVHDescentNode &, uint32_t) { return 0.99f; }),
                  row.depth);
        EXPECT_EQ(fast, expected);
    }
}

} // namespace
} // namespace orvane
