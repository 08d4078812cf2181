// What a user sees of the wavefront path tracer: the same small scenes as
// the mega-kernel renders them, judged by the two integrators agreeing
// within their noise, and path accounting visible in the pixels.

#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A scene built into a render, with the settings it needs, and the stages
// the wavefront integrator is expected to compile for it: the surface
// kernels (by kind) and whether the volume stage exists.
struct AgreementCase {
    std::string name;
    std::function<void(MegaKernelRender &)> build;
    int depth = 3;
    std::set<uint32_t> surfaceKernels{0};
    bool media = false;
    bool motionBlur = false;
};

// A closed diffuse box [-1, 1]^3 lit by a rect light under its ceiling,
// seen from inside.
void DiffuseBox(MegaKernelRender &render) {
    render.AddMaterial("wall", {float3{0.6f, 0.5f, 0.4f}});
    render.AddClosedBox("wall");
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.8f, 0.8f, float3{6.0f}, true);
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.5f);
}

// The lit box with a card in the middle of the view made of `card`.
void BoxWithCard(MegaKernelRender &render, const SurfaceSpec &card) {
    DiffuseBox(render);
    render.AddMaterial("card", card);
    render.AddSquareZ("card", 0.0f, 0.3f, float3{0.0f, 0.0f, -1.0f}, "card");
}

// The lit box with a sphere of `ball` in the view.
void BoxWithBall(MegaKernelRender &render, const SurfaceSpec &ball) {
    DiffuseBox(render);
    render.AddMaterial("ball", ball);
    render.AddSphere("ball", float3{0.0f, -0.4f, 0.2f}, 0.4f, "ball", 12, 24);
}

// A material made of one surface node `node` with `values` (colours by
// name, the x of the others).
using NodeValues = std::vector<std::pair<std::string, float3>>;
void AddNodeMaterial(MegaKernelRender &render, const std::string &name, const std::string &node,
                     const NodeValues &values) {
    render.AddNodeMaterial(name, node, [&values](GraphNode &surface) {
        for (const auto &[key, value] : values) {
            if (key.ends_with("color")) surface.SetValue(key, value, false);
            else surface.SetValue(key, value.x, false);
        }
    });
}

// The lit box with a sphere of a one-node material.
void BoxWithNodeBall(MegaKernelRender &render, const std::string &node, const NodeValues &values) {
    DiffuseBox(render);
    AddNodeMaterial(render, "ball", node, values);
    render.AddSphere("ball", float3{0.0f, -0.4f, 0.2f}, 0.4f, "ball", 12, 24);
}

// A slab of scattering fog (a NanoVDB box of unit density scaled by 1.5,
// albedo 0.8) across the middle of the box.
void AddFogSlab(MegaKernelRender &render) {
    AddVolumeMaterial(render, "fog", float3{0.8f}, 1.5f);
    AddVolumeBox(render, "slab", float3{-0.6f, -0.6f, -0.2f}, float3{0.6f, 0.6f, 0.2f}, "fog");
}

void BoxWithFogSlab(MegaKernelRender &render) {
    DiffuseBox(render);
    AddFogSlab(render);
}

// A ball of subsurface weight 1 (black diffuse: only the walk brings light
// back out) in the lit box.
void BoxWithSubsurfaceBall(MegaKernelRender &render) {
    BoxWithNodeBall(render, "standard_surface",
                    {{"base", float3{1.0f}},
                     {"base_color", float3{0.0f}},
                     {"specular", float3{0.0f}},
                     {"subsurface", float3{1.0f}},
                     {"subsurface_color", float3{0.9f, 0.6f, 0.4f}},
                     {"subsurface_radius", float3{0.5f, 0.25f, 0.1f}},
                     {"subsurface_scale", float3{0.3f}}});
}

// Many short renders rather than a few long ones: the spread between renders
// is then well estimated, and 4 of its standard errors are seldom exceeded by
// chance over all blocks and channels of the table.
constexpr uint32_t kSide = 16, kBlock = 8, kSpp = 2, kRenders = 32;

// Per 8 x 8 block, the mean beauty of each of kRenders independent renders
// (each compilation draws new seeds).
std::vector<std::vector<float3>> BlockMeans(INTEGRATOR_TYPE type, const AgreementCase &c) {
    std::vector<std::vector<float3>> blocks((kSide / kBlock) * (kSide / kBlock));
    for (uint32_t r = 0; r < kRenders; ++r) {
        MegaKernelRender render{type};
        render.Settings().depth = c.depth;
        if (c.motionBlur) render.Settings().setBool("motionBlur", true);
        c.build(render);
        if (!render.Render(kSide, kSide, kSpp)) return {};
        if (type == INTEGRATOR_WAVEFRONT && r == 0) {
            const auto *wave = dynamic_cast<const WavefrontIntegrator *>(render.core->GetIntegrator());
            EXPECT_NE(wave, nullptr);
            if (wave == nullptr) return {};
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(wave->HasSurfaceKernel(k), c.surfaceKernels.count(k) > 0) << c.name << " kernel " << k;
            EXPECT_EQ(wave->HasVolumeStage(), c.media) << c.name;
            EXPECT_TRUE(wave->HasClassifyKernel()) << c.name;
            // Every scene has standard-surface walls, whose samples may enter
            // subsurface media.
            EXPECT_TRUE(wave->HasSubsurfaceStage()) << c.name;
        }
        const std::vector<float4> pixels = render.Download("beauty");
        for (uint32_t b = 0; b < blocks.size(); ++b) {
            const uint32_t bx = b % (kSide / kBlock), by = b / (kSide / kBlock);
            float3 sum{0.0f};
            for (uint32_t y = 0; y < kBlock; ++y)
                for (uint32_t x = 0; x < kBlock; ++x) sum = sum + pixels[(by * kBlock + y) * kSide + bx * kBlock + x].xyz();
            blocks[b].push_back(sum / static_cast<float>(kBlock * kBlock));
        }
    }
    return blocks;
}

void PrintTo(const AgreementCase &c, std::ostream *os) { *os << c.name; }

class WavefrontAgreement : public ::testing::TestWithParam<AgreementCase> {};

// At equal samples the block means of the two integrators differ by less
// than 4 standard errors of the difference, the errors taken from the
// spread between independent renders.
TEST_P(WavefrontAgreement, BlocksAgreeWithTheMegaKernel) {
    const AgreementCase &c = GetParam();
    const auto mega = BlockMeans(INTEGRATOR_MEGA_KERNEL, c);
    const auto wave = BlockMeans(INTEGRATOR_WAVEFRONT, c);
    ASSERT_EQ(mega.size(), wave.size());
    ASSERT_FALSE(mega.empty());
    WorstBound worst;
    for (size_t b = 0; b < mega.size(); ++b)
        for (int ch = 0; ch < 3; ++ch) {
            double m[2] = {0, 0}, v[2] = {0, 0};
            const std::vector<float3> *sets[2] = {&mega[b], &wave[b]};
            for (int i = 0; i < 2; ++i) {
                for (const float3 &s : *sets[i]) m[i] += s[ch];
                m[i] /= kRenders;
                for (const float3 &s : *sets[i]) v[i] += (s[ch] - m[i]) * (s[ch] - m[i]);
                v[i] /= (kRenders - 1);
            }
            // A floor keeps a noiseless block (all zero, or exact) from
            // demanding bit equality.
            const double error = std::sqrt(v[0] / kRenders + v[1] / kRenders) + 1e-4 * std::abs(m[0]);
            EXPECT_LE(std::abs(m[0] - m[1]), 4.0 * error)
                << c.name << " block " << b << " channel " << ch << ": mega-kernel " << m[0] << ", wavefront " << m[1];
            EXPECT_GT(m[1], 0.0) << c.name << " block " << b;
            worst.Add(std::abs(m[0] - m[1]), 4.0 * error);
        }
    worst.Report(c.name);
}

INSTANTIATE_TEST_SUITE_P(Scenes, WavefrontAgreement,
                         ::testing::Values(AgreementCase{"diffuse box with a rect light", DiffuseBox},
                                           AgreementCase{"diffuse box, depth 1", DiffuseBox, 1},
                                           AgreementCase{"opacity card",
                                                         [](MegaKernelRender &r) {
                                                             BoxWithCard(r, {float3{0.9f, 0.2f, 0.2f}, float3{0.0f},
                                                                             0.5f});
                                                         }},
                                           AgreementCase{"glossy ball",
                                                         [](MegaKernelRender &r) {
                                                             BoxWithBall(r, {float3{0.2f, 0.3f, 0.8f}, float3{0.0f},
                                                                             1.0f, 1.0f, 0.15f});
                                                         }},
                                           AgreementCase{"glass ball",
                                                         [](MegaKernelRender &r) {
                                                             BoxWithBall(r, {float3{1.0f}, float3{0.0f}, 1.0f, 1.0f,
                                                                             0.0f, 1.0f});
                                                         },
                                                         6},
                                           AgreementCase{"gem ball",
                                                         [](MegaKernelRender &r) {
                                                             BoxWithNodeBall(r, "gem", {{"ior", float3{1.8f}}});
                                                         },
                                                         6,
                                                         {0, 3}},
                                           AgreementCase{"V-Ray-style ball",
                                                         [](MegaKernelRender &r) {
                                                             BoxWithNodeBall(r, "vray_mat",
                                                                             {{"diffuse_color", float3{0.7f, 0.4f, 0.2f}},
                                                                              {"reflection_color", float3{0.6f}},
                                                                              {"reflection_glossiness", float3{0.7f}}});
                                                         },
                                                         3,
                                                         {0, 3}},
                                           AgreementCase{"volume slab", BoxWithFogSlab, 4, {0}, true},
                                           AgreementCase{"subsurface ball, walked", BoxWithSubsurfaceBall, 6},
                                           AgreementCase{"moving occluder's shadow", [](MegaKernelRender &r) { MovingOccluder(r); }, 2, {0}, false,
                                                         true}),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

// Every light the stages record carries its light-path component, the
// media's and the walks' included: inside the closed lit box (nothing is
// background) with a fog slab and a walked subsurface ball, the component
// AOVs sum to the beauty, pixel by pixel.
TEST(WavefrontIntegrator, LightPathAOVsSumToTheBeauty) {
    MegaKernelRender render{INTEGRATOR_WAVEFRONT};
    render.Settings().depth = 4;
    // A light the camera sees directly is filed under no component.
    render.AddMaterial("wall", {float3{0.6f, 0.5f, 0.4f}});
    render.AddClosedBox("wall");
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.8f, 0.8f, float3{6.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.5f);
    AddFogSlab(render);
    AddNodeMaterial(render, "skin", "standard_surface",
                    {{"base", float3{1.0f}},
                     {"base_color", float3{0.2f}},
                     {"specular", float3{0.5f}},
                     {"subsurface", float3{0.7f}},
                     {"subsurface_color", float3{0.9f, 0.6f, 0.4f}},
                     {"subsurface_radius", float3{0.5f, 0.25f, 0.1f}},
                     {"subsurface_scale", float3{0.3f}}});
    render.AddSphere("ball", float3{0.3f, -0.5f, 0.5f}, 0.35f, "skin", 12, 24);
    const std::vector<std::string> parts = {"diffuse_*", "specular_*", "transmission_*",
                                            "emission_*", "sss_*",      "volume_*"};
    ASSERT_TRUE(render.Render(8, 8, 16, parts));
    const auto *wave = dynamic_cast<const WavefrontIntegrator *>(render.core->GetIntegrator());
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->HasVolumeStage());
    EXPECT_TRUE(wave->HasSubsurfaceStage());
    const std::vector<float4> beauty = render.Download("beauty");
    std::vector<float4> sum(beauty.size(), float4{0.0f});
    float volume = 0.0f;
    for (const std::string &name : parts) {
        const std::vector<float4> pixels = render.Download(name);
        ASSERT_EQ(pixels.size(), beauty.size());
        for (size_t i = 0; i < pixels.size(); ++i) sum[i] = sum[i] + pixels[i];
        if (name == "volume_*") volume = MegaKernelRender::Mean(pixels).x;
    }
    EXPECT_GT(volume, 0.0f) << "the fog's light is filed under its component";
    for (size_t i = 0; i < beauty.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sum[i][c], beauty[i][c], 1e-4f + 1e-3f * std::abs(beauty[i][c])) << "pixel " << i << " c " << c;
}

// Path accounting: on a 4 x 2 film inside a closed emissive box every path
// ends on an opaque wall, so every normalized pixel has alpha exactly 1 (a
// path recorded twice, or a weight without its beauty, moves it) and the
// radiance of the enclosure's geometric series. With adaptive sampling
// (a minimum of 8 samples, below the 32 taken) the noiseless pixels
// converge at the first vote and take no more paths: their weights stop
// short of 32, and what they recorded is still exact.
TEST(WavefrontIntegrator, EveryStartedPathIsRecordedOnce) {
    constexpr uint32_t kSamples = 32;
    for (const bool adaptive : {false, true}) {
        MegaKernelRender render{INTEGRATOR_WAVEFRONT};
        render.Settings().depth = 2;
        render.Settings().setBool("adaptiveSampling", adaptive);
        render.Settings().setInt("minimumSample", 8);
        render.AddMaterial("wall", {float3{0.5f}, float3{0.25f}});
        render.AddClosedBox("wall");
        render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
        ASSERT_TRUE(render.Render(4, 2, kSamples));
        for (const float4 &p : render.Download("beauty")) {
            EXPECT_NEAR(p.w, 1.0f, 1e-4f) << "adaptive " << adaptive;
            // Le (1 + a) at two hits.
            EXPECT_NEAR(p.x, 0.375f, 1e-3f) << "adaptive " << adaptive;
        }
        const compute::Buffer<float> &weights = *render.core->GetDeviceResource()->film.pixelWeights;
        for (uint32_t i = 0; i < 8; ++i) {
            const float w = weights.read(i);
            if (adaptive) {
                EXPECT_GE(w, 8.0f) << "pixel " << i << " took the minimum";
                EXPECT_LT(w, static_cast<float>(kSamples)) << "pixel " << i << " converged";
            } else {
                EXPECT_EQ(w, static_cast<float>(kSamples)) << "pixel " << i;
            }
        }
    }
}

// The bounce loop is bounded by the paths' own limits: in a closed box of
// metal mirrors every reflection is a rough bounce, so each path ends at its
// (depth + 1)-th hit and the loop runs exactly that many bounces, within
// max(depth, 16) + 1; every path is recorded once (alpha exactly 1).
TEST(WavefrontIntegrator, TheBounceLoopEndsWithTheLastPath) {
    for (const int depth : {3, 20}) {
        MegaKernelRender render{INTEGRATOR_WAVEFRONT};
        render.Settings().depth = depth;
        AddNodeMaterial(render, "mirror", "standard_surface",
                        {{"base", float3{1.0f}},
                         {"base_color", float3{1.0f}},
                         {"metalness", float3{1.0f}},
                         {"specular", float3{0.0f}},
                         {"emission", float3{1.0f}},
                         {"emission_color", float3{0.05f}}});
        render.AddClosedBox("mirror");
        render.SetCamera(float3{0.1f, 0.05f, 0.0f}, float3{0.3f, 0.2f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
        ASSERT_TRUE(render.Render(4, 2, 4));
        const auto *wave = dynamic_cast<const WavefrontIntegrator *>(render.core->GetIntegrator());
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->LastBounceCount(), static_cast<uint32_t>(depth) + 1u) << "depth " << depth;
        EXPECT_LE(wave->LastBounceCount(), static_cast<uint32_t>(std::max(depth, 16)) + 1u) << "depth " << depth;
        for (const float4 &p : render.Download("beauty")) {
            EXPECT_NEAR(p.w, 1.0f, 1e-4f) << "depth " << depth;
            EXPECT_GT(p.x, 0.0f) << "depth " << depth;
        }
    }
}

// Opacity pass-throughs are no bounces: behind 24 fully clear cards (more
// than the bound of 17 bounces at depth 1) the emitter is seen whole, as the
// mega-kernel sees it.
TEST(WavefrontIntegrator, ClearCardsAreNoBounces) {
    constexpr int kCards = 24;
    for (const INTEGRATOR_TYPE type : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        MegaKernelRender render{type};
        render.Settings().depth = 1;
        render.AddMaterial("clear", {float3{0.0f}, float3{0.0f}, 0.0f});
        for (int k = 0; k < kCards; ++k)
            render.AddSquareZ("card" + std::to_string(k), 0.5f + 0.05f * static_cast<float>(k), 0.3f,
                              float3{0.0f, 0.0f, -1.0f}, "clear");
        render.AddMaterial("emitter", {float3{0.0f}, float3{2.0f}});
        render.AddSquareZ("emitter", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "emitter");
        render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
        ASSERT_TRUE(render.Render(4, 4, 4));
        for (const float4 &p : render.Download("beauty")) {
            EXPECT_NEAR(p.x, 2.0f, 2e-3f) << "integrator " << type;
            EXPECT_NEAR(p.w, 1.0f, 1e-4f) << "integrator " << type;
        }
        if (type == INTEGRATOR_WAVEFRONT) {
            const auto *wave = dynamic_cast<const WavefrontIntegrator *>(render.core->GetIntegrator());
            ASSERT_NE(wave, nullptr);
            EXPECT_EQ(wave->LastBounceCount(), static_cast<uint32_t>(kCards) + 1u);
        }
    }
}

// Stochastic opacity, seen from the camera and by shadow rays: one and two
// 0.5-opacity black planes pass 0.5 and 0.25 of what lies behind them.
struct VeilCase {
    int planes;
    bool shadow; // the planes stand between the light and a lit floor
};

class WavefrontVeils : public ::testing::TestWithParam<VeilCase> {};

float VeiledMean(int planes, bool shadow) {
    MegaKernelRender render{INTEGRATOR_WAVEFRONT};
    render.Settings().depth = 1;
    render.AddMaterial("veil", {float3{0.0f}, float3{0.0f}, 0.5f});
    for (int k = 0; k < planes; ++k)
        render.AddSquareZ("veil" + std::to_string(k), 0.7f + 0.1f * static_cast<float>(k), 0.3f,
                          float3{0.0f, 0.0f, -1.0f}, "veil");
    if (shadow) {
        // The camera looks past the planes at the floor they shade.
        render.AddMaterial("floor", {float3{0.8f}});
        render.AddSquareZ("floor", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "floor");
        render.AddRectLight("lamp", float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f},
                            0.2f, 0.2f, float3{20.0f});
        render.SetCamera(float3{1.5f, 0.0f, 0.0f}, float3{-1.5f, 0.0f, 2.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
    } else {
        render.AddMaterial("emitter", {float3{0.0f}, float3{2.0f}});
        render.AddSquareZ("emitter", 2.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "emitter");
        render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
    }
    if (!render.Render(8, 8, 64)) return -1.0f;
    return MegaKernelRender::Mean(render.Download("beauty")).z;
}

TEST_P(WavefrontVeils, HalfOpaquePlanesPassTheirShare) {
    const VeilCase &c = GetParam();
    const float open = VeiledMean(0, c.shadow);
    ASSERT_GT(open, 0.0f);
    const float veiled = VeiledMean(c.planes, c.shadow);
    const float expected = std::pow(0.5f, static_cast<float>(c.planes));
    // 4096 binary draws per plane: a few percent of standard error.
    EXPECT_NEAR(veiled / open, expected, 0.12f * expected)
        << c.planes << " planes, " << (c.shadow ? "shadow" : "camera");
}

INSTANTIATE_TEST_SUITE_P(Planes, WavefrontVeils,
                         ::testing::Values(VeilCase{1, false}, VeilCase{2, false}, VeilCase{1, true},
                                           VeilCase{2, true}));

// Hair: the wavefront integrator runs the hair pre-pass and continues its
// paths; the picture is the mega-kernel's, which shades the fibres itself.
// Pixel by pixel, the mean difference is zero within its standard error.
TEST(WavefrontIntegrator, HairRendersAsTheMegaKernelDoes) {
    constexpr uint32_t kSize = 48, kSamples = 32;
    std::vector<float4> mega, wave;
    {
        MegaKernelRender render;
        render.AddFibreLayer();
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        mega = render.Download("beauty");
    }
    {
        MegaKernelRender render{INTEGRATOR_WAVEFRONT};
        render.AddFibreLayer();
        ASSERT_TRUE(render.Render(kSize, kSize, kSamples));
        const auto *integrator = dynamic_cast<const IntegratorImpl *>(render.core->GetIntegrator());
        ASSERT_NE(integrator, nullptr);
        EXPECT_TRUE(integrator->HairShader()) << "the hair pre-pass is compiled";
        wave = render.Download("beauty");
    }
    ExpectPairedImagesAgree(mega, wave);
}

} // namespace
} // namespace orvane::test
