// What a user sees of Gaussian splats under every integrator: a splat file
// loaded from PLY shows, at each splat's centre, the splat's colour (in the
// working colour space ACEScg) times its opacity; what lies behind a splat
// is hidden by it, the dome as a surface (the pixel stays transparent and
// "background" holds the dome); a splat behind an opaque surface is hidden
// by it. A set with a positive intensity lights the scene as well.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Internal/Utility/ColorTransform.h"
#include "Scene/Files/PlySupport.h"
#include "Scene/GaussianSplatting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSize = 32;
constexpr float kDistance = 5.0f; // from the camera to the splats' plane z = 0

struct PixelSplat {
    uint32_t px, py;
    float3 dc; // the file's DC coefficients
    float opacity;
};

// The point of the plane z = 0 seen at the centre of a pixel by the pinhole
// camera at (0, 0, 5) looking down -z with a film of 1 at focal length 1
// (pixel columns run along +x, rows along +y).
float3 PixelPoint(uint32_t px, uint32_t py, float z = 0.0f) {
    const float s = kDistance - z;
    return float3{s * ((px + 0.5f) / kSize - 0.5f), s * ((py + 0.5f) / kSize - 0.5f), z};
}

// x, y, z, log scales, rotation (w first), DC coefficients, opacity logit.
SplatValues Values(const float3 &p, float scale, const float3 &dc, float opacity) {
    const float s = std::log(scale);
    return SplatValues{p.x, p.y, p.z, s, s, s, 1.0f, 0.0f, 0.0f, 0.0f, dc.x, dc.y, dc.z,
                       std::log(opacity / (1.0f - opacity))};
}

// The colour a splat adds where a ray meets its centre: its colour, scaled
// down to a largest component of 1 when brighter, in ACEScg, times alpha.
float3 Composited(const float3 &colour, float alpha) {
    const float m = std::max(colour.x, std::max(colour.y, colour.z));
    return TransformColorLinearToACEScg(m > 1.0f ? colour / m : colour) * alpha;
}

class SplatsUnder : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

TEST_P(SplatsUnder, SplatsShowTheirColourHideTheDomeAndHideBehindSurfaces) {
    MegaKernelRender render{GetParam()};
    const float3 background{0.1f, 0.15f, 0.2f};
    const float3 wallEmission{0.3f, 0.3f, 0.3f};
    render.AddDomeLight("sky", background);
    // DC coefficients that stay positive colours under either reading of
    // the file (as stored, or as 0.5 + 0.2820948 f_dc); the expectations
    // take the colour the loader reports.
    const std::vector<PixelSplat> shown{{16, 16, {1.2f, 0.3f, 0.1f}, 0.6f},
                                        {7, 22, {0.1f, 0.9f, 0.2f}, 0.8f},
                                        {25, 9, {0.2f, 0.3f, 1.0f}, 0.4f}};
    const PixelSplat hidden{6, 6, {1.0f, 1.0f, 0.0f}, 0.9f};
    std::vector<SplatValues> values;
    for (const PixelSplat &s : shown) values.push_back(Values(PixelPoint(s.px, s.py), 0.3f, s.dc, s.opacity));
    values.push_back(Values(PixelPoint(hidden.px, hidden.py), 0.3f, hidden.dc, hidden.opacity));

    TempFolder folder;
    const std::string path = (folder.path / "splats.ply").string();
    {
        std::ofstream file(path, std::ios::binary);
        file << SplatPly(values);
    }
    std::shared_ptr<GaussianSplatting> splats{GaussianSplatting::Load(path)};
    ASSERT_EQ(splats->splats.size(), values.size());
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddGaussianSplatting(splats);
    }
    // An emitting wall without reflection between the camera and the last
    // splat: the pixel shows the wall alone.
    render.AddMaterial("wall", SurfaceSpec{float3{0.0f}, wallEmission});
    const float3 w = PixelPoint(hidden.px, hidden.py, 1.0f);
    render.AddQuad("wall",
                   {float3{w.x - 0.3f, w.y - 0.3f, 1.0f}, float3{w.x + 0.3f, w.y - 0.3f, 1.0f},
                    float3{w.x + 0.3f, w.y + 0.3f, 1.0f}, float3{w.x - 0.3f, w.y + 0.3f, 1.0f}},
                   float3{0, 0, 1}, "wall");
    render.SetCamera(float3{0.0f, 0.0f, kDistance}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(kSize, kSize, 8, {"background"}));
    const std::vector<float4> image = render.Download("beauty");
    const std::vector<float4> behind = render.Download("background");

    const auto pixel = [&](uint32_t px, uint32_t py) { return image[size_t{py} * kSize + px].xyz(); };
    for (size_t i = 0; i < shown.size(); ++i) {
        const PixelSplat &s = shown[i];
        const float3 colour = splats->splats[i].radiance.xyz();
        const float alpha = splats->splats[i].radiance.w;
        EXPECT_NEAR(alpha, s.opacity, 1e-5f);
        const float3 expected = Composited(colour, alpha);
        const float3 seen = pixel(s.px, s.py);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(seen[k], expected[k], 0.01f * expected[k] + 1e-3f)
                << "splat " << i << " channel " << k << ": colour " << colour[k];
        EXPECT_EQ(image[size_t{s.py} * kSize + s.px].w, 0.0f) << "splat " << i << " leaves the pixel transparent";
        // "background" holds the lights along the ray: the dome (and the
        // set's splat light).
        const float3 lights = behind[size_t{s.py} * kSize + s.px].xyz();
        for (int k = 0; k < 3; ++k) EXPECT_GE(lights[k], background[k] - 1e-4f) << "splat " << i << " background";
    }
    const float3 wall = pixel(hidden.px, hidden.py);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(wall[k], wallEmission[k], 1e-3f) << "hidden splat, channel " << k;
    // Far from every splat the background shows as it is.
    const float3 clear = pixel(28, 28);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(clear[k], background[k], 1e-4f) << "background, channel " << k;
}

INSTANTIATE_TEST_SUITE_P(Integrators, SplatsUnder,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const auto &info) {
                             return std::string{info.param == INTEGRATOR_MEGA_KERNEL  ? "MegaKernel"
                                                : info.param == INTEGRATOR_WAVEFRONT  ? "Wavefront"
                                                : info.param == INTEGRATOR_SEPARABLE ? "Separable"
                                                                                      : "GICaching"};
                         });

// A diffuse floor under a cluster of bright splats that the camera does not
// see: lit by the set's splat light, black when the set has no light.
TEST(MegaKernelSplats, ASplatSetLightsTheFloorBelowIt) {
    const auto render = [](float intensity) {
        MegaKernelRender render;
        render.AddMaterial("floor", SurfaceSpec{float3{0.8f}});
        render.AddQuad("floor", {float3{-6, 0, -6}, float3{6, 0, -6}, float3{6, 0, 6}, float3{-6, 0, 6}},
                       float3{0, 1, 0}, "floor");
        auto set = std::make_shared<GaussianSplatting>("cluster");
        for (int i = 0; i < 16; ++i) {
            SplatGaussian s;
            s.position = float3{0.3f * (i % 4) - 0.45f, 2.0f + 0.1f * (i % 3), 0.3f * (i / 4) - 0.45f};
            s.scale = float3{0.2f, 0.1f, 0.2f};
            s.quat = float4{0.0f, 0.0f, 0.0f, 1.0f};
            s.radiance = float4{12.0f, 9.0f, 6.0f, 0.8f};
            set->splats.push_back(s);
        }
        set->intensity = intensity;
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddGaussianSplatting(set);
        }
        // Looking down at the floor with a narrow film: the view ends below
        // the splats.
        render.SetCamera(float3{0.0f, 0.8f, 6.0f}, float3{0.0f, -0.8f, -6.0f}, float3{0.0f, 1.0f, 0.0f}, 0.4f);
        EXPECT_TRUE(render.Render(16, 16, 16));
        return MegaKernelRender::Mean(render.Download("beauty"));
    };
    const float4 lit = render(1.0f);
    const float4 unlit = render(0.0f);
    EXPECT_GT(lit.x, 0.05f);
    EXPECT_GT(lit.x, lit.z) << "the floor takes the splats' warm colour";
    EXPECT_EQ(unlit.x, 0.0f);
}

} // namespace
} // namespace orvane::test
