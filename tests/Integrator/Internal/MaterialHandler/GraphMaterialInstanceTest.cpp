// Graph material instances at render level: a material's AOV graph writes its
// colours into the named AOVs of a render, through a real render core and
// the mega-kernel integrator, and pattern graphs whose octave counts would
// otherwise never end (a float linked into "octaves", a stored 10^9) render.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <cmath>

namespace orvane::test {
namespace {

// A diffuse surface whose base colour comes from `baseColorNode` ("out"),
// and, when `aovs`, an AOV graph that writes "tint" from a node of the
// shading graph and "stamp" from a stored colour, and names an AOV that the
// render does not have.
void AddPatternMaterial(MegaKernelRender &render, const std::string &name, bool aovs) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    const auto &surface = material->CreateNode("standard_surface", "surface");
    surface->SetValue("base", 1.0f, false);
    surface->SetValue("specular", 0.0f, false);
    material->SetRoot("surface");
    // Octaves from a float (the x of a separate node) and a stored 10^9.
    material->CreateNode("separate", "one")->SetValue("in", float4{1.0f, 0.0f, 0.0f, 0.0f}, false);
    material->CreateNode("cell_noise", "cells")->SetValue("pattern", std::string{"worley1"}, false);
    material->ConnectNodes("cells", "octaves", "one", "outx");
    const auto &fractal = material->CreateNode("composite_noise", "fractal");
    fractal->SetValue("octaves", 1000000000, false);
    fractal->SetValue("output_channel", 3, false);
    material->CreateNode("mix_value", "mix")->SetValue("alpha", 0.5f, false);
    material->ConnectNodes("mix", "X", "cells", "out");
    material->ConnectNodes("mix", "Y", "fractal", "out");
    material->ConnectNodes("surface", "base_color", "mix", "out");
    if (aovs) {
        material->CreateNode("constant_value", "tint")->SetValue("in", float3{0.2f, 0.4f, 0.6f}, false);
        ShaderGraph *graph = material->GetAOVGraph();
        const auto &root = graph->CreateNode("custom_aov", "aovs");
        root->SetValue("aov1", std::string{"tint"}, false);
        root->SetValue("aov2", std::string{"not_rendered"}, false);
        root->SetValue("aov4", std::string{"stamp"}, false);
        root->SetValue("color4", float3{1.0f, 0.5f, 0.25f}, false);
        // The link goes into the material's shading graph.
        root->Connect("color1", "tint", "out");
        material->Node("tint")->Connect("out", "aovs", "color1");
        graph->SetRoot("aovs");
    }
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
}

TEST(GraphMaterialInstanceRender, CustomAOVGraphsWriteTheirColors) {
    MegaKernelRender render;
    render.Settings().filterSizeFloat = 0.5f;
    AddPatternMaterial(render, "withAOVs", true);
    AddPatternMaterial(render, "plain", false);
    const float3 towardsCamera{0.0f, 0.0f, -1.0f};
    render.AddQuad("positiveX", {float3{0, -2, 2}, float3{2, -2, 2}, float3{2, 2, 2}, float3{0, 2, 2}}, towardsCamera,
                   "withAOVs");
    render.AddQuad("negativeX", {float3{-2, -2, 2}, float3{0, -2, 2}, float3{0, 2, 2}, float3{-2, 2, 2}},
                   towardsCamera, "plain");
    render.AddDomeLight("sky", float3{1.0f}, false);
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    constexpr uint32_t kWidth = 8, kHeight = 4;
    ASSERT_TRUE(render.Render(kWidth, kHeight, 4, {"tint", "stamp"}));
    const std::vector<float4> tint = render.Download("tint"), stamp = render.Download("stamp");
    const std::vector<float4> beauty = render.Download("beauty");
    ASSERT_EQ(tint.size(), size_t{kWidth} * kHeight);
    // The camera's right is -x: the left half of the image sees the quad
    // at x > 0, whose material writes the AOVs.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t{y} * kWidth + x;
            const bool writes = x < kWidth / 2;
            const float3 t = writes ? float3{0.2f, 0.4f, 0.6f} : float3{0.0f};
            const float3 s = writes ? float3{1.0f, 0.5f, 0.25f} : float3{0.0f};
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(tint[i][c], t[c], 1e-5f) << "tint, pixel " << x << "," << y << " channel " << c;
                EXPECT_NEAR(stamp[i][c], s[c], 1e-5f) << "stamp, pixel " << x << "," << y << " channel " << c;
                EXPECT_TRUE(std::isfinite(beauty[i][c]));
            }
            EXPECT_GT(beauty[i].x + beauty[i].y + beauty[i].z, 0.0f) << "the patterns light the quads";
        }
}

} // namespace
} // namespace orvane::test
