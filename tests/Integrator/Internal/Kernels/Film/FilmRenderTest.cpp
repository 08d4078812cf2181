// The film at render level, through a real render core and the mega-kernel
// integrator: light-path AOVs add up to the beauty, and the auxiliary pass's
// cryptomatte layers, written to an EXR and read back with OpenEXR, decode
// to the objects and materials each pixel sees.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Internal/Utility/CryptomatteHash.h"
#include "RenderCore/ExrExport.h"
#include "Support/ExrParts.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <map>

namespace orvane::test {
namespace {

void AddSurface(MegaKernelRender &render, const std::string &name, float base, float specular, float transmission,
                float emission) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    const std::string root = name + "_surface";
    const auto &node = material->CreateNode("standard_surface", root);
    ASSERT_TRUE(node);
    node->SetValue("base", 1.0f, false);
    node->SetValue("base_color", float3{base}, false);
    node->SetValue("specular", specular, false);
    node->SetValue("specular_roughness", 0.3f, false);
    node->SetValue("transmission", transmission, false);
    node->SetValue("emission", 1.0f, false);
    node->SetValue("emission_color", float3{emission}, false);
    material->SetRoot(root);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
}

// Inside a closed box (no ray escapes, so nothing is background) of diffuse,
// glossy and emitting walls with a rect light, behind a transmissive pane:
// every contribution to the beauty carries a component, so the component
// AOVs sum to it.
TEST(FilmRender, LightPathAOVsSumToTheBeauty) {
    MegaKernelRender render;
    render.Settings().depth = 4;
    AddSurface(render, "walls", 0.5f, 0.5f, 0.0f, 0.1f);
    AddSurface(render, "pane", 0.3f, 0.3f, 0.7f, 0.0f);
    render.AddClosedBox("walls");
    render.AddSquareZ("pane", 0.3f, 0.6f, float3{0.0f, 0.0f, -1.0f}, "pane");
    render.AddRectLight("light", float3{0.0f, 0.9f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f,
                        0.5f, float3{4.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.5f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    const std::vector<std::string> parts = {"diffuse_*", "specular_*", "transmission_*",
                                            "emission_*", "sss_*",      "volume_*"};
    ASSERT_TRUE(render.Render(4, 4, 16, parts));
    const std::vector<float4> beauty = render.Download("beauty");
    std::vector<float4> sum(beauty.size(), float4{0.0f});
    std::map<std::string, float> means;
    for (const std::string &name : parts) {
        const std::vector<float4> pixels = render.Download(name);
        ASSERT_EQ(pixels.size(), beauty.size());
        for (size_t i = 0; i < pixels.size(); ++i) sum[i] = sum[i] + pixels[i];
        means[name] = MegaKernelRender::Mean(pixels).x;
    }
    // Each kind of light this scene holds shows up in its own AOV.
    for (const char *name : {"diffuse_*", "specular_*", "transmission_*", "emission_*"})
        EXPECT_GT(means[name], 0.0f) << name;
    for (size_t i = 0; i < beauty.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sum[i][c], beauty[i][c], 1e-4f + 1e-3f * std::abs(beauty[i][c])) << "pixel " << i << " c " << c;
}

// Name of the manifest entry whose id has the stored float's bit pattern.
std::string Decode(const nlohmann::json &manifest, float stored) {
    for (const auto &[name, hex] : manifest.items()) {
        const uint32_t id = static_cast<uint32_t>(std::stoul(hex.get<std::string>(), nullptr, 16));
        if (std::bit_cast<uint32_t>(hash_to_float(id)) == std::bit_cast<uint32_t>(stored)) return name;
    }
    return "<unknown>";
}

// Two quads side by side at z = 2, each filling half of the view, with a
// box filter narrow enough that every pixel sees only one of them.
TEST(FilmRender, CryptomatteLayersDecodeToTheObjectsAndMaterialsSeen) {
    MegaKernelRender render;
    render.Settings().filterSizeFloat = 0.5f;
    AddSurface(render, "matLeft", 0.5f, 0.0f, 0.0f, 0.0f);
    AddSurface(render, "matRight", 0.5f, 0.0f, 0.0f, 0.0f);
    const float3 towardsCamera{0.0f, 0.0f, -1.0f};
    render.AddQuad("objPositiveX", {float3{0, -2, 2}, float3{2, -2, 2}, float3{2, 2, 2}, float3{0, 2, 2}},
                   towardsCamera, "matRight");
    render.AddQuad("objNegativeX", {float3{-2, -2, 2}, float3{0, -2, 2}, float3{0, 2, 2}, float3{-2, 2, 2}},
                   towardsCamera, "matLeft");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    constexpr uint32_t kWidth = 8, kHeight = 4, kSpp = 8;
    ASSERT_TRUE(render.Render(kWidth, kHeight, kSpp, {"crypto_prim", "crypto_mat", "ao"}));
    TempFolder folder;
    const std::string path = folder.Path("crypto.exr");
    ASSERT_TRUE(render.core->ExportExr(path, {}));

    const std::map<std::string, ExrPart> parts = ReadExrParts(path);
    std::map<std::string, std::string> attributes;
    for (const auto &[name, part] : parts) attributes.insert(part.strings.begin(), part.strings.end());
    ASSERT_EQ(attributes["cryptomatte/00000000/name"], "CryptoPrim");
    ASSERT_EQ(attributes["cryptomatte/00000001/name"], "CryptoMaterial");
    const nlohmann::json prims = nlohmann::json::parse(attributes["cryptomatte/00000000/manifest"]);
    const nlohmann::json materials = nlohmann::json::parse(attributes["cryptomatte/00000001/manifest"]);

    // The camera's right is -x: the left half of the image sees x > 0.
    struct Matte {
        const char *layer;
        const nlohmann::json &manifest;
        const char *left, *right;
    };
    for (const Matte &m : {Matte{"crypto_prim00", prims, "objPositiveX", "objNegativeX"},
                           Matte{"crypto_mat00", materials, "matRight", "matLeft"}}) {
        ASSERT_TRUE(parts.count(m.layer)) << m.layer;
        const ExrPart &layer = parts.at(m.layer);
        ASSERT_EQ(layer.width, static_cast<int>(kWidth));
        const std::string prefix = std::string(m.layer) + ".";
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const size_t i = size_t{y} * kWidth + x;
                EXPECT_EQ(Decode(m.manifest, layer.channels.at(prefix + "R")[i]), x < kWidth / 2 ? m.left : m.right)
                    << m.layer << " pixel " << x << "," << y;
                EXPECT_NEAR(layer.channels.at(prefix + "G")[i], 1.0f, 1e-5f) << "full coverage";
                EXPECT_EQ(layer.channels.at(prefix + "B")[i], 0.0f) << "one id per pixel";
                EXPECT_EQ(layer.channels.at(prefix + "A")[i], 0.0f);
            }
        const std::string second = std::string(m.layer).substr(0, std::string(m.layer).size() - 1) + "1";
        for (float v : parts.at(second).channels.at(second + ".G")) EXPECT_EQ(v, 0.0f) << second;
    }
    // Nothing stands in front of the quads: every occlusion ray escapes.
    const ExrPart &ao = parts.at("ao");
    for (float v : ao.channels.at("ao.R")) EXPECT_NEAR(v, 1.0f, 1e-3f);
}

} // namespace
} // namespace orvane::test
