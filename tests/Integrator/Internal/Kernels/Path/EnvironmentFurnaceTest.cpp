// The white furnace: a sphere under a uniform environment of radiance 1.
// A diffuse one of albedo 1 vanishes (every pixel is 1, sphere or not); with
// albedo a every pixel of the sphere shows a. A convex object sees no other
// geometry, so a few bounces give the exact answer. A clear glass sphere
// keeps the light too, over many bounces inside.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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

// A white standard surface sphere that keeps all of the sky's light, seen
// whole against the sky: clear glass (index 1.5, no absorption), solid or
// thin-walled, and white subsurface under a specular layer (index 1.4, as
// skin is given), each also under a coat. A smooth glass loses nothing, so it
// vanishes like the white diffuse sphere; the rough ones keep the light too:
// the transmission lobe's samples carry the share that single scattering
// loses to masking, the layers pass down what their own lobes do not reflect
// and a walk enters with what the layers above pass. (Before, rough glass
// lost 2.7 per cent at roughness 0.3 and 25 per cent at 0.8, and the
// subsurface sphere gained 3.5 per cent, 8 per cent under a coat.)
struct StandardSurfaceCase {
    const char *name;
    float roughness;
    float transmission;
    float subsurface;
    bool thinWalled;
    float coatRoughness; // < 0: no coat
    const char *walker;
    INTEGRATOR_TYPE integrator;
    float tolerance;
};

class StandardSurfaceFurnace : public ::testing::TestWithParam<StandardSurfaceCase> {};

TEST_P(StandardSurfaceFurnace, TheSphereKeepsTheSkysLight) {
    const StandardSurfaceCase c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = 64;
    // Subsurface without the simplification of glossy lobes after a bounce:
    // the walk's exits then see the specular layer as it is.
    if (c.subsurface > 0.0f) render.Settings().glossyFilter = 0.0f;
    render.Settings().setString("SubsurfaceWalker", c.walker);
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("white");
    const auto &node = material->CreateNode("standard_surface", "white_surface");
    ASSERT_TRUE(node);
    node->SetValue("base", 1.0f, false);
    node->SetValue("base_color", float3{1.0f}, false);
    node->SetValue("specular", 1.0f, false);
    node->SetValue("specular_IOR", c.subsurface > 0.0f ? 1.4f : 1.5f, false);
    node->SetValue("specular_roughness", c.roughness, false);
    node->SetValue("transmission", c.transmission, false);
    node->SetValue("thin_walled", c.thinWalled, false);
    if (c.subsurface > 0.0f) {
        node->SetValue("subsurface", c.subsurface, false);
        node->SetValue("subsurface_color", float3{1.0f}, false);
        node->SetValue("subsurface_radius", float3{1.0f, 0.5f, 0.25f}, false);
        node->SetValue("subsurface_scale", 0.5f, false);
    }
    if (c.coatRoughness >= 0.0f) {
        node->SetValue("coat", 1.0f, false);
        node->SetValue("coat_roughness", c.coatRoughness, false);
    }
    material->SetRoot("white_surface");
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddMaterial(std::move(material));
    }
    render.AddSphere("ball", float3{0.0f}, 1.0f, "white", 48, 96);
    render.AddDomeLight("sky", float3{1.0f});
    // The film's corners stay inside the sphere's outline.
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.49f);
    // Russian roulette makes each path worth 0 or more than 1: at 16 x 16
    // pixels the smooth sphere's mean spread by 0.45 % run to run, so the
    // 1 % bounds failed about one run in ten; 32 x 32 halves the spread. The
    // rough and layered spheres' means spread by at most 0.35 %.
    ASSERT_TRUE(render.Render(32, 32, 128));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], 1.0f, c.tolerance) << c.name << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Materials, StandardSurfaceFurnace,
    ::testing::Values(
        StandardSurfaceCase{"smooth glass", 0.0f, 1.0f, 0.0f, false, -1.0f, "Uniform", INTEGRATOR_MEGA_KERNEL, 0.01f},
        StandardSurfaceCase{"rough glass", 0.3f, 1.0f, 0.0f, false, -1.0f, "Uniform", INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"very rough glass", 0.8f, 1.0f, 0.0f, false, -1.0f, "Uniform", INTEGRATOR_MEGA_KERNEL,
                            0.015f},
        StandardSurfaceCase{"very rough glass, wavefront", 0.8f, 1.0f, 0.0f, false, -1.0f, "Uniform",
                            INTEGRATOR_WAVEFRONT, 0.015f},
        StandardSurfaceCase{"rough thin walled glass", 0.3f, 1.0f, 0.0f, true, -1.0f, "Uniform",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"very rough thin walled glass", 0.8f, 1.0f, 0.0f, true, -1.0f, "Uniform",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"coat over rough glass", 0.3f, 1.0f, 0.0f, false, 0.2f, "Uniform", INTEGRATOR_MEGA_KERNEL,
                            0.015f},
        StandardSurfaceCase{"coat over very rough glass", 0.8f, 1.0f, 0.0f, false, 0.5f, "Uniform",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"subsurface under specular", 0.2f, 0.0f, 1.0f, false, -1.0f, "Uniform",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"subsurface under specular, guided walker", 0.2f, 0.0f, 1.0f, false, -1.0f, "Guided",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"subsurface under specular, wavefront", 0.2f, 0.0f, 1.0f, false, -1.0f, "Uniform",
                            INTEGRATOR_WAVEFRONT, 0.015f},
        StandardSurfaceCase{"coat over subsurface under specular", 0.2f, 0.0f, 1.0f, false, 0.2f, "Uniform",
                            INTEGRATOR_MEGA_KERNEL, 0.015f},
        StandardSurfaceCase{"coat over subsurface under specular, guided walker", 0.2f, 0.0f, 1.0f, false, 0.2f,
                            "Guided", INTEGRATOR_MEGA_KERNEL, 0.015f}),
    [](const ::testing::TestParamInfo<StandardSurfaceCase> &info) {
        std::string name;
        for (const char *ch = info.param.name; *ch; ++ch)
            if (*ch != ',') name += *ch == ' ' ? '_' : *ch;
        return name;
    });

// The sample-only dielectrics, clear and white, against the sky: the gem
// (its dispersion spreads each refraction over the spectrum and averages to
// white) and the multiple-scattering dielectric (whose walk loses nothing)
// keep all of the sky's light. The sphere mesh has no tangents: the
// dielectric's frame falls back to the normal alone.
struct DielectricCase {
    const char *name;
    const char *node;
    float ior;
    float dispersion; // gem
    float roughness;  // dielectric
    float tolerance;
};

class DielectricFurnace : public ::testing::TestWithParam<DielectricCase> {};

TEST_P(DielectricFurnace, TheSphereKeepsTheSkysLight) {
    const DielectricCase c = GetParam();
    MegaKernelRender render;
    render.Settings().depth = 64;
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("clear");
    const auto &node = material->CreateNode(c.node, "clear_surface");
    ASSERT_TRUE(node) << c.node;
    node->SetValue("ior", c.ior, false);
    if (std::string{c.node} == "gem") node->SetValue("dispersion", c.dispersion, false);
    else node->SetValue("roughness", float2{c.roughness, c.roughness}, false);
    material->SetRoot("clear_surface");
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddMaterial(std::move(material));
    }
    render.AddSphere("ball", float3{0.0f}, 1.0f, "clear", 48, 96);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.49f);
    // 64 x 64 pixels: the dispersive gem's channel means spread by about 0.016
    // at 16 x 16, so its 0.03 bound failed about one run in ten.
    ASSERT_TRUE(render.Render(64, 64, 128));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], 1.0f, c.tolerance) << c.name << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Materials, DielectricFurnace,
    ::testing::Values(DielectricCase{"gem", "gem", 1.5f, 0.0f, 0.0f, 0.01f},
                      DielectricCase{"dispersive gem", "gem", 1.8f, 20.0f, 0.0f, 0.03f},
                      DielectricCase{"rough dielectric", "dielectric", 1.5f, 0.0f, 0.3f, 0.01f},
                      DielectricCase{"very rough dielectric", "dielectric", 1.33f, 0.0f, 0.9f, 0.01f}),
    [](const ::testing::TestParamInfo<DielectricCase> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

} // namespace
} // namespace orvane::test
