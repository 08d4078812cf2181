#pragma once
// The scene the Hydra end-to-end tests render twice: a rect light over a quad
// at z = 0 seen by a camera looking down z, built once through the fake
// render index (HydraSession) and once through the core's own API for
// ReferenceRender. Both sides take their numbers from here.

#include "HydraSession.h"

#include "HdKsRenderBuffer.h"
#include "hd/HdMaterialNetwork.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"

#include <gf/GfVec3f.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test::hydra_scene {

constexpr int size = 64;
constexpr float focal = 1.0f, aperture = 0.8f, cameraZ = 4.0f;
const GfVec3f lightPosition(0.0f, 0.3f, 2.0f), lightColor(1.0f, 0.9f, 0.8f);
constexpr float lightWidth = 1.5f, lightHeight = 1.0f, lightIntensity = 3.0f;

// The reference's film filter and clamps, and its 64 samples, on the delegate.
inline void UseReferenceSettings(HydraSession &session) {
    session.delegate->SetRenderSetting(TfToken("filterType"), VtValue(0));
    session.delegate->SetRenderSetting(TfToken("indirectClamp"), VtValue(0.0f));
    session.delegate->SetRenderSetting(TfToken("directClamp"), VtValue(0.0f));
    session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(6));
}

// The quad (bound to the material prim `material` when one is named), the
// rect light and the camera, as prims of the session's scene.
inline void AddQuadLightAndCamera(HydraSession &session, const std::string &material = {}) {
    session.AddQuad("/World/quad", {GfVec3f(-1, -1, 0), GfVec3f(1, -1, 0), GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0)});
    if (!material.empty()) session.scene->SetMaterialId(SdfPath("/World/quad"), SdfPath(material));
    session.AddRectLight("/World/light", lightPosition, lightWidth, lightHeight, lightColor, lightIntensity);
    session.AddCamera("/World/camera", GfVec3f(0.0f, 0.0f, cameraZ), focal, aperture);
}

// The quad under the rect light rendered by the delegate, its material prim
// `material` given `map`: the "color" buffer once it converged.
inline std::vector<compute::float4> RenderQuadThroughHydra(const std::string &material,
                                                           const HdMaterialNetworkMap &map) {
    std::vector<compute::float4> hydra;
    HydraSession session;
    UseReferenceSettings(session);
    session.scene->SetMaterialResource(SdfPath(material), VtValue(map));
    session.index->InsertSprim(HdPrimTypeTokens->material, session.scene.get(), SdfPath(material));
    AddQuadLightAndCamera(session, material);
    HdKsRenderBuffer *color = session.AddBuffer("/Render/color", size, size);
    session.Bind("color", color);
    session.SetViewport(size, size);
    EXPECT_TRUE(session.RunToConvergence());
    // The quad rendered with the translated material, not the default.
    EXPECT_NE(session.Core().GetScene()->GetMaterial(material), nullptr);
    const auto *pixels = static_cast<const compute::float4 *>(color->Map());
    hydra.assign(pixels, pixels + size * size);
    return hydra;
}

// The rect light as the delegate's light prim makes it.
inline void AddReferenceLight(MegaKernelRender &render) {
    std::shared_ptr<Light> light = Light::CreateLight("light");
    light->type = Light::RECT;
    light->color = compute::float4{lightColor[0], lightColor[1], lightColor[2], 0.0f};
    light->intensity = lightIntensity;
    light->position = compute::float3{lightPosition[0], lightPosition[1], lightPosition[2]};
    light->dir = compute::float3{0, 0, -1};
    light->up = compute::float3{0, 1, 0};
    light->size = compute::float3{lightWidth, lightHeight, 1.0f};
    light->spareValue = 10000000.0f;
    light->ApplyNode();
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddLight(std::move(light));
}

// The reference's box filter, the quad (of `material`; the default when
// empty) and the rect light, through the core's API.
inline void AddReferenceQuadAndLight(MegaKernelRender &render, const std::string &material = {}) {
    render.Settings().filterType = FILM_FILTER_BOX;
    render.AddSquareZ("quad", 0.0f, 1.0f, compute::float3{0, 0, 1}, material);
    AddReferenceLight(render);
}

// The camera, size and sample count of the reference render.
inline void SetReferenceView(ReferenceRenderRequest &request) {
    request.camera.focalLength = focal;
    request.camera.apertureSize = {aperture, aperture};
    request.camera.clippingPlanes = {1e-4f, 1e7f};
    for (int i = 0; i < 2; ++i) {
        request.camera.position[i] = compute::float3{0.0f, 0.0f, cameraZ};
        request.camera.forward[i] = compute::float3{0, 0, -1};
        request.camera.right[i] = compute::float3{1, 0, 0};
        request.camera.up[i] = compute::float3{0, 1, 0};
    }
    request.camera.fstop = 0.0f;
    request.camera.focusDistance = 5.0f;
    request.width = request.height = size;
    request.samples = 64;
}

} // namespace orvane::test::hydra_scene
