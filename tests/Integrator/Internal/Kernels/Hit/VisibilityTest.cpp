/*
 * Checks how much light passes along shadow segments through stacked squares, and how many sampler
 * draws that takes. One table supplies both the geometry and the expected values: the fixture
 * builds its squares from it, uploads them, then makes the opacity set from the resource.
 * Visibility is compared with the exact product of the transmissions, while TraceVisible, which
 * either stops at a square or passes it, is checked by its certain outcomes and by counted
 * frequencies. Draws are counted indirectly, by comparing the next sampler value with that of a
 * fresh state advanced by the expected number.
 */
#include "Integrator/Internal/Kernels/Hit/Visibility.h"

#include "Integrator/Internal/Kernels/Hit/ShadowTestScene.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using compute::CommittedHit;
using compute::make_ray;
using compute::Ray;
using compute::uint4;

// Shadow segments from (x, 0, 0) along +z.
struct Column {
    float x;
    // Each square gives its z, its material and, optionally, a ray mask.
    std::vector<ShadowScene::Square> squares;
    // Length of the segment: at 1.5 a square at z = 2 is out of reach.
    float distance;
    float3 transmission;
    int samples; // 2-D draws of the walk
};

const std::vector<Column> &Columns() {
    // Transmissions multiply per channel: two half squares give 0.5 x 0.5 = 0.25. A blocking
    // square ends the walk, so the column at 6 takes two draws, not three.
    static const std::vector<Column> columns = {
        {0, {{1, "quarter"}}, 10, {0.75f, 0.5f, 0}, 1},
        {3, {{1, "half"}, {2, "half"}}, 10, {0.25f, 0.25f, 0.25f}, 2},
        {6, {{1, "half"}, {2, "solid"}, {3, "half"}}, 10, {0, 0, 0}, 2},
        {9, {{1, "clear"}}, 10, {1, 1, 1}, 1},
        {12, {{1, "over"}}, 10, {0, 0.5f, 1}, 1}, // clamped to (1, 0.5, 0)
        {15, {{1, "solid"}}, 10, {0, 0, 0}, 1},
        {18, {{1, "half"}, {2, "half"}}, 1.5f, {0.5f, 0.5f, 0.5f}, 1}, // ends before the second
        {21, {{1, "solid", RAY_MASK_CAMERA}}, 10, {1, 1, 1}, 0},        // casts no shadow
        {24, {{1, "opaque"}, {2, "half"}}, 10, {0, 0, 0}, 1},
        {27, {}, 10, {1, 1, 1}, 0},
        {30, {{1, "half"}, {3, "half"}}, 10, {0.25f, 0.25f, 0.25f}, 2},
    };
    return columns;
}

class VisibilityTest : public ::testing::Test, public ShadowScene {
protected:
    // The order matters: the columns must be in the scene before the upload, and the opacity set
    // is made last, from the uploaded resource.
    void SetUp() override {
        for (const Column &c : Columns()) AddColumn(c.x, c.squares);
        Upload();
        opacity = ShadowOpacity{&resource};
    }
    // A fresh sampler state advanced by `draws` 2-D draws.
    SamplerState Advanced(int draws) const {
        SamplerState s = FreshSampler();
        for (int i = 0; i < draws; ++i) s.get2D();
        return s;
    }
    ShadowOpacity opacity;
};

TEST_F(VisibilityTest, TransmissionMultipliesThroughTheTransparentShadowSet) {
    // The table names six materials; solid is not in the set, which leaves five.
    ASSERT_EQ(opacity.MaterialCount(), 5u);
    for (const Column &c : Columns()) {
        // The overload that takes the extra 0.5 must give the same transmission and use the same
        // number of draws.
        for (bool timed : {false, true}) {
            SamplerState s = FreshSampler();
            const float3 T =
                timed ? Visibility(&tracer, kNoSkip, kNoSkip, &resource, opacity, s, float3{c.x, 0, 0},
                                   float3{0, 0, 1}, c.distance, uint4{0u}, 0.5f)
                      : Visibility(&tracer, kNoSkip, kNoSkip, &resource, opacity, s, float3{c.x, 0, 0},
                                   float3{0, 0, 1}, c.distance, uint4{0u});
            ExpectNear3(T, c.transmission, 1e-6f, "column " + std::to_string(c.x));
            // Equal next values show that the walk consumed exactly the expected number of 2-D
            // draws.
            EXPECT_EQ(s.get1D(), Advanced(c.samples).get1D()) << "draws of column " << c.x;
        }
    }
}

TEST_F(VisibilityTest, EmptySetBlocksAtAnyHitWithoutDrawing) {
    const ShadowOpacity none{};
    for (const Column &c : Columns()) {
        SamplerState s = FreshSampler();
        const float3 T = Visibility(&tracer, kNoSkip, kNoSkip, &resource, none, s, float3{c.x, 0, 0},
                                    float3{0, 0, 1}, c.distance, uint4{0u});
        // No draws in the table means that nothing on the segment casts a shadow, as in columns 21
        // and 27. With the empty set even the clear square of column 9 blocks.
        const bool free = c.samples == 0;
        ExpectNear3(T, free ? float3{1.0f} : float3{0.0f}, 0.0f, "column " + std::to_string(c.x));
        EXPECT_EQ(s.get1D(), Advanced(0).get1D());
    }
}

TEST_F(VisibilityTest, TheSurfaceLeftIsSkipped) {
    // Start on the solid square of column 15 and leave it downwards.
    Ray ray = make_ray(float3{15.5f, -0.5f, 5}, float3{0, 0, -1});
    // This trace from z = 5 only fetches the instance and primitive of the square at z = 1, for
    // use as the skip pair below.
    const CommittedHit start = tracer.Trace(&resource, ray, kNoSkip, kNoSkip, 2u);
    ASSERT_FALSE(start.miss());
    const float3 p{15.5f, -0.5f, 1};
    SamplerState s = FreshSampler();
    // The segment starts in the square's own plane, so without the skip pair it could hit the
    // surface it leaves.
    ExpectNear3(Visibility(&tracer, start.inst, start.prim, &resource, opacity, s, p, float3{0, 0, -1}, 5.0f,
                           uint4{0u}),
                float3{1.0f}, 0.0f, "leaving the solid square");
}

TEST_F(VisibilityTest, TraceVisiblePassesWithOneMinusMeanOpacity) {
    struct Case {
        float x;
        bool alwaysPasses, neverPasses;
    };
    // clear: always passes (a miss); opaque: never; solid (not in the set): stops.
    const Case cases[] = {{9, true, false}, {24, false, true}, {15, false, true}};
    for (const Case &c : cases) {
        for (uint32_t i = 0; i < 64u; ++i) {
            // Another sampler state per iteration: with opacity 0 or 1 the outcome must not depend
            // on the draw.
            SamplerState s = FreshSampler(i);
            uint pathValue = 0u;
            const CommittedHit h = TraceVisible(kNoSkip, kNoSkip, &resource, opacity, s,
                                                make_ray(float3{c.x, 0, 0}, float3{0, 0, 1}), pathValue, 0u);
            if (c.alwaysPasses) { EXPECT_TRUE(h.miss()) << c.x; }
            if (c.neverPasses) {
                ASSERT_FALSE(h.miss()) << c.x;
                EXPECT_NEAR(h.committed_ray_t, 1.0f, 1e-5f);
            }
        }
    }
    // Two squares of opacity 0.5, 2 apart (column 30): stop at the first
    // with probability 1/2, at the second (distance 2 from the pass point)
    // with 1/4, pass both with 1/4.
    const int n = 4000;
    // Stopped at the first square, stopped at the second, passed both.
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        SamplerState s = FreshSampler(static_cast<uint32_t>(i));
        uint pathValue = 0u;
        const CommittedHit h = TraceVisible(kNoSkip, kNoSkip, &resource, opacity, s,
                                            make_ray(float3{30, 0, 0}, float3{0, 0, 1}), pathValue, 0u, 0.0f);
        // A miss is sorted out first, so that the distance is read only from real hits.
        if (h.miss()) ++counts[2];
        else if (std::abs(h.committed_ray_t - 1.0f) < 1e-4f) ++counts[0];
        else if (std::abs(h.committed_ray_t - 2.0f) < 1e-4f) ++counts[1];
        else ADD_FAILURE() << "distance " << h.committed_ray_t;
    }
    // Binomial standard deviations are about 32 and 27; allow 5 of them.
    EXPECT_NEAR(counts[0], n / 2, 160);
    // The deviation is sqrt(4000 x 0.25 x 0.75), about 27.4; five of them make 137, rounded up to
    // 140.
    EXPECT_NEAR(counts[1], n / 4, 140);
    EXPECT_NEAR(counts[2], n / 4, 140);
}

} // namespace
} // namespace orvane::test
