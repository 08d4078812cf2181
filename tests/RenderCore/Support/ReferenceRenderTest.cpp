// The reference render sees exactly the scene and camera it is given: a
// visible constant dome fills every pixel with its radiance, and a lit quad
// in front of the camera agrees with the same scene rendered by hand.

#include "RenderCore/Support/ReferenceRender.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

CameraParameters LookDownZ() {
    Camera camera;
    camera.focalLength = 1.0f;
    camera.apertureSize = {0.5f, 0.5f};
    camera.clippingPlanes = {1e-4f, 1e7f};
    for (int i = 0; i < 2; ++i) {
        camera.position[i] = float3{0.0f, 0.0f, 5.0f};
        camera.forward[i] = float3{0.0f, 0.0f, -1.0f};
        camera.right[i] = float3{1.0f, 0.0f, 0.0f};
        camera.up[i] = float3{0.0f, 1.0f, 0.0f};
    }
    return camera;
}

TEST(ReferenceRender, ConstantDomeFillsTheFilm) {
    ReferenceRenderRequest request;
    request.build = [](MegaKernelRender &render) {
        render.AddDomeLight("dome", float3{0.25f, 0.5f, 1.0f});
        // The core samples only a scene with geometry: one quad behind the camera.
        render.AddMaterial("black", SurfaceSpec{});
        render.AddSquareZ("behind", 10.0f, 0.5f, float3{0.0f, 0.0f, 1.0f}, "black");
    };
    request.camera = LookDownZ();
    request.width = request.height = 16;
    request.samples = 4;
    const std::vector<float4> beauty = ReferenceRender(request);
    ASSERT_EQ(beauty.size(), 16u * 16u);
    for (const float4 &p : beauty) {
        EXPECT_NEAR(p.x, 0.25f, 1e-3f);
        EXPECT_NEAR(p.y, 0.5f, 1e-3f);
        EXPECT_NEAR(p.z, 1.0f, 1e-3f);
    }
}

TEST(ReferenceRender, AgreesWithTheSameSceneRenderedByHand) {
    auto build = [](MegaKernelRender &render) {
        render.AddMaterial("grey", SurfaceSpec{float3{0.6f}});
        render.AddSquareZ("quad", 0.0f, 1.0f, float3{0.0f, 0.0f, 1.0f}, "grey");
        render.AddRectLight("light", float3{0.0f, 0.0f, 2.0f}, float3{0.0f, 0.0f, -1.0f},
                            float3{0.0f, 1.0f, 0.0f}, 1.0f, 1.0f, float3{4.0f});
    };
    ReferenceRenderRequest request;
    request.build = build;
    request.camera = LookDownZ();
    request.width = request.height = 32;
    request.samples = 32;
    const std::vector<float4> reference = ReferenceRender(request);

    MegaKernelRender byHand;
    build(byHand);
    byHand.SetCamera(float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(byHand.Render(32, 32, 32));
    ExpectPairedImagesAgree(reference, byHand.Download("beauty"));
}

} // namespace
} // namespace orvane::test
