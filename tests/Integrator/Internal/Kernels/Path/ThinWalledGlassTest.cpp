// A thin-walled glass is a sheet, not the boundary of a solid: what lies
// behind it is seen where it is, not through a lens. A clear, thin-walled
// sphere in front of a glowing square must leave the picture as it is
// without the sphere, under every integrator; a solid glass sphere (index
// 1.5) in its place focuses the square and changes it, which shows that the
// comparison can tell the two apart.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane::test {
namespace {

enum class Ball { None, ThinWalled, Solid };

// Enough that the square's outline, which a pixel's samples cover in part,
// leaves the mean within 0.3 per cent of the picture's.
constexpr int kSamples = 64;

// The mean of the picture: a glowing square 3 units behind the origin, seen
// from 3 units before it, through a clear sphere of radius 1 at the origin
// (or none) whose outline the film stays inside.
float4 MeanThroughBall(INTEGRATOR_TYPE integrator, Ball ball, float roughness) {
    MegaKernelRender render{integrator};
    render.Settings().depth = 64;
    render.AddNodeMaterial("glow", "standard_surface", [](GraphNode &node) {
        node.SetValue("base", 0.0f, false);
        node.SetValue("specular", 0.0f, false);
        node.SetValue("emission", 1.0f, false);
        node.SetValue("emission_color", float3{1.0f}, false);
    });
    render.AddSquareZ("square", 3.0f, 0.5f, float3{0.0f, 0.0f, -1.0f}, "glow");
    if (ball != Ball::None) {
        render.AddNodeMaterial("glass", "standard_surface", [ball, roughness](GraphNode &node) {
            node.SetValue("base", 0.0f, false);
            node.SetValue("specular", 0.0f, false);
            node.SetValue("specular_roughness", roughness, false);
            node.SetValue("specular_IOR", 1.5f, false);
            node.SetValue("transmission", 1.0f, false);
            node.SetValue("transmission_color", float3{1.0f}, false);
            node.SetValue("thin_walled", ball == Ball::ThinWalled ? 1 : 0, false);
        });
        render.AddSphere("ball", float3{0.0f}, 1.0f, "glass", 48, 96);
    }
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.49f);
    EXPECT_TRUE(render.Render(32, 32, static_cast<uint32_t>(DividedSamples(kSamples))));
    return MegaKernelRender::Mean(render.Download("beauty"));
}

class ThinWalledGlass : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

TEST_P(ThinWalledGlass, LeavesWhatLiesBehindItWhereItIs) {
    const INTEGRATOR_TYPE integrator = GetParam();
    const float open = MeanThroughBall(integrator, Ball::None, 0.0f).x;
    // The square fills part of the picture, not all or none of it.
    ASSERT_GT(open, 0.05f);
    ASSERT_LT(open, 0.6f);
    const float widen = static_cast<float>(NoiseWidening(kSamples));
    // A smooth sheet passes every ray straight on (the two pictures agree
    // within 0.1 per cent); a rough one spreads the square over a few pixels,
    // which keeps its light within the picture but adds the noise of the
    // spread (within 2.3 per cent at these samples).
    const struct {
        float roughness, tolerance;
    } sheets[] = {{0.0f, 0.01f}, {0.2f, 0.03f}};
    for (const auto &[roughness, tolerance] : sheets) {
        const float4 sheet = MeanThroughBall(integrator, Ball::ThinWalled, roughness);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sheet[ch], open, tolerance * widen * open)
                << "roughness " << roughness << " under " << IntegratorName(integrator) << ", channel " << ch;
    }
    const float solid = MeanThroughBall(integrator, Ball::Solid, 0.0f).x;
    EXPECT_GT(std::abs(solid - open), 0.05f * open) << IntegratorName(integrator);
}

INSTANTIATE_TEST_SUITE_P(Integrators, ThinWalledGlass,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

} // namespace
} // namespace orvane::test
