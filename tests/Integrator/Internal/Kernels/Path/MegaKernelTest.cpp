// What a user sees of the mega-kernel path tracer: images of small scenes
// rendered through a render core, checked against closed-form answers.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Integrator/Internal/BSDF/Fresnel.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"

#include <orvane/compute/RayStatistics.h>

#include <cctype>
#include <cmath>
#include <numbers>

namespace orvane::test {
namespace {

// The radiance inside a closed diffuse enclosure of albedo a and emission Le
// when paths are shaded at `depth` hits: Le (1 + a + ... + a^(depth - 1)).
float FurnacePartialSum(float le, float a, int depth) {
    float sum = 0.0f, term = le;
    for (int k = 0; k < depth; ++k, term *= a) sum += term;
    return sum;
}

void ExpectNear3(const float4 &value, const float3 &expected, float relative, const std::string &what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(value[c], expected[c], relative * std::max(expected[c], 1e-3f)) << what << " channel " << c;
}

// A camera inside an emissive diffuse box: no light sampling, every hit
// adds its emission with the path throughput, one channel per albedo.
struct FurnaceCase {
    int depth;
    bool motionBlur = false;
};

class MegaKernelFurnace : public ::testing::TestWithParam<FurnaceCase> {};

TEST_P(MegaKernelFurnace, EnclosureRadianceIsTheGeometricSeries) {
    const int depth = GetParam().depth;
    const float3 albedo{0.2f, 0.5f, 0.8f};
    const float le = 0.25f;
    MegaKernelRender render;
    render.Settings().depth = depth;
    // A static scene looks the same with motion blur (timed traces and fills).
    render.Settings().setBool("motionBlur", GetParam().motionBlur);
    render.AddMaterial("wall", {albedo, float3{le}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(6, 6, 48));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    ExpectNear3(mean,
                float3{FurnacePartialSum(le, albedo.x, depth), FurnacePartialSum(le, albedo.y, depth),
                       FurnacePartialSum(le, albedo.z, depth)},
                0.02f, "depth " + std::to_string(depth));
    // Every camera ray ends on an opaque wall.
    EXPECT_NEAR(mean.w, 1.0f, 1e-4f);
}

// Depth 30 stands for infinite depth: 0.8^30 < 0.0013, so the sum is
// Le / (1 - a) to well inside the tolerance.
INSTANTIATE_TEST_SUITE_P(Depths, MegaKernelFurnace,
                         ::testing::Values(FurnaceCase{1}, FurnaceCase{2}, FurnaceCase{3}, FurnaceCase{30},
                                           FurnaceCase{3, true}));

TEST(MegaKernel, InfiniteDepthFurnaceIsEmissionOverOneMinusAlbedo) {
    MegaKernelRender render;
    render.Settings().depth = 40;
    render.AddMaterial("wall", {float3{0.5f}, float3{0.3f}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.1f, -0.2f, 0.0f}, float3{1.0f, 0.3f, 0.2f}, float3{0.0f, 0.0f, 1.0f}, 1.5f);
    ASSERT_TRUE(render.Render(5, 5, 32));
    ExpectNear3(MegaKernelRender::Mean(render.Download("beauty")), float3{0.3f / (1.0f - 0.5f)}, 0.02f, "furnace");
}

TEST(MegaKernel, DepthZeroShowsNothingNotEvenEmitters) {
    MegaKernelRender render;
    render.Settings().depth = 0;
    render.AddMaterial("wall", {float3{0.5f}, float3{2.0f}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(4, 4, 4));
    for (const float4 &p : render.Download("beauty")) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.w, 0.0f);
    }
}

// Emission 40 on albedo 0.9 at depth 3: the first two hits are direct light
// (fewer than two rough bounces), the third (0.81 x 40 = 32.4) indirect.
struct ClampCase {
    float directClamp;
    float indirectClamp;
    float expected;
};

class MegaKernelClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(MegaKernelClamp, ClampsScaleContributionsByLuminance) {
    const ClampCase c = GetParam();
    MegaKernelRender render;
    render.Settings().depth = 3;
    render.Settings().directClamp = c.directClamp;
    render.Settings().indirectClamp = c.indirectClamp;
    render.AddMaterial("wall", {float3{0.9f}, float3{40.0f}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(4, 4, 16));
    ExpectNear3(MegaKernelRender::Mean(render.Download("beauty")), float3{c.expected}, 0.01f, "clamp");
}

INSTANTIATE_TEST_SUITE_P(Clamps, MegaKernelClamp,
                         ::testing::Values(ClampCase{0.0f, 0.0f, 40.0f + 36.0f + 32.4f},
                                           ClampCase{0.0f, 10.0f, 40.0f + 36.0f + 10.0f},
                                           ClampCase{20.0f, 0.0f, 20.0f + 20.0f + 32.4f}));

// The form factor of a point to a parallel rectangle whose corner lies above
// it at height 1, with sides x and y (Siegel and Howell).
double CornerFormFactor(double x, double y) {
    const double a = std::sqrt(1.0 + x * x), b = std::sqrt(1.0 + y * y);
    return (x / a * std::atan(y / a) + y / b * std::atan(x / b)) / (2.0 * std::numbers::pi);
}

TEST(MegaKernel, DiffusePlaneUnderARectLightMatchesTheAnalyticIrradiance) {
    const float albedo = 0.6f;
    const float3 radiance{2.0f, 1.0f, 0.5f};
    const float half = 0.75f; // the light is 1.5 x 1.5 at height 1
    MegaKernelRender render;
    render.Settings().depth = 1;
    render.AddMaterial("floor", {float3{albedo}, float3{0.0f}, 1.0f});
    render.AddSquareZ("floor", 0.0f, 5.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
    render.AddRectLight("light", float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                        2.0f * half, 2.0f * half, radiance);
    // A narrow view straight down onto the point under the light's centre.
    render.SetCamera(float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.02f);
    ASSERT_TRUE(render.Render(4, 4, 256, {"depth", "normal", "albedo", "p"}));
    // Outgoing radiance of a Lambertian point: albedo / pi x E, E = pi L F.
    const float f = static_cast<float>(4.0 * CornerFormFactor(half, half));
    ExpectNear3(MegaKernelRender::Mean(render.Download("beauty")), radiance * (albedo * f), 0.03f, "rect light");
    // The first-hit feature AOVs of the floor straight below the camera.
    ExpectNear3(MegaKernelRender::Mean(render.Download("depth")), float3{0.5f}, 1e-3f, "depth");
    ExpectNear3(MegaKernelRender::Mean(render.Download("albedo")), float3{albedo}, 1e-3f, "albedo");
    const float4 normal = MegaKernelRender::Mean(render.Download("normal"));
    EXPECT_NEAR(normal.z, 1.0f, 1e-4f);
    const float4 p = MegaKernelRender::Mean(render.Download("p"));
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
}

TEST(MegaKernel, CameraRaysThatMissShowTheLightTheySeeWithAlphaZero) {
    const float3 radiance{3.0f, 2.0f, 1.0f};
    MegaKernelRender render;
    // Geometry out of view, so that the scene has an instance.
    render.AddMaterial("grey", {float3{0.5f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("behind", -5.0f, 1.0f, float3{0.0f, 0.0f, 1.0f}, "grey");
    render.AddRectLight("light", float3{0.0f, 0.0f, 2.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                        4.0f, 4.0f, radiance, true);
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(render.Render(4, 4, 8));
    const float4 beauty = MegaKernelRender::Mean(render.Download("beauty"));
    ExpectNear3(beauty, radiance, 0.01f, "seen light");
    EXPECT_EQ(beauty.w, 0.0f);
}

// Stochastic opacity keeps the expected throughput: a half-opaque emitter in
// front of an opaque one shows each with probability 1/2 and weight 1.
TEST(MegaKernel, HalfOpaqueSurfacesKeepTheMeanThroughput) {
    MegaKernelRender render;
    render.Settings().depth = 1;
    render.AddMaterial("veil", {float3{0.0f}, float3{4.0f, 0.0f, 0.0f}, 0.5f});
    render.AddMaterial("back", {float3{0.0f}, float3{0.0f, 0.0f, 2.0f}, 1.0f});
    render.AddMaterial("clear", {float3{0.0f}, float3{0.0f, 5.0f, 0.0f}, 0.0f});
    render.AddSquareZ("clear", 0.5f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "clear");
    render.AddSquareZ("veil", 1.0f, 2.0f, float3{0.0f, 0.0f, -1.0f}, "veil");
    render.AddSquareZ("back", 2.0f, 4.0f, float3{0.0f, 0.0f, -1.0f}, "back");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(render.Render(8, 8, 64));
    // 4096 binary draws: the standard error of a 1/2 mean is under 1%. The
    // fully transparent surface in front is never seen.
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    EXPECT_NEAR(mean.x, 2.0f, 0.12f);
    EXPECT_EQ(mean.y, 0.0f);
    EXPECT_NEAR(mean.z, 1.0f, 0.06f);
    EXPECT_NEAR(mean.w, 1.0f, 1e-4f);
}

// A fully clear surface is invisible, also where paths cross it on the way
// from a shaded point to a light: the image with a clear card equals the
// image without it (paired pixels, 4 standard errors). A light found past
// the card by BSDF sampling must be weighted against light sampling at the
// shaded point, not at the card, or the light counts partly twice (about
// +14 % in the lid scene). Both integrators share the path steps.
struct ClearCardCase {
    const char *name;
    int depth;
    // The scene without its card, then the card (of material "clear").
    void (*scene)(MegaKernelRender &);
    void (*card)(MegaKernelRender &);
    INTEGRATOR_TYPE integrator;
};

// A grey room lit only by what its ceiling reflects of a light facing up;
// the card lies between the light and the ceiling.
void LitCeilingRoom(MegaKernelRender &render) {
    render.AddMaterial("walls", SurfaceSpec{float3{0.6f}});
    render.AddClosedBox("walls");
    render.AddRectLight("up", float3{0.0f, 0.8f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                        0.8f, float3{8.0f});
    render.SetCamera(float3{0.0f, 0.5f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f);
}

void LidOverTheLight(MegaKernelRender &render) {
    render.AddQuad("lid", {float3{-0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, -0.7f}, float3{0.7f, 0.9f, 0.7f},
                           float3{-0.7f, 0.9f, 0.7f}},
                   float3{0.0f, -1.0f, 0.0f}, "clear");
}

// A grey floor under a rect light, seen from below the card that lies
// between the two: direct light only.
void FloorUnderALight(MegaKernelRender &render) {
    render.AddMaterial("floor", SurfaceSpec{float3{0.5f}});
    render.AddSquareZ("floor", 0.0f, 4.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
    render.AddRectLight("light", float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f,
                        1.0f, float3{5.0f});
    render.SetCamera(float3{0.0f, 0.0f, 0.3f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

void CardUnderTheLight(MegaKernelRender &render) {
    render.AddSquareZ("card", 0.6f, 1.5f, float3{0.0f, 0.0f, -1.0f}, "clear");
}

class MegaKernelClearCard : public ::testing::TestWithParam<ClearCardCase> {};

TEST_P(MegaKernelClearCard, AClearCardChangesNothing) {
    const ClearCardCase c = GetParam();
    std::vector<float4> images[2];
    for (int withCard = 0; withCard < 2; ++withCard) {
        MegaKernelRender render{c.integrator};
        render.Settings().depth = c.depth;
        c.scene(render);
        if (withCard == 1) {
            render.AddMaterial("clear", {float3{0.0f}, float3{0.0f}, 0.0f});
            c.card(render);
        }
        ASSERT_TRUE(render.Render(32, 32, 128));
        images[withCard] = render.Download("beauty");
    }
    SCOPED_TRACE(c.name);
    ExpectPairedImagesAgree(images[0], images[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, MegaKernelClearCard,
    ::testing::Values(ClearCardCase{"lid over an upward light", 6, LitCeilingRoom, LidOverTheLight,
                                    INTEGRATOR_MEGA_KERNEL},
                      ClearCardCase{"card under a light", 1, FloorUnderALight, CardUnderTheLight,
                                    INTEGRATOR_MEGA_KERNEL},
                      ClearCardCase{"lid over an upward light, wavefront", 6, LitCeilingRoom, LidOverTheLight,
                                    INTEGRATOR_WAVEFRONT},
                      ClearCardCase{"card under a light, wavefront", 1, FloorUnderALight, CardUnderTheLight,
                                    INTEGRATOR_WAVEFRONT}),
    [](const ::testing::TestParamInfo<ClearCardCase> &info) {
        std::string name;
        for (const char *p = info.param.name; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

struct MetalCase {
    float specular;
    float roughness;
    INTEGRATOR_TYPE integrator;
};

class MegaKernelSmoothMetal : public ::testing::TestWithParam<MetalCase> {};

// A small smooth metal mirror high above a grey floor (albedo 0.5) under a
// uniform sky of radiance 1, tilted at 45 degrees: the camera looking at it
// sees the floor, whose radiance is albedo x sky = 0.5, times the metal's
// reflectance at 45 degrees. A mirror reflects its base colour 0.9 at every
// angle; a rough metal the conductor Fresnel of the base colour and the edge
// tint (specular x specular colour), which with a white edge tint rises
// towards grazing: 0.895 at 45 degrees without it, 0.913 with it. The mirror
// hides under 1e-4 of the floor's sky; a blur of the uniform floor changes
// nothing.
TEST_P(MegaKernelSmoothMetal, AMirrorShowsTheLitSurfaceItReflects) {
    const MetalCase c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = 3;
    render.AddMetal("mirror", 0.9f, c.specular, c.roughness);
    render.AddMaterial("floor", SurfaceSpec{float3{0.5f}});
    render.AddSquareZ("floor", 0.0f, 100.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
    const float h = 0.05f;
    render.AddQuad("mirror",
                   {float3{-h, -h, 5.0f + h}, float3{h, -h, 5.0f - h}, float3{h, h, 5.0f - h},
                    float3{-h, h, 5.0f + h}},
                   float3{-1.0f, 0.0f, -1.0f}, "mirror");
    render.AddDomeLight("sky", float3{1.0f}, false);
    render.SetCamera(float3{-20.0f, 0.0f, 5.0f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.002f);
    ASSERT_TRUE(render.Render(8, 8, 64));
    const float fresnel = bsdf::IsSmoothRoughness(c.roughness)
                              ? 0.9f
                              : bsdf::FresnelConductor(std::sqrt(0.5f), float3{0.9f}, float3{c.specular}).x;
    ExpectNear3(MegaKernelRender::Mean(render.Download("beauty")), float3{0.5f * fresnel}, 0.01f,
                "specular " + std::to_string(c.specular) + ", roughness " + std::to_string(c.roughness));
}

INSTANTIATE_TEST_SUITE_P(Lobes, MegaKernelSmoothMetal,
                         ::testing::Values(MetalCase{0.0f, 0.0f, INTEGRATOR_MEGA_KERNEL},
                                           MetalCase{1.0f, 0.0f, INTEGRATOR_MEGA_KERNEL},
                                           MetalCase{0.0f, 0.05f, INTEGRATOR_MEGA_KERNEL},
                                           MetalCase{1.0f, 0.05f, INTEGRATOR_MEGA_KERNEL},
                                           MetalCase{1.0f, 0.0f, INTEGRATOR_WAVEFRONT},
                                           MetalCase{1.0f, 0.05f, INTEGRATOR_WAVEFRONT}));

// Inside a closed box of white smooth metal glowing with Le, every hit adds
// Le at full throughput, so depth 3 shows 3 Le. Path regularisation (on by
// default, "glossyFilter" 1) drops a lobe smoother than roughness 0.1 once
// the path has made a rough bounce, and a mirror reflection counts as one:
// the second wall seen then reflects nothing and the path ends there (2 Le).
// Without regularisation the chain of reflections is whole.
struct MirrorChainCase {
    float roughness;
    float glossyFilter;
    float hits; // hits whose glow the camera sees
};

class MegaKernelMirrorChain : public ::testing::TestWithParam<MirrorChainCase> {};

TEST_P(MegaKernelMirrorChain, RegularisationAloneEndsAChainOfMirrors) {
    const MirrorChainCase c = GetParam();
    const float le = 0.05f;
    for (const INTEGRATOR_TYPE type : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        MegaKernelRender render{type};
        render.Settings().depth = 3;
        render.Settings().glossyFilter = c.glossyFilter;
        render.AddMetal("mirror", 1.0f, 1.0f, c.roughness, le);
        render.AddClosedBox("mirror");
        render.SetCamera(float3{0.1f, 0.05f, 0.0f}, float3{0.3f, 0.2f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
        ASSERT_TRUE(render.Render(4, 2, 16));
        const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
        EXPECT_NEAR(mean.x, c.hits * le, 0.01f * c.hits * le)
            << "integrator " << type << ", roughness " << c.roughness << ", glossy filter " << c.glossyFilter;
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, MegaKernelMirrorChain,
                         ::testing::Values(MirrorChainCase{0.0f, 0.0f, 3.0f}, MirrorChainCase{0.05f, 0.0f, 3.0f},
                                           MirrorChainCase{0.0f, 1.0f, 2.0f}, MirrorChainCase{0.05f, 1.0f, 2.0f}));

// Holdout (flag 128) and shadow matte (flag 256) objects add no radiance of
// their own; the alpha they leave depends on the flags and, for a combined
// holdout shadow matte, on whether the light is fully blocked.
struct MatteCase {
    uint32_t flags;
    bool occluded;
    float alpha;
    bool shaded;
};

class MegaKernelMatte : public ::testing::TestWithParam<MatteCase> {};

TEST_P(MegaKernelMatte, AlphaFollowsTheObjectFlags) {
    const MatteCase c = GetParam();
    MegaKernelRender render;
    render.Settings().depth = 1;
    render.AddMaterial("floor", {float3{0.5f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("floor", 0.0f, 5.0f, float3{0.0f, 0.0f, 1.0f}, "floor", c.flags);
    render.AddRectLight("light", float3{0.0f, 0.0f, 2.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f,
                        1.0f, float3{5.0f});
    // Above the camera: blocks the light, out of the camera's view.
    if (c.occluded) render.AddSquareZ("roof", 1.0f, 20.0f, float3{0.0f, 0.0f, -1.0f}, "floor");
    render.SetCamera(float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
    ASSERT_TRUE(render.Render(4, 4, 16));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    EXPECT_NEAR(mean.w, c.alpha, 1e-5f);
    if (c.shaded) EXPECT_GT(mean.x, 0.05f);
    else EXPECT_EQ(mean.x + mean.y + mean.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Flags, MegaKernelMatte,
                         ::testing::Values(MatteCase{0u, false, 1.0f, true}, MatteCase{128u, false, 0.0f, false},
                                           MatteCase{256u, false, 1.0f, false}, MatteCase{384u, false, 0.0f, false},
                                           MatteCase{384u, true, 1.0f, false}));

// Lobe-limited weights: with at most one diffuse earlier vertex, a diffuse
// enclosure gathers only the emission of the first three hits,
// Le (1 + a + a^2), whatever the depth.
TEST(MegaKernel, LobeLimitedFurnaceStopsAfterTwoDiffuseBounces) {
    MegaKernelRender render;
    render.Settings().depth = 30;
    render.Settings().setBool("ArnoldStyle", true);
    const float a = 0.5f, le = 0.4f;
    render.AddMaterial("wall", {float3{a}, float3{le}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(4, 4, 16));
    ExpectNear3(MegaKernelRender::Mean(render.Download("beauty")), float3{le * (1.0f + a + a * a)}, 0.02f,
                "lobe-limited furnace");
}


// Light-path AOVs receive each contribution under its component and depth
// class: in the furnace the first two hits are direct emission, the rest
// indirect.
TEST(MegaKernel, LightPathAOVsSplitEmissionByDepthClass) {
    const float a = 0.5f, le = 0.2f;
    MegaKernelRender render;
    render.Settings().depth = 4;
    render.AddMaterial("wall", {float3{a}, float3{le}, 1.0f});
    render.AddClosedBox("wall");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(render.Render(4, 4, 8, {"emission_d_*", "emission_i_*"}));
    const float4 direct = MegaKernelRender::Mean(render.Download("emission_d_*"));
    const float4 indirect = MegaKernelRender::Mean(render.Download("emission_i_*"));
    EXPECT_NEAR(direct.x, le * (1.0f + a), 1e-3f);
    EXPECT_NEAR(indirect.x, le * (a * a + a * a * a), 1e-3f);
}

// A shadow ray is traced only where its answer is read. A floor lit from
// below (the light faces the floor's underside, so every light sample points
// under the surface) gets samples the surface gives nothing, and traces
// almost none of their shadow rays (the light sampler's visibility table
// learns from about one in a hundred); lit from above, every path traces one.
// The two scenes differ in nothing else a path traces, so the difference of
// their rays a path is the lit floor's shadow rays less the other's.
struct LitFloor {
    double raysPerPath = 0.0;
    float4 mean{0.0f};
};

LitFloor RenderLitFloor(INTEGRATOR_TYPE integrator, float lightHeight) {
    MegaKernelRender render(integrator);
    render.Settings().depth = 1;
    render.AddMaterial("floor", {float3{0.6f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("floor", 0.0f, 5.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
    const float facing = lightHeight < 0.0f ? 1.0f : -1.0f;
    render.AddRectLight("light", float3{0.0f, 0.0f, lightHeight}, float3{0.0f, 0.0f, facing},
                        float3{0.0f, 1.0f, 0.0f}, 1.5f, 1.5f, float3{2.0f});
    render.SetCamera(float3{0.0f, 0.0f, 0.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.02f);
    constexpr uint32_t kSide = 8, kSpp = 32;
    compute::reset_ray_counts();
    compute::set_ray_counting(true);
    const bool rendered = render.Render(kSide, kSide, kSpp);
    compute::set_ray_counting(false);
    LitFloor out;
    if (!rendered) return out;
    out.raysPerPath = double(compute::ray_counts().total()) / double(kSide * kSide * kSpp);
    out.mean = MegaKernelRender::Mean(render.Download("beauty"));
    return out;
}

class ShadowRays : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

TEST_P(ShadowRays, AreTracedOnlyForLightTheSurfaceReceives) {
    const LitFloor below = RenderLitFloor(GetParam(), -1.0f);
    const LitFloor above = RenderLitFloor(GetParam(), 1.0f);
    ASSERT_GT(below.raysPerPath, 0.0);
    const double difference = above.raysPerPath - below.raysPerPath;
    EXPECT_GE(difference, 0.95);
    EXPECT_LE(difference, 1.0);
    EXPECT_EQ(below.mean.x + below.mean.y + below.mean.z, 0.0f);
    EXPECT_GT(above.mean.x, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Integrators, ShadowRays, ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT),
                         [](const ::testing::TestParamInfo<INTEGRATOR_TYPE> &info) {
                             return std::string(info.param == INTEGRATOR_WAVEFRONT ? "Wavefront" : "MegaKernel");
                         });

} // namespace
} // namespace orvane::test
