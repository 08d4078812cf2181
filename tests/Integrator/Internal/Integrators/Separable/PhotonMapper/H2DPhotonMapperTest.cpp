// The histogram-guided photon mapper: where a photon lands in its light's
// histogram (the cylinder coordinates of its direction, the scene square of
// a directional light) and its 2 x 2 footprint folding at row and column
// 127; after Compile every guide is uniform, so "debug" shows the number of
// lights and "debug_<l>" 1; after a gathering pass the guide of the light
// above a mirror favours the direction of the mirror, whose photons were
// used, over one whose photons never reach a receiver through a caster.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

TEST(H2DPhotonMapper, CylinderCoordinatesOfDirections) {
    const struct {
        float3 a;
        float2 expected;
    } cases[] = {
        {float3{1.0f, 0.0f, 0.0f}, float2{0.0f, 0.5f}},  {float3{0.0f, 0.0f, 1.0f}, float2{0.25f, 0.5f}},
        {float3{-1.0f, 0.0f, 0.0f}, float2{0.5f, 0.5f}}, {float3{0.0f, 1.0f, 0.0f}, float2{0.25f, 1.0f}},
        {float3{0.0f, -1.0f, 0.0f}, float2{0.25f, 0.0f}}, {float3{5.0f, 0.0f, 0.0f}, float2{0.0f, 0.5f}},
    };
    for (const auto &c : cases) {
        const float2 out = CylinderDirectionCase(c.a, float3{0.0f});
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f) << c.a.x << " " << c.a.y << " " << c.a.z;
        // At the poles the azimuth is not defined.
        if (std::abs(c.a.y) < 1.0f) {
            EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        }
    }
    // Just off +x towards -z: close to 1, never negative.
    const float2 wrap = CylinderDirectionCase(float3{1.0f, 0.0f, -1e-4f}, float3{0.0f});
    EXPECT_GT(wrap.x, 0.9999f);
    EXPECT_LE(wrap.x, 1.0f);
    // Coincident points give no NaN.
    EXPECT_FALSE(std::isnan(CylinderDirectionCase(float3{1.0f}, float3{1.0f}).x));
}

TEST(H2DPhotonMapper, FootprintsFoldAtTheUpperEdges) {
    LightShapeClosure point{};
    const SceneDisk disk{float3{0.0f}, 2.0f};
    float2 c{0.0f};
    // A point-light photon whose first hit is straight above the light falls
    // in row 128, that is 127.
    ASSERT_TRUE(HistogramCoordinates(LIGHT_POINT, point, disk, float3{0.0f, 3.0f, 0.0f}, c));
    EXPECT_EQ(HistogramBin(c).y, 127u);
    // A directional light's photon at the disk's centre is in the middle.
    LightShapeClosure sun{};
    sun.direction = float3{0.0f, -1.0f, 0.0f};
    ASSERT_TRUE(HistogramCoordinates(LIGHT_DIRECTIONAL, sun, disk, float3{0.0f}, c));
    EXPECT_NEAR(c.x, 0.5f, 1e-6f);
    EXPECT_NEAR(c.y, 0.5f, 1e-6f);
    EXPECT_FALSE(HistogramCoordinates(LIGHT_DOME, point, disk, float3{1.0f}, c));

    const struct {
        uint2 bin;
        std::vector<std::pair<uint2, float>> expected; // bin, multiple of n
    } cases[] = {
        {uint2{10u, 20u}, {{uint2{10u, 20u}, 1.0f}, {uint2{11u, 20u}, 1.0f}, {uint2{10u, 21u}, 1.0f}, {uint2{11u, 21u}, 1.0f}}},
        {uint2{5u, 127u}, {{uint2{5u, 127u}, 2.0f}, {uint2{6u, 127u}, 2.0f}}},
        {uint2{127u, 3u}, {{uint2{127u, 3u}, 2.0f}, {uint2{127u, 4u}, 2.0f}}},
        {uint2{127u, 127u}, {{uint2{127u, 127u}, 4.0f}}},
    };
    for (const auto &t : cases) {
        std::vector<float> h(kGuideBins, 0.0f);
        AddHistogramFootprint(h.data(), t.bin, 3.0f);
        float total = 0.0f;
        for (float v : h) total += v;
        EXPECT_FLOAT_EQ(total, 12.0f);
        for (const auto &[bin, multiple] : t.expected)
            EXPECT_FLOAT_EQ(h[bin.y * kGuideResolution + bin.x], 3.0f * multiple)
                << "footprint at (" << t.bin.x << ", " << t.bin.y << "), bin (" << bin.x << ", " << bin.y << ")";
    }
}

TEST(H2DPhotonMapper, DebugShowsUniformGuidesAfterCompile) {
    test::MegaKernelRender r{INTEGRATOR_SEPARABLE};
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    r.AddSquareZ("floor", 0.0f, 3.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    for (int l = 0; l < 3; ++l)
        r.AddRectLight("light" + std::to_string(l), float3{static_cast<float>(l) - 1.0f, 0.0f, 2.0f},
                       float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f, 0.5f, float3{1.0f});
    r.SetCamera(float3{0.0f, 0.0f, 5.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(r.Render(16, 16, 1, {"debug", "debug_0", "debug_2"}));
    for (const auto &[name, expected] : {std::pair<std::string, float>{"debug", 3.0f}, {"debug_0", 1.0f}, {"debug_2", 1.0f}}) {
        const float4 mean = test::MegaKernelRender::Mean(r.Download(name));
        EXPECT_NEAR(mean.x, expected, 1e-4f) << name;
    }
}

TEST(H2DPhotonMapper, LearnsTheDirectionsWhosePhotonsAreUsed) {
    H2DPhotonMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(
        mapper, [](compute::Device &device) { return std::make_unique<H2DPhotonMapper>(device); });
    test::MegaKernelRender &r = *render;
    test::AddCausticScene(r, false);
    ASSERT_TRUE(r.Render(48, 48, 2));
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->GuidedLightCount(), 1u);
    const std::vector<float> &h = mapper->Histograms();
    float total = 0.0f, least = 1e30f;
    for (float v : h) {
        total += v;
        least = std::min(least, v);
    }
    EXPECT_EQ(least, 1.0f) << "every bin keeps at least 1";
    EXPECT_GT(total, static_cast<float>(kGuideBins)) << "used photons were recorded";
    const Distribution2D guide = mapper->Guide(0);
    const float3 light{0.0f, 0.0f, 2.0f};
    // The guide's mean density over a window of 13 x 13 bins around a
    // direction from the light (the counts of two passes are sparse).
    const auto around = [&](const float3 &target) {
        const float2 c = WorldDir2Cylinder(normalize(target - light));
        float sum = 0.0f;
        for (int j = -6; j <= 6; ++j)
            for (int i = -6; i <= 6; ++i) sum += guide.Pdf(c + float2{static_cast<float>(i), static_cast<float>(j)} / 128.0f);
        return sum / 169.0f;
    };
    const float toCaster = around(float3{1.0f, 0.0f, 0.75f}), elsewhere = around(float3{-1.0f, 0.0f, 0.75f});
    EXPECT_GT(toCaster, 1.5f * elsewhere) << toCaster << " vs " << elsewhere;
    EXPECT_LT(elsewhere, 1.0f) << "the unused directions lost probability";
}

// "photonUseGuide" (on by default) has the mapper aim the photons of later
// passes along its learned guides: above the mirror, more of a pass's
// photons then reach a receiver through the caster than with the setting
// off, where every pass emits by the light's own density. After 80 samples
// (40 emission passes, a guide probability of 0.4) the last pass stored
// 1.73 times as many (9851 against 5703); with the setting ignored the two
// renders are the same draw and store the same number.
TEST(H2DPhotonMapper, PhotonUseGuideAimsLaterPassesAtTheCaster) {
    constexpr uint32_t kPasses = 80;
    constexpr float kGain = 1.3f;
    const auto storedInLastPass = [](bool guide) {
        test::MegaKernelRender r{INTEGRATOR_SEPARABLE};
        r.Settings().photonUseGuide = guide;
        r.Settings().setInt("photonsPerPass", 1 << 16);
        test::AddCausticScene(r, false);
        EXPECT_TRUE(r.Render(16, 16, kPasses));
        const auto *separable = dynamic_cast<const SeparableIntegrator *>(r.core->GetIntegrator());
        EXPECT_NE(separable, nullptr);
        return separable != nullptr ? separable->Mapper().PhotonCount() : 0u;
    };
    const uint32_t unguided = storedInLastPass(false), guided = storedInLastPass(true);
    ASSERT_GT(unguided, 0u);
    EXPECT_GT(static_cast<float>(guided), kGain * static_cast<float>(unguided)) << guided << " vs " << unguided;
    std::printf("photons stored in the last pass: %u guided, %u unguided\n", guided, unguided);
}

} // namespace
} // namespace orvane
