// The in-place kd-tree build: valid trees that are permutations over a table
// of sizes and dimensions (ties and duplicate keys included), the small
// worked orders, the validator rejecting a broken tree, and the same level
// kernels ordering whole records under another access policy.

#include "Internal/Utility/KdTreeBuilder.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::Buffer;

struct Build {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    KdTreeBuilder builder;

    Build() { builder.CompileShaders(device); }

    // The identity permutation over `coords` (dim per point), built and
    // downloaded.
    std::vector<uint32_t> Run(const std::vector<float> &coords, uint32_t n, uint32_t dim) {
        Buffer<uint32_t> indices = device.create_buffer<uint32_t>(std::max(n, 1u));
        Buffer<float> points = device.create_buffer<float>(std::max<size_t>(coords.size(), 1u));
        std::vector<uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        if (n > 0) stream << indices.copy_from(order.data());
        if (!coords.empty()) stream << points.copy_from(coords.data());
        builder.GPUBuildTreeInPlace(stream, indices, points, n, dim);
        if (n > 0) stream << indices.copy_to(order.data());
        stream.synchronize();
        return order;
    }
};

TEST(KdTreeBuilder, BuildsValidPermutationsForEverySizeAndDimension) {
    Build b;
    std::mt19937 rng(7);
    for (uint32_t dim : {1u, 3u, 5u}) {
        for (uint32_t n : {0u, 1u, 2u, 3u, 7u, 8u, 1000u}) {
            for (bool coarse : {false, true}) {
                // Coarse keys (a handful of values) force many ties.
                std::uniform_real_distribution<float> u(-10.0f, 10.0f);
                std::uniform_int_distribution<int> few(0, 3);
                std::vector<float> coords(size_t{n} * dim);
                for (float &c : coords) c = coarse ? static_cast<float>(few(rng)) : u(rng);
                const std::vector<uint32_t> tree = b.Run(coords, n, dim);
                std::vector<uint32_t> sorted = tree;
                std::sort(sorted.begin(), sorted.end());
                std::vector<uint32_t> identity(n);
                std::iota(identity.begin(), identity.end(), 0u);
                EXPECT_EQ(sorted, identity) << "n " << n << " dim " << dim << " coarse " << coarse;
                EXPECT_TRUE(KdTreeBuilder::ValidateKDTree(tree.data(), coords.data(), n, static_cast<int>(dim)))
                    << "n " << n << " dim " << dim << " coarse " << coarse;
            }
        }
    }
}

TEST(KdTreeBuilder, SmallTreesTakeTheirWorkedOrder) {
    Build b;
    const struct {
        std::vector<float> keys;     // one axis
        std::vector<float> expected; // keys in heap order after the build
    } cases[] = {
        {{1.0f}, {1.0f}},
        {{1.0f, 4.0f}, {4.0f, 1.0f}},                 // the root takes the larger key
        {{3.0f, 1.0f, 2.0f}, {2.0f, 1.0f, 3.0f}},     // pivot exchanged with the right minimum
    };
    for (const auto &c : cases) {
        const uint32_t n = static_cast<uint32_t>(c.keys.size());
        const std::vector<uint32_t> tree = b.Run(c.keys, n, 1u);
        std::vector<float> got(n);
        for (uint32_t k = 0; k < n; ++k) got[k] = c.keys[tree[k]];
        EXPECT_EQ(got, c.expected) << "n " << n;
    }
}

TEST(KdTreeBuilder, EqualKeysStayInPlace) {
    Build b;
    const std::vector<float> keys(7, 2.0f);
    EXPECT_EQ(b.Run(keys, 7u, 1u), (std::vector<uint32_t>{0u, 1u, 2u, 3u, 4u, 5u, 6u}));
}

TEST(KdTreeBuilder, ValidatorRejectsABrokenTree) {
    Build b;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const uint32_t n = 15, dim = 3;
    std::vector<float> coords(n * dim);
    for (float &c : coords) c = u(rng);
    std::vector<uint32_t> tree = b.Run(coords, n, dim);
    ASSERT_TRUE(KdTreeBuilder::ValidateKDTree(tree.data(), coords.data(), n, dim));

    // The leftmost leaf (node 7) takes a key above the root's pivot on axis 0.
    std::vector<float> moved = coords;
    moved[tree[7] * dim + 0] = coords[tree[0] * dim + 0] + 1.0f;
    EXPECT_FALSE(KdTreeBuilder::ValidateKDTree(tree.data(), moved.data(), n, dim));
    // Swapping a leaf with the root across the pivot breaks it as well.
    std::vector<uint32_t> swapped = tree;
    std::swap(swapped[0], swapped[14]);
    EXPECT_FALSE(KdTreeBuilder::ValidateKDTree(swapped.data(), coords.data(), n, dim));
    // A split key that is not a number is never within bounds (node 3 splits
    // on axis 2).
    std::vector<float> nan = coords;
    nan[tree[3] * dim + 2] = std::nanf("");
    EXPECT_FALSE(KdTreeBuilder::ValidateKDTree(tree.data(), nan.data(), n, dim));
}

// Whole records that carry their own keys move instead of indices: the
// shape a photon tree takes.
struct RecordAccess {
    using Entry = compute::float4;
    compute::BufferView<compute::float4> records;
    compute::float4 &At(uint32_t node) const noexcept { return records[node]; }
    float Key(const compute::float4 &e, uint32_t axis) const noexcept { return e[axis]; }
};

TEST(KdTreeBuilder, LevelKernelsOrderWholeRecords) {
    using Levels = KdTreeLevels<RecordAccess>;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const uint32_t n = 777;
    Buffer<compute::float4> records{n};
    std::vector<compute::float4> before(n);
    for (uint32_t k = 0; k < n; ++k) {
        before[k] = compute::float4{u(rng), u(rng), u(rng), static_cast<float>(k)}; // w tags the record
        records.write(k, before[k]);
    }
    const RecordAccess access{records.view()};
    Levels::ForEachPass(
        n,
        [&](int i, int L) {
            for (uint32_t t = 0; t < (1u << i); ++t) Levels::BuildHeaps(access, t, i, L, n, 3u);
        },
        [&](int L) {
            for (uint32_t t = 0; t < (1u << L); ++t) Levels::FixPivots(access, t, L, n, 3u);
        });
    float lower[3] = {-2.0f, -2.0f, -2.0f}, upper[3] = {2.0f, 2.0f, 2.0f};
    EXPECT_TRUE(Levels::Validate(access, 0u, 0u, n, 3u, lower, upper));
    std::vector<bool> seen(n, false);
    for (uint32_t k = 0; k < n; ++k) {
        const compute::float4 r = records.read(k);
        const uint32_t tag = static_cast<uint32_t>(r.w);
        ASSERT_LT(tag, n);
        EXPECT_FALSE(seen[tag]);
        seen[tag] = true;
        EXPECT_EQ(r.x, before[tag].x); // records move whole
        EXPECT_EQ(r.z, before[tag].z);
    }
}

} // namespace
} // namespace orvane
