// Splat radiance along rays through objects uploaded by the device scene
// build: the compositing of what a ray meets, against closed-form sums.

#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplattingIntegrator.h"

#include "Internal/Utility/ColorTransform.h"
#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "RenderCore/Internal/DeviceBuild/SplatUpload.h"
#include "Scene/GaussianSplatLightMixture.h"
#include "Scene/GaussianSplatting.h"
#include "Scene/Light.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Kernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

SplatGaussian Splat(float3 position, float3 colour, float opacity, float scale = 1.0f) {
    SplatGaussian s;
    s.position = position;
    s.scale = float3{scale, scale, scale};
    s.quat = float4{0.0f, 0.0f, 0.0f, 1.0f};
    s.radiance = float4{colour.x, colour.y, colour.z, opacity};
    return s;
}

class SplatRadianceTest : public ::testing::Test, public GeometryFixture {
protected:
    void AddObject(const std::string &id, std::vector<SplatGaussian> splats) {
        auto set = std::make_shared<GaussianSplatting>(id);
        set->splats = std::move(splats);
        scene.AddGaussianSplatting(set);
    }
    void Upload() {
        GeometryBuildTarget target = Target();
        RebuildGaussianSplats(target);
    }
};

void ExpectNear(const float3 &a, const float3 &b, float tolerance, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Splats of unit scale on the z axis, each met by the ray along +z from
// z = -5 through its centre, where its alpha is its opacity (capped at
// 0.99). As the mega-kernel calls it, one variable is both the search
// distance and the depth written.
TEST_F(SplatRadianceTest, CompositingOfWhatTheRayMeets) {
    const float3 colour{0.2f, 0.4f, 0.6f};
    const float3 bright{2.0f, 1.0f, 0.5f};
    const float3 c = TransformColorLinearToACEScg(colour);
    // One splat of opacity 0.5.
    AddObject("single", {Splat(float3{0, 0, 0}, colour, 0.5f)});
    AddObject("bright", {Splat(float3{0, 0, 0}, bright, 0.5f)});
    // Four opaque splats (alpha 0.99 each) leave a transmittance of 1e-8,
    // below the cut-off: a fifth behind them is not composited even though
    // its weight would be positive (its colour makes it visible if it were).
    std::vector<SplatGaussian> wall;
    for (int i = 0; i < 4; ++i) wall.push_back(Splat(float3{0, 0, 3.0f * i}, colour, 1.0f, 0.3f));
    wall.push_back(Splat(float3{0, 0, 12.0f}, float3{1e7f, 1e7f, 1e7f}, 1.0f, 0.3f));
    AddObject("wall", wall);
    // 40 faint splats: only the nearest 32 count.
    std::vector<SplatGaussian> row;
    for (int i = 0; i < 40; ++i) row.push_back(Splat(float3{0, 0, static_cast<float>(i)}, colour, 0.05f, 0.2f));
    AddObject("row", row);
    Upload();

    float fourWall = 0.0f, T = 1.0f;
    for (int i = 0; i < 4; ++i) {
        fourWall += T * 0.99f;
        T *= 0.01f;
    }
    float faint = 0.0f;
    T = 1.0f;
    for (int i = 0; i < 32; ++i) {
        faint += T * 0.05f;
        T *= 0.95f;
    }

    struct Case {
        const char *name;
        const char *object;
        float3 origin;
        bool flag;
        float3 radiance;
        float depth; // also the written depth when nothing contributes
    } cases[] = {
        // Embree reports both faces of the proxy: composited once, not as 0.75.
        {"one splat", "single", {0, 0, -5}, true, c * 0.5f, 5.0f},
        {"from inside the proxy", "single", {0, 0, -0.5f}, true, c * 0.5f, 0.5f},
        {"a ray that misses", "single", {10, 0, -5}, true, float3{0.0f}, 1e10f},
        {"bright colour with the flag", "bright", {0, 0, -5}, true,
         TransformColorLinearToACEScg(float3{1.0f, 0.5f, 0.25f}) * 0.5f, 5.0f},
        {"bright colour without it", "bright", {0, 0, -5}, false, TransformColorLinearToACEScg(bright) * 0.5f, 5.0f},
        {"stops after four opaque splats", "wall", {0, 0, -5}, false, c * fourWall, 14.0f},
        {"the nearest 32 of 40", "row", {0, 0, -5}, true, c * faint, 36.0f},
    };
    for (const Case &k : cases) {
        const GaussianSplattingIntegrator splats{k.object, &resource};
        float d = 1e10f;
        const float3 r = splats.Radiance(k.origin, float3{0, 0, 1}, d, d, k.flag);
        ExpectNear(r, k.radiance, 1e-5f, k.name);
        EXPECT_NEAR(d, k.depth, k.depth * 1e-5f) << k.name;
    }

    // A name the device scene does not hold gives 0 and leaves the depth alone.
    const GaussianSplattingIntegrator missing{"no such object", &resource};
    EXPECT_FALSE(missing.Bound());
    float depth = 123.0f;
    ExpectNear(missing.Radiance(float3{0, 0, -5}, float3{0, 0, 1}, 1e10f, depth, true), float3{0.0f}, 0.0f,
               "missing object");
    EXPECT_EQ(depth, 123.0f);
}

// The other two queries see the same entries: one splat's share is its
// weighted colour behind the splats in front of it, and the callback's
// contributions add up to the whole radiance.
TEST_F(SplatRadianceTest, SingleSplatAndCallbackQueriesAgreeWithTheWhole) {
    const float3 red{0.8f, 0.1f, 0.1f}, blue{0.1f, 0.1f, 0.8f};
    AddObject("pair", {Splat(float3{0, 0, 0}, red, 0.5f, 0.3f), Splat(float3{0, 0, 2}, blue, 0.4f, 0.3f)});
    Upload();
    const GaussianSplattingIntegrator splats{"pair", &resource};
    const float3 o{0, 0, -5}, w{0, 0, 1};

    float depth = 0.0f;
    const float3 whole = splats.Radiance(o, w, 1e10f, depth, true);
    float behind = 0.0f;
    const float3 second = splats.RadianceForGaussian(1u, o, w, 1e10f, behind, true);
    ExpectNear(second, TransformColorLinearToACEScg(blue) * (0.5f * 0.4f), 1e-6f, "second splat");
    EXPECT_NEAR(behind, 7.0f, 1e-5f);
    float none = 0.0f;
    ExpectNear(splats.RadianceForGaussian(7u, o, w, 1e10f, none, true), float3{0.0f}, 0.0f, "not on the ray");
    EXPECT_EQ(none, 1e10f);

    float3 sum{0.0f};
    std::vector<uint32_t> order;
    float last = 0.0f;
    splats.RadianceWithCallback(o, w, 1e10f, last, true, [&](float3 contribution, uint32_t index) {
        sum = sum + contribution;
        order.push_back(index);
    });
    ExpectNear(sum, whole, 1e-6f, "callback sum");
    EXPECT_EQ(order, (std::vector<uint32_t>{0u, 1u}));
    EXPECT_NEAR(last, depth, 1e-6f);
}

// The "gsdebug" view shows, per pixel, how strongly the first splat light's
// lobes point along the query's ray: the sum of the 32 lobe densities,
// written where the dispatch thread's pixel is. Without the flag, or without
// the light's lobe table, nothing is written.
TEST_F(SplatRadianceTest, DebugViewShowsTheFirstSplatLightsLobes) {
    std::vector<SplatGaussian> cluster;
    for (int i = 0; i < 8; ++i)
        cluster.push_back(Splat(float3{0.2f * i - 0.7f, 0.1f * (i % 3), 0.0f}, float3{20, 15, 10}, 0.8f, 0.2f));
    AddObject("cluster", cluster);
    Upload();
    constexpr uint32_t width = 3, height = 2;
    resource.film.aovs["gsdebug"] = AOV{"gsdebug", 0};
    resource.film.aovBuffer =
        std::make_unique<compute::Buffer<float4>>(TestDevice().create_buffer<float4>(width * height));
    const auto clear = [&] {
        for (uint32_t i = 0; i < width * height; ++i) resource.film.aovBuffer->write(i, float4{-1.0f});
    };
    const float3 origin{0.0f, 0.0f, -4.0f};
    // Pixel (x, y) looks along its own direction, all toward the cluster.
    const auto direction = [](uint32_t x, uint32_t y) {
        return compute::normalize(float3{0.3f * x - 0.3f, 0.2f * y - 0.1f, 4.0f});
    };
    const auto render = [&](const GaussianSplattingIntegrator &splats, bool flag) {
        clear();
        auto shader = TestDevice().compile<2>([&] {
            const uint32_t x = compute::dispatch_x(), y = compute::dispatch_y();
            float d = 1e10f;
            (void)splats.Radiance(origin, direction(x, y), d, d, flag);
        });
        stream << shader().dispatch(width, height) << compute::synchronize();
    };

    // No lobe table registered yet: the view records nothing.
    render(GaussianSplattingIntegrator{"cluster", &resource}, true);
    for (uint32_t i = 0; i < width * height; ++i) EXPECT_EQ(resource.film.aovBuffer->view()[i].w, -1.0f) << i;

    resource.textures.textureBindless =
        std::make_shared<compute::BindlessArray>(TestDevice().create_bindless_array(textureBindlessSlots));
    std::shared_ptr<Light> light = Light::CreateLight("gsLight_0");
    light->type = Light::GAUSSIAN_SPLAT;
    GeneratePDFForGSLight(*scene.GetGaussianSplatting("cluster"), *light, resource, TestDevice(), stream);
    const GaussianSplattingIntegrator splats{"cluster", &resource};
    render(splats, false);
    for (uint32_t i = 0; i < width * height; ++i) EXPECT_EQ(resource.film.aovBuffer->view()[i].w, -1.0f) << i;

    render(splats, true);
    std::vector<float> lobes(kGSLightLobes * kGSLightLobeFloats);
    stream << resource.lighting.splatLightData.at(LightDistributionKey("gsLight_0")).copy_to(lobes.data())
           << compute::synchronize();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < kGSLightLobes; ++k) {
                const float *f = lobes.data() + kGSLightLobeFloats * k;
                AnisotropicG3D g{};
                g.mu = float3{f[0], f[1], f[2]};
                g.u = float3{f[3], f[4], f[5]};
                g.v = float3{f[6], f[7], f[8]};
                g.scale = float3{f[9], f[10], f[11]};
                g.n = compute::cross(g.u, g.v);
                g.observation_point = origin;
                sum += g.pdf_directional(direction(x, y));
            }
            const float4 seen = resource.film.aovBuffer->view()[y * width + x];
            EXPECT_GT(sum, 0.0f);
            EXPECT_NEAR(seen.x, sum, 1e-4f * sum) << x << ", " << y;
            EXPECT_EQ(seen.y, seen.x);
            EXPECT_EQ(seen.w, 1.0f);
        }
}

TEST(SplatRadiance, ProjectionOntoTheRayLine) {
    const float3 o{1, 2, 3}, d{0, 2, 0};
    struct Case {
        float3 p, expected;
    } cases[] = {
        {{1, 6, 3}, {1, 6, 3}},  // on the line
        {{1, -4, 3}, {1, -4, 3}}, // on the line behind the origin
        {{4, 5, -1}, {1, 5, 3}},
    };
    for (const Case &c : cases) ExpectNear(project_point_to_ray(c.p, o, d), c.expected, 1e-6f, "projection");
}

} // namespace
} // namespace orvane::test
