// The depth-of-field statistics shared by the learning cameras: the
// labelling of candidate cells into components (with the near-square rule
// and without it), and the boxes and spheres that bound them.

#include "Integrator/Internal/CameraModel/DoFStatistics.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

// Labels of a grid with the candidate cells given as (x0, y0, x1, y1)
// rectangles, inclusive.
std::vector<int> Grid(uint32_t w, uint32_t h, std::initializer_list<std::array<int, 4>> rects) {
    std::vector<int> labels(w * h, -1);
    for (const auto &r : rects)
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x) labels[y * w + x] = 0;
    return labels;
}

std::vector<int> ComponentSizes(const std::vector<int> &labels, int count) {
    std::vector<int> sizes(count, 0);
    for (int l : labels)
        if (l > 0) ++sizes[l - 1];
    return sizes;
}

TEST(DoFStatistics, ConnectedComponentsWithAndWithoutTheSquareRule) {
    const struct Case {
        const char *name;
        std::vector<int> labels;
        bool polynomial;
        std::vector<int> sizes; // per label, in label order
    } cases[] = {
        {"strip, polynomial", Grid(256, 4, {{0, 1, 255, 1}}), true, {256}},
        {"strip, square rule", Grid(256, 4, {{0, 1, 255, 1}}), false, std::vector<int>(128, 2)},
        {"4x4 block", Grid(8, 8, {{2, 2, 5, 5}}), false, {16}},
        {"2 wide 5 tall", Grid(8, 8, {{1, 1, 2, 5}}), false, {6, 4}},
        {"5 wide 2 tall", Grid(8, 8, {{1, 1, 5, 2}}), false, {6, 4}},
        {"diagonal neighbours", Grid(8, 8, {{1, 1, 1, 1}, {2, 2, 2, 2}}), true, {1, 1}},
        {"border corners", Grid(4, 4, {{0, 0, 0, 0}, {3, 3, 3, 3}, {3, 0, 3, 0}}), false, {1, 1, 1}},
        {"nothing", Grid(4, 4, {}), false, {}},
    };
    for (const Case &c : cases) {
        std::vector<int> labels = c.labels;
        const uint32_t w = c.labels.size() == 1024 ? 256 : (c.labels.size() == 64 ? 8 : 4);
        const uint32_t h = static_cast<uint32_t>(c.labels.size()) / w;
        const int n = dof_statistics::ConnectedComponents(labels, w, h, c.polynomial);
        EXPECT_EQ(ComponentSizes(labels, n), c.sizes) << c.name;
        for (size_t i = 0; i < labels.size(); ++i) {
            if (c.labels[i] == -1) {
                EXPECT_EQ(labels[i], -1) << c.name;
            }
        }
    }
    // 2 wide, 5 tall: the top 2 x 3 is the first component, the bottom 2 x 2 the second.
    std::vector<int> labels = Grid(8, 8, {{1, 1, 2, 5}});
    dof_statistics::ConnectedComponents(labels, 8, 8, false);
    EXPECT_EQ(labels[3 * 8 + 2], 1);
    EXPECT_EQ(labels[4 * 8 + 1], 2);
}

TEST(DoFStatistics, SquareRuleLabelsInRasterOrderOfTheSeeds) {
    const struct Case {
        const char *name;
        uint32_t w, h;
        std::vector<int> labels; // before
        std::vector<int> expected;
        int count;
    } cases[] = {
        {"row of ten", 10, 1, std::vector<int>(10, 0), {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, 5},
        {"row of three", 3, 1, {0, 0, 0}, {1, 1, 2}, 2},
        {"single cell among -1", 3, 1, {-1, 0, -1}, {-1, 1, -1}, 1},
        {"no candidate", 3, 1, {-1, 4, -1}, {-1, 4, -1}, 0},
        {"corner neighbours", 2, 2, {0, -1, -1, 0}, {1, -1, -1, 2}, 2},
    };
    for (const Case &c : cases) {
        std::vector<int> labels = c.labels;
        EXPECT_EQ(dof_statistics::ConnectedComponents(labels, c.w, c.h, false), c.count) << c.name;
        EXPECT_EQ(labels, c.expected) << c.name;
    }
    // Blocks: 3 x 3 and 2 x 3 are one component each; 12 x 3 is three 4 x 3
    // components from left to right; a whole 512 x 512 grid is one.
    const struct Block {
        uint32_t w, h;
        std::vector<int> sizes;
    } blocks[] = {{3, 3, {9}}, {2, 3, {6}}, {12, 3, {12, 12, 12}}, {512, 512, {512 * 512}}};
    for (const Block &b : blocks) {
        std::vector<int> labels(b.w * b.h, 0);
        const int n = dof_statistics::ConnectedComponents(labels, b.w, b.h, false);
        EXPECT_EQ(ComponentSizes(labels, n), b.sizes) << b.w << " x " << b.h;
        if (b.w == 12) {
            for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(labels[x], static_cast<int>(x / 4 + 1)) << x;
        }
    }
}

TEST(DoFStatistics, BoxesGrowAtomicallyAndBoundTheirCells) {
    // A box no cell grew is empty, min above max.
    const AABB empty = dof_statistics::EmptyBox();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(empty.packed_min[a], 9999999.0f);
        EXPECT_EQ(empty.packed_max[a], -9999999.0f);
    }
    EXPECT_EQ(dof_statistics::BoundingSphere(empty).w, 0.0f);

    // One cell of footprint h: the cube p +- h and the sphere of radius
    // h sqrt(3) about p.
    AABB one = empty;
    const float3 p{1.0f, -2.0f, 3.5f};
    const float h = 0.25f;
    dof_statistics::GrowBox(one, p, h);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(one.packed_min[a], p[a] - h);
        EXPECT_EQ(one.packed_max[a], p[a] + h);
    }
    const float4 sphere = dof_statistics::BoundingSphere(one);
    EXPECT_FLOAT_EQ(sphere.x, p.x);
    EXPECT_FLOAT_EQ(sphere.y, p.y);
    EXPECT_FLOAT_EQ(sphere.z, p.z);
    EXPECT_FLOAT_EQ(sphere.w, h * std::sqrt(3.0f));

    // Many threads growing one box: the box of all their cubes.
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Buffer<AABB> box{1};
    box.write(0, empty);
    auto grow = device.compile<1>([&box] {
        const float i = static_cast<float>(compute::dispatch_x());
        dof_statistics::GrowBox(box.data()[0], float3{i, -i, 0.5f * i}, 1.0f);
    });
    compute::Stream stream = device.create_stream();
    stream << grow().dispatch(10000u) << compute::synchronize();
    const AABB b = box.read(0);
    EXPECT_EQ(b.packed_min[0], -1.0f);
    EXPECT_EQ(b.packed_max[0], 10000.0f);
    EXPECT_EQ(b.packed_min[1], -10000.0f);
    EXPECT_EQ(b.packed_max[1], 1.0f);
    EXPECT_EQ(b.packed_min[2], -1.0f);
    EXPECT_EQ(b.packed_max[2], 5000.5f);
}

} // namespace
} // namespace orvane
