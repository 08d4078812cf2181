#include "Scene/Curve.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

bool Same(const float4 &a, const float4 &b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

TEST(Curve, ResampleSpacesPointsByArcLength) {
    // Segments of length 1, 2 and 3 along x; the radius grows with x.
    Curve curve("c");
    for (float x : {0.0f, 1.0f, 3.0f, 6.0f}) {
        curve.controlPoints.push_back({x, 0.0f, 0.0f, 10.0f * x});
        curve.endPositions.push_back({x, 1.0f, 0.0f});
    }
    curve.strandSizes = {4};

    Curve same = curve;
    same.Resample(4); // at most n points: copied unchanged
    ASSERT_EQ(same.controlPoints.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(same.controlPoints[i], curve.controlPoints[i])) << i;
    EXPECT_EQ(same.endPositions.size(), 4u);

    // With a fifth point at x = 0.5, four samples target the arc lengths 0, 2,
    // 4 and 6: x = 2 lies halfway from 1 to 3 and x = 4 a third of the way from
    // 3 to 6, with radii 20 and 40.
    Curve finer = curve;
    finer.controlPoints.insert(finer.controlPoints.begin() + 1, {0.5f, 0.0f, 0.0f, 5.0f});
    finer.endPositions.insert(finer.endPositions.begin() + 1, {0.5f, 1.0f, 0.0f});
    finer.strandSizes = {5};
    finer.Resample(4);
    ASSERT_EQ(finer.strandSizes, std::vector<uint32_t>{4});
    const float expectedX[] = {0.0f, 2.0f, 4.0f, 6.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(finer.controlPoints[i].x, expectedX[i], 1e-5f) << i;
        EXPECT_NEAR(finer.controlPoints[i].w, 10.0f * expectedX[i], 1e-4f) << i;
        EXPECT_NEAR(finer.endPositions[i].x, expectedX[i], 1e-5f) << i;
        EXPECT_EQ(finer.endPositions[i].y, 1.0f);
    }
}

TEST(Curve, ResampleOfAnEvenLineKeepsItsEnds) {
    Curve line("l");
    for (int i = 0; i < 9; ++i) line.controlPoints.push_back({float(i), 0.0f, 0.0f, 1.0f});
    line.strandSizes = {9};
    line.Resample(8);
    ASSERT_EQ(line.controlPoints.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(line.controlPoints[i].x, i * 8.0f / 7.0f, 1e-5f) << i;
    EXPECT_EQ(line.controlPoints.front().x, 0.0f);
    EXPECT_NEAR(line.controlPoints.back().x, 8.0f, 1e-5f);
    EXPECT_TRUE(line.endPositions.empty());
}

TEST(Curve, ResampleEdgeCases) {
    Curve curve("c");
    // Strand 0: 0 points; strand 1: 2 points (kept); strand 2: 3 coincident
    // points; strand 3: 3 points on a line.
    curve.controlPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {5, 5, 5, 1}, {5, 5, 5, 2}, {5, 5, 5, 3},
                           {0, 0, 0, 1}, {2, 0, 0, 1}, {4, 0, 0, 1}};
    curve.strandSizes = {0, 2, 3, 3};
    const Curve before = curve;

    curve.Resample(0);
    EXPECT_EQ(curve.controlPoints.size(), before.controlPoints.size());

    curve.Resample(2);
    ASSERT_EQ(curve.strandSizes, (std::vector<uint32_t>{0, 2, 2, 2}));
    ASSERT_EQ(curve.controlPoints.size(), 6u);
    EXPECT_TRUE(Same(curve.controlPoints[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Same(curve.controlPoints[1], {1, 0, 0, 1}));
    // Zero length: every sample is the second-to-last point (weight 0).
    EXPECT_TRUE(Same(curve.controlPoints[2], {5, 5, 5, 2}));
    EXPECT_TRUE(Same(curve.controlPoints[3], {5, 5, 5, 2}));
    EXPECT_TRUE(Same(curve.controlPoints[4], {0, 0, 0, 1}));
    EXPECT_NEAR(curve.controlPoints[5].x, 4.0f, 1e-6f);

    Curve single = before;
    single.Resample(1);
    EXPECT_EQ(single.strandSizes, (std::vector<uint32_t>{0, 1, 1, 1}));
    EXPECT_TRUE(Same(single.controlPoints[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Same(single.controlPoints[2], {0, 0, 0, 1}));

    // Strand sizes that do not add up leave the curve as it is.
    Curve broken = before;
    broken.strandSizes = {9};
    broken.Resample(2);
    EXPECT_EQ(broken.controlPoints.size(), before.controlPoints.size());
    EXPECT_EQ(broken.strandSizes, std::vector<uint32_t>{9});
}

} // namespace
} // namespace orvane
