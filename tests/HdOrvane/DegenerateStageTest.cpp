// Stages that USD allows but that are degenerate for a ray tracer render
// all the same: a mesh scaled flat (its transform has no inverse, through
// which the ray tracer would carry rays into its object space) is not
// traced, so seen edge-on the picture is that of the stage without it; and
// a disk light a hundred thousand times the stage's size (its bound covers
// more cells of the light sampler's grid than a 64-bit product counts)
// converges, where it once hung the preparation.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "Support/PairedImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class DegenerateStage : public HydraPopulationTest {};

// A render of 16 x 16 pixels converges within a few hundred executions.
constexpr uint32_t kExecutions = 20000;

std::vector<compute::float4> RenderStage(const std::string &text, usd::Population population) {
    HydraSession session(StageFromText(text), population);
    UseReferenceSettings(session);
    PXR_NS::HdRenderBuffer &buffer = session.Prepare(16, 16);
    EXPECT_TRUE(session.client.RenderToConvergence(kExecutions, 1)) << "the render never ended";
    EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
    return HydraSession::Pixels(buffer);
}

TEST_P(DegenerateStage, AMeshScaledFlatIsNotTracedAndSeenEdgeOnChangesNothing) {
    // Flattened along y at the camera's height, so that it lies in a plane
    // through the eye: any renderer shows nothing of it.
    const std::string flat = "def Cube \"flat\"\n{\n    double size = 1\n"
                             "    double3 xformOp:translate = (0.5, 0, 1)\n    double3 xformOp:scale = (1, 0, 1)\n"
                             "    uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:scale\"]\n}\n";
    const std::vector<compute::float4> with = RenderStage(StageText({}, flat), GetParam());
    const std::vector<compute::float4> without = RenderStage(StageText(), GetParam());
    for (const compute::float4 &p : with) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
    ExpectPairedImagesAgree(without, with);
}

TEST_P(DegenerateStage, ALightFarLargerThanTheStageConverges) {
    const std::string huge = "def DiskLight \"huge\"\n{\n    float inputs:radius = 65535\n"
                             "    double3 xformOp:translate = (0, 0, 3)\n"
                             "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    for (const compute::float4 &p : RenderStage(StageText({}, huge), GetParam()))
        ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
}

INSTANTIATE_TEST_SUITE_P(Population, DegenerateStage,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
