// A quad lit by a rect light, seen by a camera, written as a USD stage and
// rendered through real Hydra (UsdImaging, the render index, the delegate's
// render pass and render thread) into a "color" buffer, agrees with the same
// scene built through the core's own API and rendered by the reference
// render, through either of UsdImaging's two ways into the render index.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace hydra_scene;

class HydraEndToEnd : public ::testing::TestWithParam<usd::Population> {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;
};
HydraEnvironment *HydraEndToEnd::environment = nullptr;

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

INSTANTIATE_TEST_SUITE_P(Population, HydraEndToEnd,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         [](const auto &info) {
                             return info.param == usd::Population::SceneIndices ? "SceneIndices" : "UsdImagingDelegate";
                         });

} // namespace
} // namespace orvane::test
