#pragma once
// The textured pieces of the Hydra tests' stages: the end-to-end scene's quad with USD's st (0, 0) at its lower-left corner, and
// materials that read an image at the quad's st as UsdPreviewSurface with
// UsdUVTexture or as MaterialX's standard surface with an image node.

#include "RenderCore/Support/ReferenceRender.h"
#include "RenderCore/Support/TextureFiles.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvane::test::hydra_scene {

// A UsdPreviewSurface /World/<name> whose diffuse colour is the texture, read
// at the st primvar.
inline std::string TexturedMaterialText(const std::string &texture, const std::string &name = "look") {
    const std::string at = "/World/" + name;
    return "def Material \"" + name + "\"\n{\n"
           "    token outputs:surface.connect = <" + at + "/surface.outputs:surface>\n"
           "    def Shader \"surface\"\n    {\n"
           "        uniform token info:id = \"UsdPreviewSurface\"\n"
           "        color3f inputs:diffuseColor.connect = <" + at + "/texture.outputs:rgb>\n"
           "        token outputs:surface\n    }\n"
           "    def Shader \"texture\"\n    {\n"
           "        uniform token info:id = \"UsdUVTexture\"\n"
           "        asset inputs:file = @" + texture + "@\n"
           "        float2 inputs:st.connect = <" + at + "/reader.outputs:result>\n"
           "        float3 outputs:rgb\n    }\n"
           "    def Shader \"reader\"\n    {\n"
           "        uniform token info:id = \"UsdPrimvarReader_float2\"\n"
           "        string inputs:varname = \"st\"\n"
           "        float2 outputs:result\n    }\n}\n";
}

// A MaterialX standard surface /World/<name> whose base colour is an image
// node reading the texture at the default texture coordinates (the mesh's
// st).
inline std::string MaterialXTexturedMaterialText(const std::string &texture, const std::string &name) {
    const std::string at = "/World/" + name;
    return "def Material \"" + name + "\"\n{\n"
           "    token outputs:mtlx:surface.connect = <" + at + "/surface.outputs:out>\n"
           "    def Shader \"surface\"\n    {\n"
           "        uniform token info:id = \"ND_standard_surface_surfaceshader\"\n"
           "        color3f inputs:base_color.connect = <" + at + "/image.outputs:out>\n"
           "        token outputs:out\n    }\n"
           "    def Shader \"image\"\n    {\n"
           "        uniform token info:id = \"ND_image_color3\"\n"
           "        asset inputs:file = @" + texture + "@\n"
           "        color3f outputs:out\n    }\n}\n";
}

// The quad's st at its corners (-1, -1), (1, -1), (1, 1), (-1, 1): (0, 0) at
// its lower-left corner, t running up.
constexpr float quadSt[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
inline std::string QuadStText() {
    std::string st;
    for (const auto &c : quadSt) st += (st.empty() ? "(" : ", (") + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ")";
    return "    texCoord2f[] primvars:st = [" + st + "] (\n        interpolation = \"vertex\"\n    )\n";
}

// Through the Scene API, the material `name` the delegate makes of
// TexturedMaterialText (a standard surface whose base colour is the texture)
// and the quad's "uv": USD's st as it stands, since the core's lookup puts
// uv (0, 0) at the image's lower-left corner too.
inline void AddReferenceTexturedLook(MegaKernelRender &render, const std::string &file,
                                     const std::string &name = "look") {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    const auto &surface = material->CreateNode("standard_surface", "surface");
    ASSERT_TRUE(surface);
    // UsdPreviewSurface's unauthored roughness is 0.5 (its other defaults
    // are the core's, or do nothing here).
    surface->SetValue("specular_roughness", 0.5f, false);
    const auto &texture = material->CreateNode("tex2d", "texture");
    ASSERT_TRUE(texture);
    texture->SetValue("texture", file, false);
    // UsdUVTexture's source colour space defaults to "auto": sRGB for 8-bit
    // files.
    texture->SetValue("space", std::string("auto"), false);
    material->ConnectNodes("texture", "out", "surface", "base_color");
    material->SetRoot("surface");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
    // As the delegate does for every material it hands over: without this
    // the texture is never loaded and the quad shows the node's fallback.
    ASSERT_TRUE(render.GetScene().ApplyMaterialResource(name));
    render.GetScene().FinishLoading();
    const std::shared_ptr<Mesh> quad = render.GetScene().GetMesh("quad");
    ASSERT_NE(quad, nullptr);
    Primvar uv(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, 4);
    float *out = uv.Elements<float>();
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = quadSt[i][0];
        out[2 * i + 1] = quadSt[i][1];
    }
    quad->primvars["uv"] = std::move(uv);
}

} // namespace orvane::test::hydra_scene
