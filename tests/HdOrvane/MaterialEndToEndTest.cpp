// A quad bound to a material prim whose network is a UsdPreviewSurface (or
// an MDL OmniPBR), lit by a rect light and rendered by the delegate, agrees
// with the same scene built through the core's API with a
// "standard_surface" of the same base colour and specular roughness (and
// for OmniPBR its specular weight and metalness), the rest its defaults.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "HdKsMaterial.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"
#include "hd/HdMaterialNetwork.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane::test {
namespace {

using namespace hydra_scene;
const GfVec3f diffuse(0.7f, 0.3f, 0.2f);
constexpr float roughness = 0.35f;

HdMaterialNetworkMap PreviewSurface(const std::string &material) {
    HdMaterialNode surface;
    surface.path = SdfPath(material + "/preview");
    surface.identifier = TfToken("UsdPreviewSurface");
    surface.parameters[TfToken("diffuseColor")] = VtValue(diffuse);
    surface.parameters[TfToken("roughness")] = VtValue(roughness);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(surface);
    map.terminals.push_back(surface.path);
    return map;
}

// The same quad through the core's API, its material one "standard_surface"
// named `node` with the values `set` gives it (the rest its defaults).
std::vector<compute::float4> RenderReference(const std::string &material, const std::string &node,
                                             const std::function<void(GraphNode &)> &set) {
    ReferenceRenderRequest request;
    request.build = [&](MegaKernelRender &render) {
        std::shared_ptr<GraphMaterial> paint = GraphMaterial::Create(material);
        const auto &surface = paint->CreateNode("standard_surface", node);
        ASSERT_TRUE(surface);
        set(*surface);
        paint->SetRoot(node);
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(paint));
        }
        AddReferenceQuadAndLight(render, material);
    };
    SetReferenceView(request);
    return ReferenceRender(request);
}

TEST(HydraMaterialEndToEnd, PreviewSurfaceAgreesWithStandardSurfaceReference) {
    HydraEnvironment environment;
    const std::string material = "/World/materials/paint";
    const std::vector<compute::float4> hydra = RenderQuadThroughHydra(material, PreviewSurface(material));
    const std::vector<compute::float4> reference = RenderReference(material, "preview", [](GraphNode &surface) {
        surface.SetValue("base_color", compute::float3{diffuse[0], diffuse[1], diffuse[2]}, false);
        surface.SetValue("specular_roughness", roughness, false);
    });
    ExpectPairedImagesAgree(reference, hydra);
}

TEST(HydraMaterialEndToEnd, OmniPBRAgreesWithStandardSurfaceReference) {
    // A brightened diffuse colour, part of it past 1, with a rougher and
    // weaker specular than the core's defaults.
    HydraEnvironment environment;
    const std::string material = "/World/materials/omni";
    HdMaterialNode shader;
    shader.path = SdfPath(material + "/Shader");
    shader.identifier = TfToken("mdl:OmniPBR.mdl");
    shader.parameters[TfToken("diffuse_color_constant")] = VtValue(GfVec3f(0.4f, 0.3f, 0.8f));
    shader.parameters[TfToken("albedo_brightness")] = VtValue(1.5f);
    shader.parameters[TfToken("reflection_roughness_constant")] = VtValue(0.45f);
    shader.parameters[TfToken("specular_level")] = VtValue(0.3f);
    HdMaterialNetworkMap map;
    map.map[HdMaterialTerminalTokens->surface].nodes.push_back(shader);
    map.terminals.push_back(shader.path);
    const std::vector<compute::float4> hydra = RenderQuadThroughHydra(material, map);
    const std::vector<compute::float4> reference = RenderReference(material, "root", [](GraphNode &surface) {
        surface.SetValue("base_color", compute::float3{0.6f, 0.45f, 1.0f}, false);
        surface.SetValue("metalness", 0.0f, false);
        surface.SetValue("specular_roughness", 0.45f, false);
        surface.SetValue("specular", 0.3f, false);
    });
    ExpectPairedImagesAgree(reference, hydra);
}

} // namespace
} // namespace orvane::test
