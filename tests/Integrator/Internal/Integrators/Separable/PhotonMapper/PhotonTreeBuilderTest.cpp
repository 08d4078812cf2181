// The photon kd-tree over whole nodes: for a table of photon counts the
// build leaves a valid tree that is a permutation of the input with every
// position still paired with its photon index; the validator rejects a
// swapped node; a count one past the buffer builds the buffer's photons.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonTreeBuilder.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orvane {
namespace {

struct TreeBuild {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    PhotonKdTreeBuilder builder;
    TreeBuild() { builder.CompileShaders(device); }
};

// n photons; `coarse` draws coordinates from four values, so that many tie.
std::vector<PhotonTreeNode> RandomNodes(uint32_t n, bool coarse, std::mt19937 &rng) {
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::uniform_int_distribution<int> few(0, 3);
    std::vector<PhotonTreeNode> nodes(n);
    for (uint32_t i = 0; i < n; ++i) {
        const auto c = [&] { return coarse ? static_cast<float>(few(rng)) : u(rng); };
        const float x = c(), y = c(), z = c();
        nodes[i] = PhotonTreeNode::Of(compute::float3{x, y, z}, i);
    }
    return nodes;
}

// Every photon index once, each with the position it came with.
void ExpectPermutation(const std::vector<PhotonTreeNode> &input, const std::vector<PhotonTreeNode> &tree,
                       uint32_t n) {
    std::vector<int> seen(input.size(), 0);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = tree[i].PhotonIndex();
        ASSERT_LT(k, input.size());
        seen[k] += 1;
        EXPECT_EQ(tree[i].data.x, input[k].data.x);
        EXPECT_EQ(tree[i].data.y, input[k].data.y);
        EXPECT_EQ(tree[i].data.z, input[k].data.z);
    }
    for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(seen[k], 1) << "photon " << k;
}

TEST(PhotonKdTreeBuilder, BuildsValidPermutationsForEveryCount) {
    TreeBuild b;
    std::mt19937 rng(11);
    for (uint32_t n : {0u, 1u, 2u, 3u, 7u, 8u, 1000u, 1u << 20}) {
        for (bool coarse : {false, true}) {
            if (coarse && n == (1u << 20)) continue; // ties are covered at the smaller sizes
            SCOPED_TRACE(testing::Message() << "n = " << n << (coarse ? ", ties" : ""));
            const std::vector<PhotonTreeNode> input = RandomNodes(n, coarse, rng);
            compute::Buffer<PhotonTreeNode> nodes = b.device.create_buffer<PhotonTreeNode>(std::max(n, 1u));
            if (n > 0) b.stream << nodes.copy_from(input.data());
            b.builder.GPUBuildTreeInPlace(b.stream, nodes, n);
            std::vector<PhotonTreeNode> tree(std::max(n, 1u));
            b.stream << nodes.copy_to(tree.data());
            b.stream.synchronize();
            EXPECT_TRUE(PhotonKdTreeBuilder::ValidateKDTree(tree.data(), n));
            ExpectPermutation(input, tree, n);
            if (n == 3) {
                // The root holds the median x, its children the two others.
                EXPECT_LE(tree[1].data.x, tree[0].data.x);
                EXPECT_LE(tree[0].data.x, tree[2].data.x);
            }
        }
    }
}

TEST(PhotonKdTreeBuilder, ValidatorRejectsBrokenTrees) {
    TreeBuild b;
    std::mt19937 rng(3);
    const uint32_t n = 63;
    const std::vector<PhotonTreeNode> input = RandomNodes(n, false, rng);
    compute::Buffer<PhotonTreeNode> nodes = b.device.create_buffer<PhotonTreeNode>(n);
    b.stream << nodes.copy_from(input.data());
    b.builder.GPUBuildTreeInPlace(b.stream, nodes, n);
    std::vector<PhotonTreeNode> tree(n);
    b.stream << nodes.copy_to(tree.data());
    b.stream.synchronize();
    ASSERT_TRUE(PhotonKdTreeBuilder::ValidateKDTree(tree.data(), n));

    std::vector<PhotonTreeNode> swapped = tree;
    // Nodes 7 and 14 split on x at depth 3, at the far left and the far right
    // of the root's two subtrees: swapped, each lies on the wrong side of it.
    std::swap(swapped[7], swapped[14]);
    EXPECT_FALSE(PhotonKdTreeBuilder::ValidateKDTree(swapped.data(), n));
    std::vector<PhotonTreeNode> nan = tree;
    nan[5].data.z = std::nanf(""); // level 2 splits on z
    EXPECT_FALSE(PhotonKdTreeBuilder::ValidateKDTree(nan.data(), n));
}

TEST(PhotonKdTreeBuilder, CountPastTheBufferBuildsTheBuffer) {
    TreeBuild b;
    std::mt19937 rng(5);
    const uint32_t capacity = 1u << 20;
    const std::vector<PhotonTreeNode> input = RandomNodes(capacity, false, rng);
    compute::Buffer<PhotonTreeNode> nodes = b.device.create_buffer<PhotonTreeNode>(capacity);
    b.stream << nodes.copy_from(input.data());
    b.builder.GPUBuildTreeInPlace(b.stream, nodes, capacity + 1u);
    std::vector<PhotonTreeNode> tree(capacity);
    b.stream << nodes.copy_to(tree.data());
    b.stream.synchronize();
    EXPECT_TRUE(PhotonKdTreeBuilder::ValidateKDTree(tree.data(), capacity));
    ExpectPermutation(input, tree, capacity);
}

} // namespace
} // namespace orvane
