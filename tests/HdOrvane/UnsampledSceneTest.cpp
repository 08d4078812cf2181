// A scene the delegate cannot sample still completes: when the core refused
// every mesh of it (here a face index past the mesh's points), or it holds
// no camera, the render pass converges on an empty picture instead of a
// run that never ends (a host waiting for convergence would wait for ever,
// and the worker spun meanwhile). An edit that mends the scene starts the
// next run, which renders it.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class UnsampledScene : public HydraPopulationTest {};

float Sum(const std::vector<compute::float4> &pixels) {
    float sum = 0.0f;
    for (const compute::float4 &p : pixels) sum += p.x + p.y + p.z;
    return sum;
}

// Bounded so that a render that never converges fails here instead of
// hanging the suite: a 16 x 16 render of the quad converges within a few
// hundred executions.
constexpr uint32_t kExecutions = 20000;

TEST_P(UnsampledScene, ARefusedMeshGivesAnEmptyCompletePictureUntilMended) {
    const std::string broken = "def Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n"
                               "    int[] faceVertexIndices = [0, 1, 2, 7]\n"
                               "    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]\n}\n";
    HydraSession session(StageFromText(StageAround(broken)), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(2));
    PXR_NS::HdRenderBuffer &buffer = session.Prepare(16, 16);
    ASSERT_TRUE(session.client.RenderToConvergence(kExecutions, 1)) << "the render of a refused mesh never ended";
    EXPECT_TRUE(session.Thread().ShowsEmptyScene());
    EXPECT_EQ(Sum(HydraSession::Pixels(buffer)), 0.0f);

    const PXR_NS::UsdAttribute indices =
        session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/quad")).GetAttribute(PXR_NS::TfToken("faceVertexIndices"));
    ASSERT_TRUE(indices.Set(PXR_NS::VtIntArray{0, 1, 2, 3}));
    ASSERT_TRUE(session.client.RenderToConvergence(kExecutions, 1));
    EXPECT_FALSE(session.Thread().ShowsEmptyScene());
    EXPECT_EQ(session.Core().AccumulatedSamples(), 4u);
    EXPECT_GT(Sum(HydraSession::Pixels(buffer)), 0.0f) << "the mended quad is lit";
}

TEST_P(UnsampledScene, WithoutACameraThePictureIsEmptyAndComplete) {
    const std::string stage = "#usda 1.0\ndef Xform \"World\"\n{\n" + QuadText() + LightText() + "}\n";
    HydraSession session(StageFromText(stage), GetParam());
    session.Setting("sampleCount", PXR_NS::VtValue(2));
    PXR_NS::HdRenderBuffer &buffer = session.Prepare(16, 16, "color", "/World/none");
    ASSERT_TRUE(session.client.RenderToConvergence(kExecutions, 1)) << "the render without a camera never ended";
    EXPECT_TRUE(session.Thread().ShowsEmptyScene());
    EXPECT_EQ(session.Core().AccumulatedSamples(), 0u);
    EXPECT_EQ(Sum(HydraSession::Pixels(buffer)), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Population, UnsampledScene,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
