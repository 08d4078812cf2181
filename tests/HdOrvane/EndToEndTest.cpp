// A quad lit by a rect light, seen by a camera, authored in the fake Hydra
// and rendered through the delegate's render thread into a "color" buffer,
// agrees with the same scene built through the core's own API and rendered
// by the reference render.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace hydra_scene;

TEST(HydraEndToEnd, QuadUnderRectLightAgreesWithReferenceRender) {
    HydraEnvironment environment;
    std::vector<compute::float4> hydra;
    {
        HydraSession session;
        // The reference's film filter and clamps.
        session.delegate->SetRenderSetting(TfToken("filterType"), VtValue(0));
        session.delegate->SetRenderSetting(TfToken("indirectClamp"), VtValue(0.0f));
        session.delegate->SetRenderSetting(TfToken("directClamp"), VtValue(0.0f));
        session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(6));
        session.AddQuad("/World/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
        session.AddRectLight("/World/light", lightPosition, lightWidth, lightHeight, lightColor, lightIntensity);
        session.AddCamera("/World/camera", GfVec3f(0.0f, 0.0f, cameraZ), focal, aperture);
        HdKsRenderBuffer *color = session.AddBuffer("/Render/color", size, size);
        session.Bind("color", color);
        session.SetViewport(size, size);
        ASSERT_TRUE(session.RunToConvergence());
        EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
        const auto *pixels = static_cast<const compute::float4 *>(color->Map());
        hydra.assign(pixels, pixels + size * size);
    }

    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) {
        render.Settings().filterType = FILM_FILTER_BOX;
        render.AddSquareZ("quad", 0.0f, 1.0f, compute::float3{0, 0, 1}, "");
        AddReferenceLight(render);
    };
    SetReferenceView(request);
    const std::vector<compute::float4> reference = ReferenceRender(request);
    ExpectPairedImagesAgree(reference, hydra);
}

} // namespace
} // namespace orvane::test
