// The GI-caching integrator through a real render core, judged by what a
// user downloads: direct light against the mega-kernel, the analytic depth,
// black misses, the probe claims and the training loss; and the parts of
// its frame pipeline that a caller can see (BSDF table, jitter, schedule).

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/GIRender.h"
#include "Integrator/Internal/Integrators/AurenRT/ProbeGrid.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Support/PathBudget.h"

#include "Integrator/Internal/BSDF/Gem.h"
#include "Integrator/Internal/BSDF/Glass.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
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
        gi = PassImages(render, kSamples);
    }
    {
        MegaKernelRender render;
        BuildLitFloorRoom(render, 0.8f);
        ASSERT_TRUE(render.Render(kSize, kSize, 1));
        mega = PassImages(render, kSamples);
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
    // A box filter of no width: every camera ray leaves through its pixel's
    // centre.
    render.Settings().filterSizeFloat = 0.0f;
    ASSERT_TRUE(render.Render(kW, kH, 1, {"depth", "diffuse_i_*"}));
    const std::vector<float4> depth = render.Download("depth");
    const std::vector<float4> beauty = render.Download("beauty");
    const std::vector<float4> diffuse = render.Download("diffuse_i_*");
    // The film (1 x 1 at focal length 1) is fitted to the 4:3 image.
    const float filmW = 1.0f * kW / kH, filmH = 1.0f;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const size_t i = size_t{y} * kW + x;
            if (x < kW / 2) {
                const float sx = ((x + 0.5f) / kW - 0.5f) * filmW;
                const float sy = ((y + 0.5f) / kH - 0.5f) * filmH;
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
    // rebuilt from the pixel centres and depth.
    const AurenIntegrator &gi = *GIRender::integrator;
    const DeviceResource &resource = *render.core->GetDeviceResource();
    const ProbeGrid grid = ProbeGrid::FromBox(resource.geometry.sceneLower, resource.geometry.sceneUpper);
    std::set<uint32_t> cells;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW / 2; ++x) {
            const float sx = ((x + 0.5f) / kW - 0.5f) * filmW;
            const float sy = ((y + 0.5f) / kH - 0.5f) * filmH;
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
    EXPECT_NE(dynamic_cast<bsdf::VRayMtlBSDF *>(gi.CreateBSDF(BSDF_VRAY_MATERIAL).get()), nullptr);
    EXPECT_NE(dynamic_cast<bsdf::MultiscatteringDielectric *>(gi.CreateBSDF(BSDF_MULTISCATTER_DIELECTRIC).get()),
              nullptr);
    EXPECT_EQ(gi.CreateBSDF(static_cast<BSDF_TYPE>(99)), nullptr);
}

// The rate starts high, for the dark probes to reach their light, and
// eases to a floor it keeps: a rate that went on falling left the probes
// short of the radiance they fit (ImageSettlesCloseToTheMegaKernel).
TEST(AurenIntegrator, LearningRateEasesToAFloor) {
    struct Case {
        uint32_t frames;
        float rate;
    };
    for (const Case c : {Case{0u, 0.05f}, Case{31u, 0.05f}, Case{127u, 0.025f}, Case{199u, 0.02f},
                         Case{250u, 0.02f}, Case{100000u, 0.02f}})
        EXPECT_NEAR(AurenIntegrator::LearningRate(c.frames), c.rate, 1e-6f) << c.frames;
    for (uint32_t f = 1; f < 300; ++f)
        EXPECT_LE(AurenIntegrator::LearningRate(f), AurenIntegrator::LearningRate(f - 1)) << f;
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

// What the GI-caching integrator promises, from how its probes hold the
// light: the direct light of a shading point is the path tracers' estimate;
// the indirect light I comes from probes of four spherical Gaussians on a
// 32 x 32 x 32 grid over the scene, interpolated between the claimed
// corners around the point, and is off by
// - the shape of the clamped cosine as a lobe (normalised to integrate to
//   pi over the hemisphere): it weighs light near the normal up to 1.21
//   times, light at 60 degrees 0.84 times, so light from overhead reads up
//   to some 7 % high, light from low angles low;
// - the fit of four lobes to a probe's sphere of light, half of it the dark
//   back of the probe's surface: the lobes leak some of the light behind
//   the surface, 2-6 % of the cosine-weighted light at the probes; where the
//   lit part is a narrower wedge (a ceiling by an open side) the fit, from
//   the noise of 16 training paths per probe and step, settles some 10 %
//   below the light those paths bring, whatever the cell size (on the
//   Cornell box's ceiling by its open front: 10-12 % low with 16 paths, 4 %
//   with 64, 9-10 % with eight lobes);
// - the grid: a probe stands for its cell (1/31 of the box a side), so where
//   the indirect light changes within a cell (contact shadows, corners, a
//   face that sees a narrow bright patch) a small block reads up to 30 % of
//   its indirect light off; over a block of several cells a side these
//   errors average out (the Cornell box at 256 x 256, where a 16 x 16
//   block spans 2-5 cells a side: its darkest face, the short box's front,
//   reads +35 %, +15 % and +8 % in its worst block with 16, 32 and 64 cells
//   a side).
// A 16 x 16 block of these 32 x 32 images spans 16 cells a side: it must
// read within 10 % of its indirect light (the mega-kernel's "diffuse
// indirect") of the mega-kernel's beauty, the image within 8 %; both plus
// the noise of the two estimates. The blocks measure 0-4 % of I.
constexpr double kImageBand = 0.08, kBlockBand = 0.10;

// A series of pass images as the integrator averages them: pass n (from 1),
// of a cache trained n steps, weighs AccumulationWeight(n, n).
struct WeightedPasses {
    std::vector<std::vector<float4>> images;

    static double Weight(size_t n) {
        return AurenIntegrator::AccumulationWeight(static_cast<uint32_t>(n), static_cast<uint32_t>(n));
    }
    // The weighted mean of the value over passes 1 .. n.
    template <typename Value>
    double Mean(size_t n, const Value &value) const {
        double sum = 0.0, weights = 0.0;
        for (size_t k = 0; k < n; ++k) sum += Weight(k + 1) * value(images[k]), weights += Weight(k + 1);
        return sum / weights;
    }
    // The variance of one pass's value about its long-run mean, as the
    // means of batches of `batch` passes from `first` to the end show it (a
    // probe's error lasts a few passes, so passes are not independent); the
    // batches' count comes back in `batches`.
    template <typename Value>
    double PassVariance(size_t first, size_t batch, const Value &value, size_t &batches) const {
        std::vector<double> means;
        for (size_t b = first; b + batch <= images.size(); b += batch) {
            double sum = 0.0;
            for (size_t k = b; k < b + batch; ++k) sum += value(images[k]);
            means.push_back(sum / static_cast<double>(batch));
        }
        batches = means.size();
        double m = 0.0, v = 0.0;
        for (double x : means) m += x / static_cast<double>(means.size());
        for (double x : means) v += (x - m) * (x - m);
        return v / static_cast<double>(means.size() - 1) * static_cast<double>(batch);
    }
    // The sum of w^2 over passes a + 1 .. b over (the sum of w over 1 ..
    // b)^2: what the mean of b passes keeps of one pass's variance from
    // those passes.
    static double Share(size_t a, size_t b) {
        double w2 = 0.0, w = 0.0;
        for (size_t k = 1; k <= b; ++k) w += Weight(k);
        for (size_t k = a + 1; k <= b; ++k) w2 += Weight(k) * Weight(k);
        return w2 / (w * w);
    }
    // The mean of b passes' share of the mean of its first a.
    static double FirstShare(size_t a, size_t b) {
        double first = 0.0, all = 0.0;
        for (size_t k = 1; k <= b; ++k) (k <= a ? first : all) += Weight(k);
        return first / (first + all);
    }
};

// A block's mean of one channel.
auto BlockValue(uint32_t side, uint32_t block, uint32_t b, int channel) {
    return [=](const std::vector<float4> &image) {
        const uint32_t perRow = side / block, bx = b % perRow, by = b / perRow;
        double sum = 0.0;
        for (uint32_t y = 0; y < block; ++y)
            for (uint32_t x = 0; x < block; ++x) sum += image[size_t{by * block + y} * side + bx * block + x][channel];
        return sum / (block * block);
    };
}

// The lamp-lit box of lambert walls, as the sample scene's, 32 x 32: the
// GI-caching picture after N = 160 samples (past the 128 training steps
// of a young cache) and after 4N agree per 16 x 16 block within their
// noise (it has settled: the young cache's samples have faded from it),
// and after 4N it agrees
// with the mega-kernel's within the promised band; the pixels on the
// lamp's edge, which only the average over the pixel filter's samples gets
// right, agree with the mega-kernel's within their noise. The noise of a
// weighted mean of passes comes from the spread of batches of 32 passes of
// the settled cache's (a probe's error outlives a pass by dozens); bounds
// are Student's t at the batches' degrees of freedom for a false failure in
// 1e6. Before, the picture ran from -32 % at 16 samples to +15 % at 512 (a
// diffuse term of the normalised base colour, a bounce too many in the
// probes' paths, lights met by their BSDF samples counted twice; a lambert
// wall's diffuse term that of its colour scaled to a largest channel of 1,
// here 1.7 times its light) and each
// sample replaced it: its lamp's edge pixels read 0 or the lamp.
TEST(AurenIntegrator, ImageSettlesCloseToTheMegaKernelPerBlock) {
    // Its 640 passes cannot be divided (the settling is what it measures),
    // and under the sanitizers they take some 1,000 processor-seconds; the
    // same stages run there in the lamp-under-the-ceiling band below.
    if (PathDivisor() > 1) GTEST_SKIP() << "the settling is measured in the checked build";
    constexpr uint32_t kSide = 32, kBlock = 16, kBlocks = 4, kN = 160, kSettled = 128, kBatch = 32;
    const uint32_t referencePasses = static_cast<uint32_t>(DividedSamples(512));
    constexpr float kLamp = 6.0f;
    WeightedPasses gi;
    {
        GIRender render;
        LampLitBox(render, 0, true);
        ASSERT_TRUE(render.Render(kSide, kSide, 1));
        gi.images = PassImages(render, 4 * kN);
    }
    std::vector<std::vector<float4>> mega;
    std::vector<float4> megaIndirect;
    {
        MegaKernelRender render;
        LampLitBox(render, 0, true);
        ASSERT_TRUE(render.Render(kSide, kSide, 1, {"diffuse_i_*"}));
        mega = PassImages(render, referencePasses);
        megaIndirect = render.Download("diffuse_i_*");
    }
    const auto megaMean = [&](const auto &value, double &variance) {
        double m = 0.0, v = 0.0;
        for (const auto &image : mega) m += value(image) / mega.size();
        for (const auto &image : mega) v += (value(image) - m) * (value(image) - m);
        variance = v / (mega.size() - 1) / mega.size();
        return m;
    };
    double image[2] = {0.0, 0.0}, reference = 0.0, indirect = 0.0;
    for (uint32_t b = 0; b < kBlocks; ++b)
        for (int ch = 0; ch < 3; ++ch) {
            const auto value = BlockValue(kSide, kBlock, b, ch);
            size_t batches = 0;
            const double s2 = gi.PassVariance(kSettled, kBatch, value, batches);
            const double t = StudentCritical(1e-6, static_cast<double>(batches) - 1.0);
            const double atN = gi.Mean(kN, value), at4N = gi.Mean(4 * kN, value);
            // The two averages share the first N passes.
            const double wN = WeightedPasses::FirstShare(kN, 4 * kN);
            const double settleVariance = (1.0 - wN) * (1.0 - wN) * s2 * WeightedPasses::Share(0, kN) +
                                          s2 * WeightedPasses::Share(kN, 4 * kN);
            EXPECT_LE(std::abs(atN - at4N), t * std::sqrt(settleVariance) + 1e-4 * std::abs(at4N))
                << "block " << b << " channel " << ch << ": " << atN << " after " << kN << " samples, " << at4N
                << " after " << 4 * kN;
            double megaVariance = 0.0;
            const double m = megaMean(value, megaVariance);
            const double I = BlockValue(kSide, kBlock, b, ch)(megaIndirect);
            const double v4N = s2 * WeightedPasses::Share(0, 4 * kN);
            const double noise = WelchCritical(1e-6, v4N, batches, megaVariance, mega.size()) *
                                 std::sqrt(v4N + megaVariance);
            EXPECT_LE(std::abs(at4N - m), kBlockBand * I + noise)
                << "block " << b << " channel " << ch << ": GI caching " << at4N << ", mega-kernel " << m
                << " of which indirect " << I;
            std::printf("block %u channel %d: after N %.4f, 4N %.4f (+- %.4f; %.2f of the bound), mega-kernel %.4f "
                        "(indirect %.4f): %+.1f %% of the indirect (%.2f of the bound)\n",
                        b, ch, atN, at4N, std::sqrt(v4N), std::abs(atN - at4N) / (t * std::sqrt(settleVariance)), m,
                        I, 100.0 * (at4N - m) / I, std::abs(at4N - m) / (kBlockBand * I + noise));
            image[0] += atN, image[1] += at4N, reference += m, indirect += I;
        }
    EXPECT_LE(std::abs(image[1] - reference), kImageBand * indirect)
        << "image " << image[1] / (3 * kBlocks) << " against " << reference / (3 * kBlocks);
    std::printf("image: %.4f after %u samples, %.4f after %u; mega-kernel %.4f, indirect %.4f\n",
                image[0] / (3 * kBlocks), kN, image[1] / (3 * kBlocks), 4 * kN, reference / (3 * kBlocks),
                indirect / (3 * kBlocks));

    // The lamp's edge pixels: partly lamp, partly ceiling.
    int edges = 0;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const auto value = [i](const std::vector<float4> &im) { return double{im[i].x}; };
        double megaVariance = 0.0;
        const double m = megaMean(value, megaVariance);
        if (!(m > 0.15 * kLamp && m < 0.85 * kLamp)) continue;
        ++edges;
        // A pixel's samples are independent (its noise is the filter's
        // placing), whole passes the batches.
        size_t batches = 0;
        const double s2 = gi.PassVariance(kSettled, 1, value, batches);
        const double v = s2 * WeightedPasses::Share(0, 4 * kN);
        const double g = gi.Mean(4 * kN, value);
        const double bound = WelchCritical(1e-6, v, batches, megaVariance, mega.size()) * std::sqrt(v + megaVariance);
        EXPECT_LE(std::abs(g - m), bound) << "edge pixel " << i % kSide << "," << i / kSide << ": GI caching " << g
                                          << ", mega-kernel " << m;
    }
    EXPECT_GE(edges, 8) << "the lamp's edge crosses pixels";
}

// A black card crosses the light over a lit floor during the shutter: under
// motion blur the GI-caching integrator shows the card and its shadow
// smeared along their path as the mega-kernel does (it showed them at one
// instant). Per 8 x 8 block the pass images of the two agree within their
// noise (Student's t for a false failure in 1e6); the mega-kernel's still
// picture, which the GI-caching one was, does not.
TEST(AurenIntegrator, AMovingCardBlursAsUnderTheMegaKernel) {
    constexpr uint32_t kSide = 32, kBlock = 8;
    const uint32_t passes = static_cast<uint32_t>(DividedSamples(64));
    const auto setup = [](INTEGRATOR_TYPE integrator, bool blur) {
        return MakeSetup(integrator,
                         [blur](MegaKernelRender &render) {
                             render.Settings().depth = 2;
                             render.Settings().setBool("motionBlur", blur);
                             MovingOccluder(render);
                         },
                         kSide, 1);
    };
    const BlockSeries gi = RenderPassSeries(setup(INTEGRATOR_GI_CACHING, true), kBlock, passes);
    const BlockSeries blurred = RenderPassSeries(setup(INTEGRATOR_MEGA_KERNEL, true), kBlock, passes);
    const BlockSeries still = RenderPassSeries(setup(INTEGRATOR_MEGA_KERNEL, false), kBlock, passes);
    ExpectBlockSeriesAgreeAtRate(blurred, gi, "GI caching under motion blur", 1e-6);
    // The blur shows: some block of the still picture lies far outside the
    // bound.
    double farthest = 0.0;
    for (size_t b = 0; b < blurred.size(); ++b) {
        const BlockMean m = MeanOf(blurred[b], 0), s = MeanOf(still[b], 0);
        const double bound = WelchCritical(1e-6, m.variance, blurred[b].size(), s.variance, still[b].size()) *
                             std::sqrt(m.variance + s.variance);
        farthest = std::max(farthest, std::abs(m.mean - s.mean) / std::max(bound, 1e-12));
    }
    // With the sanitizers' eighth of the passes the noise hides it.
    if (PathDivisor() == 1) {
        EXPECT_GT(farthest, 3.0) << "the moving card's blur is no wider than the noise";
    }
}

// The room's floor takes its light from a ceiling that a lamp just under it
// lights: the light a probe's paths meet as their BSDF samples reach that
// lamp must count once (it counted twice, +26 % on this picture), and the
// paths must end where the path tracers' do (a bounce more read +8 %). The
// picture after 384 samples agrees with the mega-kernel's within the band of
// its indirect light and the noise.
TEST(AurenIntegrator, IndirectLightFromALampUnderTheCeilingAgreesWithinTheBand) {
    constexpr uint32_t kSide = 32, kPasses = 384, kBatch = 16;
    WeightedPasses gi;
    {
        GIRender render;
        BuildBoxRoom(render);
        ASSERT_TRUE(render.Render(kSide, kSide, 1));
        gi.images = PassImages(render, kPasses);
    }
    std::vector<float4> reference, indirect;
    {
        MegaKernelRender render;
        BuildBoxRoom(render);
        ASSERT_TRUE(render.Render(kSide, kSide, static_cast<uint32_t>(DividedSamples(512)), {"diffuse_i_*"}));
        reference = render.Download("beauty");
        indirect = render.Download("diffuse_i_*");
    }
    const auto mean = [](const std::vector<float4> &image) { return double{MegaKernelRender::Mean(image).x}; };
    size_t batches = 0;
    const double s2 = gi.PassVariance(kPasses / 2, kBatch, mean, batches);
    const double g = gi.Mean(kPasses, mean), m = mean(reference), I = mean(indirect);
    const double noise = StudentCritical(1e-6, static_cast<double>(batches) - 1.0) *
                         std::sqrt(s2 * WeightedPasses::Share(0, kPasses)) * NoiseWidening(512);
    EXPECT_LE(std::abs(g - m), kImageBand * I + noise)
        << "GI caching " << g << ", mega-kernel " << m << " of which indirect " << I;
    std::printf("GI caching %.4f, mega-kernel %.4f: %+.1f %% of its indirect light %.4f\n", g, m,
                100.0 * (g - m) / I, I);
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The grey room with the lamp facing up, with a lid of `opacity` above it
// or none, seen from above the floor.
void BuildLidRoom(MegaKernelRender &render, bool lid, float opacity) {
    render.Settings().depth = 6;
    render.AddMaterial("walls", SurfaceSpec{float3{0.6f}});
    render.AddClosedBox("walls");
    render.AddRectLight("up", float3{0.0f, 0.8f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                        0.8f, float3{8.0f});
    if (lid) {
        SurfaceSpec black{float3{0.0f}};
        black.opacity = opacity;
        render.AddMaterial("lid", black);
        render.AddQuad("lid", {float3{-0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, 0.7f},
                               float3{-0.7f, 0.9f, 0.7f}},
                       float3{0.0f, -1.0f, 0.0f}, "lid");
    }
    render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f);
}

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
    constexpr uint32_t kSize = 32, kReferenceSamples = 256;
    // Through the half-open lid the training paths are noisier (each passes
    // the lid or stops at it) and the probes settle later and low: 150
    // passes read 0.87-0.88 of the mega-kernel's light, 300 passes
    // 0.90-0.92. The paths carry the lid's light as the mega-kernel's do;
    // the shortfall is the fit's, which settles low by an amount that grows
    // with its targets' noise, as on an open ceiling (the list above): with
    // 64 training paths per probe and step in place of 16, 300 passes read
    // 0.957. So the half-open lid is held to 15 %, the clear lid to the
    // 10 % of open surfaces.
    constexpr uint32_t kPasses = 300;
    // The warm-up cannot be divided, and under the sanitizers its seven
    // renders took 1,100 s of a 1,200 s timeout: there the training paths
    // pass the half-open lid for a few passes and make a finite picture;
    // the agreement is measured in the checked build.
    if (PathDivisor() > 1) {
        GIRender render;
        BuildLidRoom(render, true, 0.5f);
        ASSERT_TRUE(render.Render(kSize, kSize, 24));
        const auto beauty = render.Download("beauty");
        for (size_t i = 0; i < beauty.size(); ++i)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(beauty[i][c])) << "pixel " << i;
        EXPECT_GT(MegaKernelRender::Mean(beauty).x, 0.0f);
        return;
    }
    // Each render is its own object: a GI render must end (taking its
    // factory out) before the mega-kernel's render is made.
    const auto floorLight = [&](bool gi, bool lid, float opacity) {
        std::optional<GIRender> giRender;
        std::optional<MegaKernelRender> megaRender;
        MegaKernelRender &render = gi ? static_cast<MegaKernelRender &>(giRender.emplace()) : megaRender.emplace();
        BuildLidRoom(render, lid, opacity);
        if (!gi) {
            EXPECT_TRUE(render.Render(kSize, kSize, kReferenceSamples));
            return double{MegaKernelRender::Mean(render.Download("beauty")).x};
        }
        // The picture's average, in which the young cache's samples have
        // faded.
        EXPECT_TRUE(render.Render(kSize, kSize, kPasses));
        return double{MegaKernelRender::Mean(render.Download("beauty")).x};
    };
    const double giOpen = floorLight(true, false, 1.0f), megaOpen = floorLight(false, false, 1.0f);
    ASSERT_GT(giOpen, 0.0);
    ASSERT_GT(megaOpen, 0.0);
    for (float opacity : {0.0f, 0.5f}) {
        const double gi = floorLight(true, true, opacity) / giOpen;
        const double mega = floorLight(false, true, opacity) / megaOpen;
        EXPECT_NEAR(gi / mega, 1.0, opacity == 0.0f ? 0.1 : 0.15) << "opacity " << opacity << ": GI caching " << gi << ", mega-kernel " << mega
                                         << " of the room without a lid";
        std::printf("opacity %.1f: GI caching %.4f, mega-kernel %.4f of the room without a lid\n", opacity, gi, mega);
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
