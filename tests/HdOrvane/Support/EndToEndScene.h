#pragma once
// The scene the Hydra end-to-end tests render twice: a rect light over a quad
// at z = 0 seen by a camera looking down -z, written once as a USD stage for
// the delegate (HydraSession) and once through the core's own API for
// ReferenceRender. Both sides take their numbers from here.

#include "HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Light.h"
#include "Support/Concat.h"

#include <memory>
#include <string>
#include <vector>

namespace orvane::test::hydra_scene {

constexpr int size = 64;
constexpr float focal = 1.0f, aperture = 0.8f, cameraZ = 4.0f;
const compute::float3 lightPosition{0.0f, 0.3f, 2.0f}, lightColor{1.0f, 0.9f, 0.8f};
constexpr float lightWidth = 1.5f, lightHeight = 1.0f, lightIntensity = 3.0f;

// The reference's film filter and clamps, and its 64 samples, on the delegate.
inline void UseReferenceSettings(HydraSession &session) {
    session.Setting("filterType", PXR_NS::VtValue(0));
    session.Setting("indirectClamp", PXR_NS::VtValue(0.0f));
    session.Setting("directClamp", PXR_NS::VtValue(0.0f));
    session.Setting("sampleCount", PXR_NS::VtValue(6));
}

// The camera as USD writes it: focal length and apertures in tenths of a
// scene unit; `extra` inside its definition.
inline std::string CameraText(const std::string &name = "camera", const std::string &extra = {}) {
    return "def Camera \"" + name + "\"\n{\n" + extra +
           "    float focalLength = " + std::to_string(focal * 10.0f) + "\n"
           "    float horizontalAperture = " + std::to_string(aperture * 10.0f) + "\n"
           "    float verticalAperture = " + std::to_string(aperture * 10.0f) + "\n"
           "    float2 clippingRange = (0.0001, 10000000)\n"
           "    double3 xformOp:translate = (0, 0, " + std::to_string(cameraZ) + ")\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// The rect light, its intensity scaled by `scale`; another of the same
// light named `name`, with `extra` inside its definition.
inline std::string LightText(float scale = 1.0f, const std::string &name = "light", const std::string &extra = {}) {
    auto v = [](const compute::float3 &c) { return Tuple(c.x, c.y, c.z); };
    return "def RectLight \"" + name + "\"\n{\n" + extra +
           "    float inputs:width = " + std::to_string(lightWidth) + "\n"
           "    float inputs:height = " + std::to_string(lightHeight) + "\n"
           "    color3f inputs:color = " + v(lightColor) + "\n"
           "    float inputs:intensity = " + std::to_string(lightIntensity * scale) + "\n"
           "    double3 xformOp:translate = " + v(lightPosition) + "\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// The quad, bound to the material at `material` when one is named, with
// `extra` inside its definition.
inline std::string QuadText(const std::string &material = {}, const std::string &extra = {}) {
    std::string text = "def Mesh \"quad\"";
    if (!material.empty()) text += " (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)";
    text += "\n{\n"
            "    int[] faceVertexCounts = [4]\n"
            "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
            "    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]\n";
    if (!material.empty()) text += "    rel material:binding = <" + material + ">\n";
    return text + extra + "}\n";
}

// A stage of /World holding `prims` (prim definitions), the light (its
// intensity scaled by `lightScale`), the camera and then `more`.
inline std::string StageAround(const std::string &prims, const std::string &more = {}, float lightScale = 1.0f) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + prims + LightText(lightScale) +
           CameraText() + more + "}\n";
}

// The whole stage: /World holding the quad, the light and the camera, and
// `more` (prims defined under /World, materials among them); the light's
// intensity scaled by `lightScale`.
inline std::string StageText(const std::string &material = {}, const std::string &more = {},
                             const std::string &quadExtra = {}, float lightScale = 1.0f) {
    return StageAround(QuadText(material, quadExtra), more, lightScale);
}

// The "color" buffer of the stage rendered by the delegate with the
// reference's settings, once it converged.
inline std::vector<compute::float4> RenderThroughHydra(HydraSession &session, uint32_t width = size,
                                                       uint32_t height = size) {
    UseReferenceSettings(session);
    const std::vector<compute::float4> pixels = session.Render(width, height);
    EXPECT_EQ(session.Core().AccumulatedSamples(), 64u);
    return pixels;
}

// The rect light as the delegate's light prim makes it (of LightText(scale)).
inline void AddReferenceLight(MegaKernelRender &render, float scale = 1.0f) {
    std::shared_ptr<Light> light = Light::CreateLight("light");
    light->type = Light::RECT;
    light->color = compute::float4{lightColor.x, lightColor.y, lightColor.z, 0.0f};
    light->intensity = lightIntensity * scale;
    light->position = lightPosition;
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
inline void AddReferenceQuadAndLight(MegaKernelRender &render, const std::string &material = {},
                                     float lightScale = 1.0f) {
    render.Settings().filterType = FILM_FILTER_BOX;
    render.AddSquareZ("quad", 0.0f, 1.0f, compute::float3{0, 0, 1}, material);
    AddReferenceLight(render, lightScale);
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
    request.camera.focusDistance = 0.0f;
    request.width = request.height = size;
    request.samples = 64;
}

} // namespace orvane::test::hydra_scene
