// White furnaces of media and subsurface scattering, rendered whole: under a
// uniform environment of radiance 1 a medium of albedo 1 (a box of a
// NanoVDB density grid, or a mesh-bounded ball) loses no light and renders
// 1 everywhere, and so does a sphere of subsurface weight 1 and white
// subsurface colour, walked uniformly or guided.

#include "Integrator/Internal/Kernels/Path/MediumScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane::test {
namespace {

void AddWhiteMedium(MegaKernelRender &render, const std::string &name, float scale) {
    AddStandardVolume(render, name, float3{1.0f}, scale);
}

// A box [-1, 1]^3 of unit density read from a NanoVDB grid.
void AddFogBox(MegaKernelRender &render, const std::string &material) {
    AddGridMedium(render, "fog", material, float3{-1.0f}, float3{1.0f}, [](const nanovdb::Coord &) { return 1.0f; });
}

void AddMeshMedium(MegaKernelRender &render, const std::string &material) {
    render.AddSphere("cloud", float3{0.0f}, 1.0f, material, 12, 24);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().GetMesh("cloud")->treatAsVolume = true;
}

// Sampling needs some surface in the scene: a black square behind the
// camera, which no camera ray meets.
void AddSurfaceBehind(MegaKernelRender &render) {
    render.AddMaterial("black", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("behind", -20.0f, 0.5f, float3{0.0f, 0.0f, -1.0f}, "black");
}

enum class Medium { box, mesh };

class MediumFurnace : public ::testing::TestWithParam<Medium> {};

TEST_P(MediumFurnace, AWhiteMediumVanishes) {
    MegaKernelRender render;
    render.Settings().depth = 64;
    // Light from inside a medium is sampled by light index; the uniform
    // sampler's index choice includes the dome.
    render.Settings().lightSamplerType = LIGHT_SAMPLER_UNIFORM;
    // The linear tracer walks media for the first two segments after the
    // camera's only (it stops at a rough-plus-transmission depth above 1), so
    // light scattered three times or more is not gathered: a thin medium
    // (optical depth 0.3 along the chord) keeps that share below 1%.
    AddWhiteMedium(render, "white", 0.15f);
    if (GetParam() == Medium::box) AddFogBox(render, "white");
    else AddMeshMedium(render, "white");
    AddSurfaceBehind(render);
    render.AddDomeLight("sky", float3{1.0f});
    // The film sees the medium only.
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f);
    ASSERT_TRUE(render.Render(8, 8, 256));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], 1.0f, 0.02f) << "channel " << ch;
}

// The medium is really there: with albedo 0 it hides the sky by
// e^(-1.5 * 2) along the central chord.
TEST_P(MediumFurnace, ABlackMediumAbsorbs) {
    MegaKernelRender render;
    render.Settings().depth = 64;
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create("black");
    const auto &node = material->CreateNode("standard_volume", "black_volume");
    ASSERT_TRUE(node);
    node->SetValue("albedo", float3{0.0f}, false);
    node->SetValue("density_scale", 1.5f, false);
    material->SetRoot("black_volume");
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddVolumeMaterial(std::move(material));
    }
    if (GetParam() == Medium::box) AddFogBox(render, "black");
    else AddMeshMedium(render, "black");
    AddSurfaceBehind(render);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.02f);
    ASSERT_TRUE(render.Render(4, 4, 512));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    EXPECT_NEAR(mean.x, std::exp(-3.0f), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Bounds, MediumFurnace, ::testing::Values(Medium::box, Medium::mesh),
                         [](const auto &info) { return info.param == Medium::box ? "Box" : "Mesh"; });

class SubsurfaceFurnace : public ::testing::TestWithParam<const char *> {};

TEST_P(SubsurfaceFurnace, AWhiteSubsurfaceSphereVanishes) {
    MegaKernelRender render;
    render.Settings().depth = 16;
    render.Settings().setString("SubsurfaceWalker", GetParam());
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("skin");
    const auto &node = material->CreateNode("standard_surface", "skin_surface");
    ASSERT_TRUE(node);
    node->SetValue("base", 1.0f, false);
    // Black diffuse: only the walk can bring light back.
    node->SetValue("base_color", float3{0.0f}, false);
    node->SetValue("specular", 0.0f, false);
    node->SetValue("subsurface", 1.0f, false);
    node->SetValue("subsurface_color", float3{1.0f}, false);
    node->SetValue("subsurface_radius", float3{1.0f, 0.5f, 0.25f}, false);
    node->SetValue("subsurface_scale", 0.5f, false);
    material->SetRoot("skin_surface");
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddMaterial(std::move(material));
    }
    render.AddSphere("ball", float3{0.0f}, 1.0f, "skin");
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(render.Render(8, 8, 256));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], 1.0f, 0.05f) << GetParam() << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Walkers, SubsurfaceFurnace, ::testing::Values("Uniform", "Guided"),
                         [](const auto &info) { return std::string{info.param}; });

} // namespace
} // namespace orvane::test
