// The GI-caching integrator through a real render core, judged by what a
// user downloads: direct light against the mega-kernel, the analytic depth,
// black misses, the probe claims and the training loss; and the parts of
// its frame pipeline that a caller can see (BSDF table, jitter, schedule).

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/GIRender.h"
#include "Integrator/Internal/Integrators/AurenRT/ProbeGrid.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Integrator/Internal/BSDF/Gem.h"
#include "Integrator/Internal/BSDF/Glass.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;
using compute::float4;

// Samples one at a time, collecting each sample's image of the AOV (the
// GI-caching integrator shows the latest sample; the mega-kernel's running
// mean is turned back into per-sample images).
std::vector<std::vector<float4>> PerSampleImages(MegaKernelRender &render, uint32_t samples, bool accumulating,
                                                 const std::string &aov = "beauty") {
    std::vector<std::vector<float4>> images;
    std::vector<float4> previous;
    for (uint32_t s = 0; s < samples; ++s) {
        if (s > 0) render.core->Sample(1, samples);
        std::vector<float4> mean = render.Download(aov);
        if (accumulating && s > 0) {
            std::vector<float4> sample(mean.size());
            for (size_t i = 0; i < mean.size(); ++i)
                sample[i] = mean[i] * static_cast<float>(s + 1) - previous[i] * static_cast<float>(s);
            images.push_back(sample);
        } else {
            images.push_back(mean);
        }
        previous = mean;
    }
    return images;
}

struct BlockStatistics {
    std::vector<double> mean, standardError;
};

// Per block x block tile: the mean over samples of the tile's average red,
// and the standard error of that mean.
BlockStatistics Blocks(const std::vector<std::vector<float4>> &images, uint32_t width, uint32_t height,
                       uint32_t block) {
    const uint32_t bx = width / block, by = height / block;
    BlockStatistics out;
    for (uint32_t j = 0; j < by; ++j)
        for (uint32_t i = 0; i < bx; ++i) {
            std::vector<double> perSample;
            for (const auto &image : images) {
                double sum = 0.0;
                for (uint32_t y = j * block; y < (j + 1) * block; ++y)
                    for (uint32_t x = i * block; x < (i + 1) * block; ++x) sum += image[y * width + x].x;
                perSample.push_back(sum / (block * block));
            }
            double m = 0.0;
            for (double v : perSample) m += v;
            m /= perSample.size();
            double var = 0.0;
            for (double v : perSample) var += (v - m) * (v - m);
            var /= (perSample.size() - 1);
            out.mean.push_back(m);
            out.standardError.push_back(std::sqrt(var / perSample.size()));
        }
    return out;
}

// The box [-1, 1]^3 seen from inside: black walls and ceiling, and a white
// diffuse floor (y = -1) under a rect light that faces it. Seen from above,
// the camera sees only floor, so the picture has no silhouette edge at
// which pixel filters could differ.
void BuildLitFloorRoom(MegaKernelRender &render, float floorAlbedo) {
    render.AddMaterial("black", SurfaceSpec{float3{0.0f}});
    render.AddMaterial("floor", SurfaceSpec{float3{floorAlbedo}});
    render.AddClosedBox("black", "floor");
    render.AddRectLight("light", float3{0.3f, 0.9f, 0.2f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.6f,
                        0.4f, float3{5.0f});
    render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 1.0f);
}

// Probe and reflection terms vanish (black walls, a diffuse floor without
// specular): what remains is direct light, which both integrators must
// agree on block by block.
TEST(AurenIntegrator, DirectLightMatchesTheMegaKernelPerBlock) {
    constexpr uint32_t kSize = 32, kSamples = 64, kBlock = 8;
    std::vector<std::vector<float4>> gi, mega;
    {
        GIRender render;
        BuildLitFloorRoom(render, 0.8f);
        ASSERT_TRUE(render.Render(kSize, kSize, 1));
        gi = PerSampleImages(render, kSamples, false);
    }
    {
        MegaKernelRender render;
        BuildLitFloorRoom(render, 0.8f);
        ASSERT_TRUE(render.Render(kSize, kSize, 1));
        mega = PerSampleImages(render, kSamples, true);
    }
    const BlockStatistics a = Blocks(gi, kSize, kSize, kBlock);
    const BlockStatistics b = Blocks(mega, kSize, kSize, kBlock);
    for (size_t k = 0; k < a.mean.size(); ++k) {
        const double se = std::sqrt(a.standardError[k] * a.standardError[k] + b.standardError[k] * b.standardError[k]);
        EXPECT_GT(a.mean[k], 0.01) << "block " << k << " is lit";
        EXPECT_NEAR(a.mean[k], b.mean[k], 4.0 * se + 1e-4) << "block " << k;
    }
}

// A scene of one plane has a box of zero height: the probe grid must still
// map its points to cells, and every pixel stays finite.
TEST(AurenIntegrator, ALonePlaneRendersFinite) {
    GIRender render;
    render.AddMaterial("floor", SurfaceSpec{float3{0.7f}});
    render.AddQuad("floor", {float3{-1, 0, -1}, float3{1, 0, -1}, float3{1, 0, 1}, float3{-1, 0, 1}},
                   float3{0, 1, 0}, "floor");
    render.AddRectLight("light", float3{0.0f, 1.0f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f,
                        0.5f, float3{4.0f});
    render.SetCamera(float3{0.0f, 1.5f, -1.5f}, float3{0.0f, -1.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(24, 24, 1, {"depth", "albedo", "diffuse_i_*", "specular_i_*"}));
    for (int s = 0; s < 4; ++s) render.core->Sample(1, 4);
    for (const char *aov : {"beauty", "diffuse_i_*", "specular_i_*"}) {
        const std::vector<float4> pixels = render.Download(aov);
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(pixels[i][c])) << aov << " pixel " << i;
    }
    EXPECT_GT(MegaKernelRender::Mean(render.Download("beauty")).x, 0.0f);
}

// A quad at z = 2 fills the left half of the view (the camera's right is
// -x); the right half sees nothing.
TEST(AurenIntegrator, DepthIsTheDistanceAndMissesAreBlack) {
    constexpr uint32_t kW = 16, kH = 12;
    GIRender render;
    render.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    render.AddQuad("half", {float3{0, -4, 2}, float3{4, -4, 2}, float3{4, 4, 2}, float3{0, 4, 2}},
                   float3{0, 0, -1}, "grey");
    render.AddRectLight("light", float3{0.5f, 0.0f, 0.5f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f,
                        0.5f, float3{3.0f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(kW, kH, 1, {"depth", "diffuse_i_*"}));
    const std::vector<float4> depth = render.Download("depth");
    const std::vector<float4> beauty = render.Download("beauty");
    const std::vector<float4> diffuse = render.Download("diffuse_i_*");
    // The film (1 x 1 at focal length 1) is fitted to the 4:3 image; the
    // ray leaves through the pixel centre moved by the sample's jitter.
    const float filmW = 1.0f * kW / kH, filmH = 1.0f;
    const compute::float2 shift = GIRender::integrator->Jitter();
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const size_t i = size_t{y} * kW + x;
            if (x < kW / 2) {
                const float sx = ((x + 0.5f + shift.x) / kW - 0.5f) * filmW;
                const float sy = ((y + 0.5f + shift.y) / kH - 0.5f) * filmH;
                const float expected = 2.0f * std::sqrt(1.0f + sx * sx + sy * sy);
                EXPECT_NEAR(depth[i].x, expected, 1e-3f) << x << "," << y;
                EXPECT_GT(beauty[i].x, 0.0f) << x << "," << y;
            } else {
                EXPECT_EQ(depth[i].x, 0.0f) << x << "," << y;
                for (int c = 0; c < 4; ++c) {
                    EXPECT_EQ(beauty[i][c], 0.0f) << x << "," << y;
                    EXPECT_EQ(diffuse[i][c], 0.0f) << x << "," << y;
                }
            }
        }

    // The claimed cells are exactly the distinct cells of the hit points,
    // rebuilt from the sample's jitter and depth.
    const AurenIntegrator &gi = *GIRender::integrator;
    const DeviceResource &resource = *render.core->GetDeviceResource();
    const ProbeGrid grid = ProbeGrid::FromBox(resource.geometry.sceneLower, resource.geometry.sceneUpper);
    const compute::float2 jitter = gi.Jitter();
    std::set<uint32_t> cells;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW / 2; ++x) {
            const float sx = ((x + 0.5f + jitter.x) / kW - 0.5f) * filmW;
            const float sy = ((y + 0.5f + jitter.y) / kH - 0.5f) * filmH;
            const float3 d = compute::normalize(float3{-sx, sy, 1.0f});
            cells.insert(grid.CellIndex(d * depth[size_t{y} * kW + x].x));
        }
    const compute::Buffer<uint32_t> &active = gi.ActiveProbes();
    ASSERT_EQ(active.read(0), cells.size());
    std::set<uint32_t> listed;
    for (uint32_t k = 1; k <= active.read(0); ++k) listed.insert(active.read(k));
    EXPECT_EQ(listed, cells);
}

// The probes of a lit room start from lobes of almost no amplitude; fitting
// them to the paths' radiance lowers the loss. What remains at the end is
// mostly the variance of the one-path estimates, which no fit removes, so
// the loss falls by a fraction, not to zero.
TEST(AurenIntegrator, TrainingLossFallsOverFiftySamples) {
    GIRender render;
    render.AddMaterial("walls", SurfaceSpec{float3{0.6f}});
    render.AddClosedBox("walls");
    render.AddRectLight("light", float3{0.0f, 0.9f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f,
                        0.5f, float3{5.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.2f);
    ASSERT_TRUE(render.Render(32, 32, 1));
    const auto window = [&](int samples) {
        double sum = 0.0;
        for (int s = 0; s < samples; ++s) {
            render.core->Sample(1, 50);
            sum += GIRender::integrator->MeanTrainingLoss();
        }
        return sum / samples;
    };
    const double early = window(1);
    (void)window(44);
    const double late = window(5);
    EXPECT_LT(late, 0.85 * early) << "early " << early << " late " << late;
}

TEST(AurenIntegrator, CreatesTheBSDFsOfItsOwnTable) {
    AurenIntegrator gi;
    EXPECT_NE(dynamic_cast<StandardSurfaceBSDF *>(gi.CreateBSDF(BSDF_STANDARD_SURFACE).get()), nullptr);
    EXPECT_NE(dynamic_cast<bsdf::GlassBSDF *>(gi.CreateBSDF(BSDF_MICROFACET_SLAB).get()), nullptr);
    EXPECT_NE(dynamic_cast<bsdf::HairBSDF *>(gi.CreateBSDF(BSDF_HAIR).get()), nullptr);
    EXPECT_NE(dynamic_cast<bsdf::GemBSDF *>(gi.CreateBSDF(BSDF_GEM).get()), nullptr);
    for (BSDF_TYPE t : {BSDF_VRAY_MATERIAL, BSDF_MULTISCATTER_DIELECTRIC, static_cast<BSDF_TYPE>(99)})
        EXPECT_EQ(gi.CreateBSDF(t), nullptr) << t;
}

// The rate does not fall: a falling rate left the probes short of the
// radiance they fit (IndirectLightMatchesTheMegaKernelWithinItsBound).
TEST(AurenIntegrator, LearningRateStaysAtItsStart) {
    for (uint32_t frames : {0u, 10u, 50u, 100u, 250u, 10000u})
        EXPECT_EQ(AurenIntegrator::LearningRate(frames), 0.01f) << frames;
}

// "albedo" is the surface's albedo, as the mega-kernel writes it for the
// denoiser, not the colour of the specular lobe: a red floor with a white
// specular layer shows red, matching the mega-kernel's first-hit albedo.
TEST(AurenIntegrator, AlbedoIsTheSurfacesAlbedo) {
    const auto albedo = [](bool gi) {
        std::optional<GIRender> giRender;
        std::optional<MegaKernelRender> megaRender;
        MegaKernelRender &render = gi ? static_cast<MegaKernelRender &>(giRender.emplace()) : megaRender.emplace();
        render.AddMaterial("black", SurfaceSpec{float3{0.0f}});
        SurfaceSpec red{float3{0.7f, 0.1f, 0.05f}};
        red.specular = 1.0f;
        red.roughness = 0.3f;
        render.AddMaterial("floor", red);
        render.AddClosedBox("black", "floor");
        render.AddRectLight("light", float3{0.0f, 0.9f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                            0.6f, 0.6f, float3{5.0f});
        render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 1.0f);
        EXPECT_TRUE(render.Render(16, 16, 4, {"albedo"}));
        return MegaKernelRender::Mean(render.Download("albedo"));
    };
    const float4 gi = albedo(true), mega = albedo(false);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(gi[k], mega[k], 0.02f * mega[k] + 1e-3f) << "channel " << k;
    EXPECT_GT(gi.x, 3.0f * gi.y) << "the floor's red, not the specular layer's white";
}

// Every sample draws a new jitter within a quarter pixel and counts one
// training step; a call for no samples changes neither.
TEST(AurenIntegrator, SamplesAdvanceJitterAndTrainingSteps) {
    GIRender render;
    render.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    render.AddSquareZ("wall", 2.0f, 4.0f, float3{0, 0, -1}, "grey");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(8, 8, 1));
    AurenIntegrator &gi = *GIRender::integrator;
    EXPECT_EQ(gi.FrameCount(), 1u);
    std::set<std::pair<float, float>> seen;
    for (int s = 0; s < 20; ++s) {
        render.core->Sample(1, 20);
        const compute::float2 j = gi.Jitter();
        for (float v : {j.x, j.y}) {
            EXPECT_GE(v, -0.25f);
            EXPECT_LE(v, 0.25f - 0x1p-13f);
        }
        seen.insert({j.x, j.y});
    }
    EXPECT_EQ(gi.FrameCount(), 21u);
    EXPECT_GT(seen.size(), 15u);
    // Asked for no samples, it records nothing and keeps its state.
    const compute::float2 before = gi.Jitter();
    compute::Device device{"cpu", compute::DeviceConfig{}};
    compute::Stream stream = device.create_stream();
    const KernelCamera camera{};
    gi.Sample(30, &camera, device, stream, 0, 20, nullptr);
    EXPECT_EQ(gi.FrameCount(), 21u);
    EXPECT_EQ(gi.Jitter().x, before.x);
    EXPECT_EQ(gi.Jitter().y, before.y);
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// A closed room of grey diffuse walls seen from above, looking down at the
// floor. One rect light under the ceiling faces up, so the floor receives
// its light only after a bounce off the ceiling and the walls; a weaker one
// faces down and adds direct light. No camera ray sees either.
void BuildBoxRoom(MegaKernelRender &render) {
    render.Settings().depth = 6;
    render.AddMaterial("walls", SurfaceSpec{float3{0.6f}});
    render.AddClosedBox("walls");
    render.AddRectLight("up", float3{0.0f, 0.9f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                        0.8f, float3{8.0f});
    render.AddRectLight("down", float3{0.4f, 0.9f, 0.4f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.3f, 0.3f, float3{20.0f});
    render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f);
}

std::vector<double> BlockMeans(const std::vector<float4> &image, uint32_t size, uint32_t block) {
    std::vector<double> out;
    for (uint32_t j = 0; j < size / block; ++j)
        for (uint32_t i = 0; i < size / block; ++i) {
            double sum = 0.0;
            for (uint32_t y = j * block; y < (j + 1) * block; ++y)
                for (uint32_t x = i * block; x < (i + 1) * block; ++x) sum += image[y * size + x].x;
            out.push_back(sum / (block * block));
        }
    return out;
}

// The GI-caching estimate is biased by its probes: a 32 x 32 x 32 grid over
// the scene (cells of 1/16 of this room's width) of four spherical
// Gaussians each holds the indirect light as a smooth field, so what varies
// within a cell (the falloff near the walls) is lost and the blocks agree
// only to what that smoothing removes. At the learning rate the probes
// train with (it stays at 0.01) the room's "beauty" agrees with the
// mega-kernel's to a few per cent (measured +2.7 %; a falling rate left it
// 31 % low, lobe axes that all started on one side of the sphere 9 % low), and a 16 x 16 block to what the cells smooth away (measured
// up to +13 %, in a corner block). The bands below are 8 % for the image
// and 20 % for a block, either way; each of a halved probe term (-55%),
// probe terms without the 2 pi of the inner product (-71%), no direct term
// (-52%) and the falling rate (-31 %) leaves them.
TEST(AurenIntegrator, IndirectLightMatchesTheMegaKernelWithinItsBound) {
    constexpr uint32_t kSize = 64, kBlock = 16, kWarmUp = 150, kAveraged = 50;
    constexpr double kImageBand = 0.08, kBlockBand = 0.20;
    std::vector<float4> gi(kSize * kSize, float4{0.0f});
    {
        GIRender render;
        BuildBoxRoom(render);
        ASSERT_TRUE(render.Render(kSize, kSize, 1));
        // By the end of the warm-up the rate has been at its floor for 50
        // steps and the loss has levelled off.
        for (uint32_t s = 1; s < kWarmUp; ++s) render.core->Sample(1, kWarmUp + kAveraged);
        for (uint32_t s = 0; s < kAveraged; ++s) {
            render.core->Sample(1, kWarmUp + kAveraged);
            const std::vector<float4> image = render.Download("beauty");
            for (size_t i = 0; i < image.size(); ++i) gi[i] = gi[i] + image[i] / static_cast<float>(kAveraged);
        }
    }
    std::vector<float4> reference;
    {
        MegaKernelRender render;
        BuildBoxRoom(render);
        ASSERT_TRUE(render.Render(kSize, kSize, 128));
        reference = render.Download("beauty");
    }
    const double a = MegaKernelRender::Mean(gi).x, b = MegaKernelRender::Mean(reference).x;
    ASSERT_GT(b, 0.0);
    EXPECT_LT(std::abs((a - b) / b), kImageBand) << "mean " << a << " against " << b;
    std::printf("GI caching mean %.4f, mega-kernel %.4f (%+.1f %%)\n", a, b, 100.0 * (a - b) / b);
    const std::vector<double> ga = BlockMeans(gi, kSize, kBlock), gb = BlockMeans(reference, kSize, kBlock);
    for (size_t k = 0; k < ga.size(); ++k) {
        const double relative = (ga[k] - gb[k]) / gb[k];
        EXPECT_LT(std::abs(relative), kBlockBand) << "block " << k << ": " << ga[k] << " against " << gb[k];
    }
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The floor of a grey room sees only light that the ceiling reflects from
// a light facing up; a black lid above the light, which no camera ray
// sees, stands between the two. What the probes learn must see through the
// lid as the mega-kernel's paths do: the floor's light relative to the room
// without a lid agrees between the two integrators for a lid of opacity 0
// and 0.5, and an opaque lid takes most of it away. The relative values
// cancel the GI-caching integrator's bias. Training paths that pass the lid
// without the 1 / t weight (-50 % at opacity 0.5), or that never pass it
// (-95 %), leave the band.
TEST(AurenIntegrator, TrainingPathsCarryOpacityAsTheMegaKernel) {
    constexpr uint32_t kSize = 32, kWarmUp = 120, kAveraged = 30, kReferenceSamples = 256;
    // Each render is its own object: a GI render must end (taking its
    // factory out) before the mega-kernel's render is made.
    const auto floorLight = [&](bool gi, bool lid, float opacity) {
        std::optional<GIRender> giRender;
        std::optional<MegaKernelRender> megaRender;
        MegaKernelRender &render = gi ? static_cast<MegaKernelRender &>(giRender.emplace()) : megaRender.emplace();
        render.Settings().depth = 6;
        render.AddMaterial("walls", SurfaceSpec{float3{0.6f}});
        render.AddClosedBox("walls");
        render.AddRectLight("up", float3{0.0f, 0.8f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                            0.8f, 0.8f, float3{8.0f});
        if (lid) {
            SurfaceSpec black{float3{0.0f}};
            black.opacity = opacity;
            render.AddMaterial("lid", black);
            render.AddQuad("lid", {float3{-0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, 0.7f},
                                   float3{-0.7f, 0.9f, 0.7f}},
                           float3{0.0f, -1.0f, 0.0f}, "lid");
        }
        render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f);
        if (!gi) {
            EXPECT_TRUE(render.Render(kSize, kSize, kReferenceSamples));
            return double{MegaKernelRender::Mean(render.Download("beauty")).x};
        }
        EXPECT_TRUE(render.Render(kSize, kSize, 1));
        for (uint32_t s = 1; s < kWarmUp; ++s) render.core->Sample(1, kWarmUp + kAveraged);
        double sum = 0.0;
        for (uint32_t s = 0; s < kAveraged; ++s) {
            render.core->Sample(1, kWarmUp + kAveraged);
            sum += MegaKernelRender::Mean(render.Download("beauty")).x;
        }
        return sum / kAveraged;
    };
    const double giOpen = floorLight(true, false, 1.0f), megaOpen = floorLight(false, false, 1.0f);
    ASSERT_GT(giOpen, 0.0);
    ASSERT_GT(megaOpen, 0.0);
    for (float opacity : {0.0f, 0.5f}) {
        const double gi = floorLight(true, true, opacity) / giOpen;
        const double mega = floorLight(false, true, opacity) / megaOpen;
        EXPECT_NEAR(gi / mega, 1.0, 0.1) << "opacity " << opacity << ": GI caching " << gi << ", mega-kernel " << mega
                                         << " of the room without a lid";
        // A clear lid is no lid at all, for either integrator.
        if (opacity == 0.0f) {
            EXPECT_NEAR(gi, 1.0, 0.06) << "GI caching, clear lid";
            EXPECT_NEAR(mega, 1.0, 0.04) << "mega-kernel, clear lid";
        }
    }
    // Opaque, the lid keeps the light from the ceiling: only what reaches
    // the ceiling past its edges is left.
    EXPECT_LT(floorLight(true, true, 1.0f) / giOpen, 0.1);
}

} // namespace
} // namespace orvane::test
