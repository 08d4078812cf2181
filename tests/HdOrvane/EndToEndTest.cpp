// A quad lit by a rect light, seen by a camera, written as a USD stage and
// rendered through real Hydra (UsdImaging, the render index, the delegate's
// render pass and render thread) into a "color" buffer, agrees with the same
// scene built through the core's own API and rendered by the reference
// render, through either of UsdImaging's two ways into the render index;
// likewise through a camera with depth of field.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class HydraEndToEnd : public HydraPopulationTest {};

TEST_P(HydraEndToEnd, QuadUnderRectLightAgreesWithReferenceRender) {
    std::vector<compute::float4> hydra;
    {
        HydraSession session(StageFromText(StageText()), GetParam());
        hydra = RenderThroughHydra(session);
    }
    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) { AddReferenceQuadAndLight(render); };
    SetReferenceView(request);
    ExpectPairedImagesAgree(ReferenceRender(request), hydra);
}

// A second camera of the stage, with a lens: its f-stop and focus distance
// (in scene units) reach the core camera, and the blur agrees.
TEST_P(HydraEndToEnd, CameraWithDepthOfFieldAgreesWithReferenceRender) {
    constexpr float fstop = 0.8f, focusDistance = 2.5f;
    const std::string lens = "    float fStop = " + std::to_string(fstop) + "\n    float focusDistance = " +
                             std::to_string(focusDistance) + "\n";
    std::vector<compute::float4> hydra;
    {
        HydraSession session(StageFromText(StageText({}, CameraText("lens", lens))), GetParam());
        UseReferenceSettings(session);
        hydra = session.Render(size, size, "color", "/World/lens");
        EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
    }
    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) { AddReferenceQuadAndLight(render); };
    SetReferenceView(request);
    request.camera.fstop = fstop;
    request.camera.focusDistance = focusDistance;
    ExpectPairedImagesAgree(ReferenceRender(request), hydra);
}

INSTANTIATE_TEST_SUITE_P(Population, HydraEndToEnd,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
