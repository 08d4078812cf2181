/*
 * Checks how a visibility tester is picked and that the two kinds agree on what a shadow ray lets
 * through. Both tests work on the fixture's one resource: the first rewrites its material set
 * before each factory call, the second fills it with columns of squares, uploads once, then traces
 * every column with both testers.
 */
#include "Integrator/Internal/VisibilityTester/VisibilityTester.h"

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/VisibilityTester/BinaryVisibilityTester.h"
#include "Integrator/Internal/VisibilityTester/TransparentVisibilityTester.h"
#include "Internal/RenderSettings.h"

#include "Integrator/Internal/Kernels/Hit/ShadowTestScene.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class VisibilityTesterTest : public ::testing::Test, public ShadowScene {};

TEST_F(VisibilityTesterTest, FactoryChoosesByTheSetAndGlossyFilter) {
    RenderSettings settings;
    struct Case {
        bool withSet;
        float glossyFilter;
        bool transparent;
    };
    // Only a filled set together with a filter of 1 gives the transparent tester; 0, -1 or an
    // empty set gives the binary one.
    const Case cases[] = {{true, 1.0f, true}, {true, 0.0f, false}, {true, -1.0f, false}, {false, 1.0f, false}};
    // Copied before the loop, which overwrites the resource's own set.
    const std::set<uint32_t> full = resource.shading.opacityMaterials;
    for (const Case &c : cases) {
        resource.shading.opacityMaterials = c.withSet ? full : std::set<uint32_t>{};
        settings.glossyFilter = c.glossyFilter;
        const auto tester = VisibilityTester::CreateVisibilityTester(IntegratorOptions::From(settings), &resource);
        ASSERT_NE(tester, nullptr);
        EXPECT_EQ(dynamic_cast<TransparentVisibilityTester *>(tester.get()) != nullptr, c.transparent);
        EXPECT_EQ(dynamic_cast<BinaryVisibilityTester *>(tester.get()) != nullptr, !c.transparent);
        EXPECT_EQ(tester->Resource(), &resource);
        // The count follows the set, not the tester kind: the second and third rows are binary yet
        // still expect the full count.
        EXPECT_EQ(tester->Opacity().MaterialCount(), c.withSet ? full.size() : 0u);
    }
}

TEST_F(VisibilityTesterTest, BothTestersGiveTheSameTransmission) {
    struct Column {
        float x;
        std::vector<Square> squares;
        float3 transmission;
    };
    // Expected values multiply per channel: two halves give 0.5 * 0.5 = 0.25, and an empty column
    // gives 1.
    const Column columns[] = {
        {0, {{1, "half"}, {2, "half"}}, {0.25f, 0.25f, 0.25f}},
        {3, {{1, "over"}, {2, "half"}}, {0, 0.25f, 0.5f}}, // one channel blocked, the walk goes on
        {6, {{1, "quarter"}, {2, "solid"}}, {0, 0, 0}},
        {9, {{1, "opaque"}}, {0, 0, 0}},
        {12, {}, {1, 1, 1}},
    };
    for (const Column &c : columns) AddColumn(c.x, c.squares);
    Upload();
    const BinaryVisibilityTester binary{&resource};
    const TransparentVisibilityTester transparent{&resource};
    for (const Column &c : columns) {
        for (const VisibilityTester *tester : {static_cast<const VisibilityTester *>(&binary),
                                               static_cast<const VisibilityTester *>(&transparent)}) {
            // Renewed per tester, so neither starts from a state the other has advanced.
            SamplerState s = FreshSampler();
            ExpectNear3(tester->Visibility(float3{c.x, 0, 0}, float3{0, 0, 1}, 10.0f, uint4{0u}, kNoSkip, kNoSkip, s,
                                           &tracer),
                        c.transmission, 1e-6f, "column " + std::to_string(c.x));
            // Continues with the sampler the first call used; the result must match all the same.
            ExpectNear3(tester->Visibility(float3{c.x, 0, 0}, float3{0, 0, 1}, 10.0f, uint4{0u}, kNoSkip, kNoSkip,
                                           1.0f, s, &tracer),
                        c.transmission, 1e-6f, "timed column " + std::to_string(c.x));
        }
    }
}

} // namespace
} // namespace orvane::test
