// The light distribution grid (position hash, recording, the swap of halves
// at Build, draws against their probability) and the adaptive light sampler
// built on it (epochs, rebuild schedule, choice probabilities).

#include "Integrator/Internal/LightSampler/LightAdaptiveSampler.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include "Integrator/Internal/LightSampler/LightSamplerTestScene.h"
#include "Support/Concat.h"
#include "Support/StatisticReport.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace orvane {
namespace {

using compute::float3;
using test::MakeTestLight;

TEST(LightDistributionGrid, PositionHash) {
    const LightDistributionGrid grid(&test::TestDevice(), 4, 128, 40009, float3{1, 1, 1});
    const struct {
        float3 p;
        uint32_t slot;
    } cases[] = {{{0.5f, 0.5f, 0.5f}, 0u},
                 {{-0.5f, -0.5f, -0.5f}, 0u}, // truncation: the cell around 0 is twice as wide
                 {{-1.5f, 0, 0}, 300u},       // 127 x 16384 mod 40009
                 {{128.5f, 0, 0}, 0u},
                 {{0, 0, 3.2f}, 3u},
                 {{1e30f, 0, 0}, 0u}}; // beyond the int range: a fixed cell, no undefined conversion
    for (const auto &c : cases) EXPECT_EQ(grid.HashPos(c.p), c.slot) << c.p.x << " " << c.p.z;
    const LightDistributionGrid one(&test::TestDevice(), 4, 1, 1, float3{1, 1, 1});
    EXPECT_EQ(one.HashPos(float3{123, -45, 6}), 0u);
}

// A grid that cannot be made is refused with the reason in the log as well
// as in the exception.
TEST(LightDistributionGrid, RefusedGridsAreLogged) {
    const struct {
        const char *what;
        compute::Device *device;
        uint32_t cells, slots;
        const char *logged;
    } rows[] = {
        {"no device", nullptr, 128, 40009, "no device"},
        {"no slots", &test::TestDevice(), 128, 0, "must not be empty"},
        {"no cells", &test::TestDevice(), 0, 40009, "must not be empty"},
        {"too many slots", &test::TestDevice(), 128, (1u << 24) + 1u, "more than 2^24 table slots"},
    };
    for (const auto &r : rows) {
        test::LogCapture log("%l %v");
        EXPECT_THROW(LightDistributionGrid(r.device, 4, r.cells, r.slots, float3{1, 1, 1}), std::invalid_argument)
            << r.what;
        EXPECT_EQ(log.Text().rfind("error light distribution grid: ", 0), 0u) << r.what << ": " << log.Text();
        EXPECT_NE(log.Text().find(r.logged), std::string::npos) << r.what << ": " << log.Text();
    }
}

TEST(LightDistributionGrid, RecordBuildAndSample) {
    compute::Stream stream = test::TestDevice().create_stream();
    LightDistributionGrid grid(&test::TestDevice(), 5, 1, 3, float3{1, 1, 1});
    const float3 p{0, 0, 0};
    // Reports add at least 1, fractions dropped: 0.3 and 2.9 add 1 and 2.
    grid.Record(0, p, 2, 0.3f);
    grid.Record(0, p, 4, 2.9f);
    std::vector<LightDistributionTreeNode> nodes(7);
    grid.DumpGrid(stream, nodes);
    ASSERT_EQ(nodes.size(), 2u * 128u * 3u);
    const size_t half = 128u * 3u;
    EXPECT_EQ(nodes[0].contribution, 103u);
    EXPECT_EQ(nodes[1].contribution, 100u);    // another slot
    EXPECT_EQ(nodes[half].contribution, 100u); // the other half is untouched

    // Build only hands out the commands: nothing changes until they run.
    compute::CommandList build = grid.Build(0);
    grid.DumpGrid(stream, nodes);
    EXPECT_EQ(nodes[half].contribution, 100u);
    stream << build.commit();
    grid.DumpGrid(stream, nodes);
    EXPECT_EQ(nodes[0].left, 0u); // a single leaf stays one
    for (size_t slot = 0; slot < 3; ++slot) {
        // every count of the copied half is cleared, roots included
        EXPECT_EQ(nodes[half + slot].contribution, 0u) << slot;
        EXPECT_EQ(nodes[half + slot].left, 0u) << slot;
    }
    EXPECT_EQ(nodes[0].contribution, 103u); // the refined half keeps its counts for sampling

    // A single-leaf tree draws uniformly; every draw reports its probability.
    test::SamplerPair s(8u);
    std::vector<int> hits(5, 0);
    for (int i = 0; i < 50000; ++i) {
        float pdf = 0.0f;
        const uint32_t l = grid.Sample(1, p, s.s1, pdf);
        ASSERT_LT(l, 5u);
        ASSERT_FLOAT_EQ(pdf, 0.2f);
        ASSERT_FLOAT_EQ(grid.Pdf(1, p, l), pdf);
        ++hits[l];
    }
    double chi2 = 0.0;
    for (int h : hits) chi2 += (h - 10000.0) * (h - 10000.0) / 10000.0;
    const double limit = test::ChiSquareLimit(4);
    EXPECT_LT(chi2, limit);
    test::ReportStatistic("chi_square", chi2, limit);

    const LightDistributionGrid empty(&test::TestDevice(), 0, 1, 1, float3{1, 1, 1});
    float pdf = 1.0f;
    EXPECT_EQ(empty.Sample(0, p, s.s1, pdf), 0u);
    EXPECT_EQ(pdf, 0.0f);
}

TEST(LightAdaptiveSampler, EpochsAndChoice) {
    std::vector<std::shared_ptr<Light>> lights;
    for (int i = 0; i < 6; ++i) lights.push_back(MakeTestLight(test::Numbered("l", i), Light::POINT, {float(i), 1, 0}));
    // A flat scene box (no extent in z) must still give positive cells.
    test::LightScene scene(lights, {0, 0, 0}, {5, 1, 0});
    auto sampler = scene.Sampler(LIGHT_SAMPLER_ADAPTIVE);
    auto &adaptive = dynamic_cast<LightAdaptiveSampler &>(*sampler);
    ASSERT_NE(adaptive.Grid(), nullptr);
    EXPECT_EQ(adaptive.Grid()->LightCount(), 6u);
    EXPECT_EQ(adaptive.PassCount(), 0u);

    ShaderGlobals g = test::SurfacePoint({2, 0, 0}, {0, 1, 0});
    test::SamplerPair s(4u);
    for (uint32_t pass = 0; pass < 4; ++pass) {
        g.frameIndex = pass;
        double sum = 0.0;
        for (uint32_t i = 0; i < 6; ++i) sum += adaptive.SelectionPdf(g, i);
        EXPECT_NEAR(sum, 1.0, 1e-6);
        for (int k = 0; k < 200; ++k) {
            LightSample l;
            sampler->SampleLightEmission(nullptr, l, g, s.s1, s.s2);
            ASSERT_LT(l.lightIndex, 6u);
            EXPECT_FLOAT_EQ(l.selectionPdf, adaptive.SelectionPdf(g, l.lightIndex));
            sampler->RecordSampleResult(g, l, 1.0f, s.s1);
        }
        sampler->PostSampling(pass, nullptr);
    }
    EXPECT_EQ(adaptive.PassCount(), 4u);

    // Without lights there is no grid and nothing is chosen.
    test::LightScene empty({}, {0, 0, 0}, {0, 0, 0});
    auto none = empty.Sampler(LIGHT_SAMPLER_ADAPTIVE);
    float pdf = 1.0f;
    EXPECT_EQ(none->SampleLightIndex(g, s.s1, s.s2, pdf), 0u);
    EXPECT_EQ(pdf, 0.0f);
}

} // namespace
} // namespace orvane
