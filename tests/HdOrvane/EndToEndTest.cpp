// A quad lit by a rect light, seen by a camera, authored in the fake Hydra
// and rendered through the delegate's render thread into a "color" buffer,
// agrees with the same scene built through the core's own API and rendered
// by the reference render.

#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

constexpr int size = 64;
constexpr float focal = 1.0f, aperture = 0.8f, cameraZ = 4.0f;
const GfVec3f lightPosition(0.0f, 0.3f, 2.0f), lightColor(1.0f, 0.9f, 0.8f);
constexpr float lightWidth = 1.5f, lightHeight = 1.0f, lightIntensity = 3.0f;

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
        std::shared_ptr<Light> light = Light::CreateLight("light");
        light->type = Light::RECT;
        light->color = compute::float4{lightColor[0], lightColor[1], lightColor[2], 0.0f};
        light->intensity = lightIntensity;
        light->position = compute::float3{lightPosition[0], lightPosition[1], lightPosition[2]};
        light->dir = compute::float3{0, 0, -1};
        light->up = compute::float3{0, 1, 0};
        light->size = compute::float3{lightWidth, lightHeight, 1.0f};
        light->spareValue = 10000000.0f;
        light->ApplyNode();
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddLight(std::move(light));
    };
    request.camera.focalLength = focal;
    request.camera.apertureSize = {aperture, aperture};
    request.camera.clippingPlanes = {1e-4f, 1e7f};
    for (int i = 0; i < 2; ++i) {
        request.camera.position[i] = compute::float3{0.0f, 0.0f, cameraZ};
        request.camera.forward[i] = compute::float3{0, 0, -1};
        request.camera.right[i] = compute::float3{1, 0, 0};
        request.camera.up[i] = compute::float3{0, 1, 0};
    }
    request.camera.fstop = 0.0f;
    request.camera.focusDistance = 5.0f;
    request.width = request.height = size;
    request.samples = 64;
    const std::vector<compute::float4> reference = ReferenceRender(request);
    ExpectPairedImagesAgree(reference, hydra);
}

} // namespace
} // namespace orvane::test
