// A quad bound to a material prim whose network is a UsdPreviewSurface,
// lit by a rect light and rendered by the delegate, agrees with the same
// scene built through the core's API with a "standard_surface" of the same
// base colour and specular roughness (the rest its defaults).

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "HdKsMaterial.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"
#include "hd/HdMaterialNetwork.h"

#include <gtest/gtest.h>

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

TEST(HydraMaterialEndToEnd, PreviewSurfaceAgreesWithStandardSurfaceReference) {
    HydraEnvironment environment;
    std::vector<compute::float4> hydra;
    const std::string material = "/World/materials/paint";
    {
        HydraSession session;
        session.delegate->SetRenderSetting(TfToken("filterType"), VtValue(0));
        session.delegate->SetRenderSetting(TfToken("indirectClamp"), VtValue(0.0f));
        session.delegate->SetRenderSetting(TfToken("directClamp"), VtValue(0.0f));
        session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(6));
        session.scene->SetMaterialResource(SdfPath(material), VtValue(PreviewSurface(material)));
        session.index->InsertSprim(HdPrimTypeTokens->material, session.scene.get(), SdfPath(material));
        session.AddQuad("/World/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
        session.scene->SetMaterialId(SdfPath("/World/quad"), SdfPath(material));
        session.AddRectLight("/World/light", lightPosition, lightWidth, lightHeight, lightColor, lightIntensity);
        session.AddCamera("/World/camera", GfVec3f(0.0f, 0.0f, cameraZ), focal, aperture);
        HdKsRenderBuffer *color = session.AddBuffer("/Render/color", size, size);
        session.Bind("color", color);
        session.SetViewport(size, size);
        ASSERT_TRUE(session.RunToConvergence());
        // The quad rendered with the translated material, not the default.
        ASSERT_NE(session.Core().GetScene()->GetMaterial(material), nullptr);
        const auto *pixels = static_cast<const compute::float4 *>(color->Map());
        hydra.assign(pixels, pixels + size * size);
    }

    ReferenceRenderRequest request;
    request.build = [&material](MegaKernelRender &render) {
        render.Settings().filterType = FILM_FILTER_BOX;
        std::shared_ptr<GraphMaterial> paint = GraphMaterial::Create(material);
        const auto &surface = paint->CreateNode("standard_surface", "preview");
        ASSERT_TRUE(surface);
        surface->SetValue("base_color", compute::float3{diffuse[0], diffuse[1], diffuse[2]}, false);
        surface->SetValue("specular_roughness", roughness, false);
        paint->SetRoot("preview");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(paint));
        }
        render.AddSquareZ("quad", 0.0f, 1.0f, compute::float3{0, 0, 1}, material);
        AddReferenceLight(render);
    };
    SetReferenceView(request);
    const std::vector<compute::float4> reference = ReferenceRender(request);
    ExpectPairedImagesAgree(reference, hydra);
}

} // namespace
} // namespace orvane::test
