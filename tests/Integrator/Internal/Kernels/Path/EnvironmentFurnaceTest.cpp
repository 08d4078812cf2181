// The white furnace: a diffuse sphere under a uniform environment of
// radiance 1. With albedo 1 it vanishes (every pixel is 1, sphere or not);
// with albedo a every pixel of the sphere shows a. A convex object sees no
// other geometry, so a few bounces give the exact answer.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane::test {
namespace {


struct FurnaceCase {
    float albedo;
    float filmSize; // 2: sphere and background; 0.5: the sphere fills the frame
};

class EnvironmentFurnace : public ::testing::TestWithParam<FurnaceCase> {};

TEST_P(EnvironmentFurnace, EveryPixelShowsTheAlbedo) {
    const FurnaceCase c = GetParam();
    MegaKernelRender render;
    render.Settings().depth = 4;
    render.AddMaterial("diffuse", {float3{c.albedo}, float3{0.0f}, 1.0f});
    render.AddSphere("ball", float3{0.0f}, 1.0f, "diffuse");
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, c.filmSize);
    ASSERT_TRUE(render.Render(16, 16, 256));
    const std::vector<float4> beauty = render.Download("beauty");
    const float expected = c.albedo; // the background (albedo-1 case) is 1 as well
    const float4 mean = MegaKernelRender::Mean(beauty);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], expected, 0.01f * expected) << "channel " << ch;
    float worst = 0.0f;
    for (const float4 &p : beauty) worst = std::max(worst, std::abs(p.x - expected));
    EXPECT_LT(worst, 0.08f * expected) << "a pixel strays beyond the noise";
}

INSTANTIATE_TEST_SUITE_P(Albedos, EnvironmentFurnace,
                         ::testing::Values(FurnaceCase{1.0f, 2.0f}, FurnaceCase{0.5f, 0.5f},
                                           FurnaceCase{0.8f, 0.5f}));

} // namespace
} // namespace orvane::test
